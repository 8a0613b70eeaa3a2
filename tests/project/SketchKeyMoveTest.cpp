#include "../engine/EngineTestSupport.h"
#include "BandSendTestSupport.h"

#include "plugins/OwnPluginTypes.h"
#include "project/BandPlacement.h"
#include "project/SketchKeyMove.h"

// A band in D sent into a song whose key was chosen as C, with a key change to B later: the key choice decides
// whether the key track follows and the song's other pitched MIDI goes up with it, all in the send's one undo step.
namespace
{
using namespace bandsendtest;

struct SketchKeyMoveTest : public engine::test::EngineFixture
{
    SketchKeyMoveTest() { zell::registerOwnPluginTypes (engine); }

    /** The song: key C, B from bar 5; a piano part, a channel-10 part, a "Drum kit" part and an earlier band's
        Bass. */
    engine::Edit& makeSong()
    {
        auto& edit = createEdit();
        chooseSongKey (edit, 60);
        edit.pitchSequence.insertPitch (16.0, 71, (int)engine::ScaleType::major, true);
        addMidiClip (addTrack (edit, "Piano"), 0.0, 4.0, {126});
        addMidiClip (addTrack (edit, "Percussion"), 0.0, 4.0, {60}, 10);
        addMidiClip (addTrack (edit, "Drum kit"), 0.0, 4.0, {50});
        addMidiClip (addTrack (edit, "Bass (Fingered)", "lane 1"), 0.0, 4.0, {40});
        return edit;
    }

    /** "first key | later key | notes of the song's tracks, in track order". */
    static juce::String songOf (const engine::Edit& edit)
    {
        const auto keyText = [] (const engine::PitchSetting& key)
        { return juce::String (key.getPitch()) + (key.isMinor() ? "m" : "") + (key.isSharp() ? "#" : "b"); };
        juce::StringArray notes;

        const auto tracks = edit.getAudioTracks();

        for (int i = 0; i < juce::jmin (4, tracks.size()); ++i)
            for (auto* clip : tracks[i]->getClips())
                if (auto* midi = dynamic_cast<engine::MidiClip*> (clip))
                    for (auto* note : midi->getSequence().getNotes())
                        notes.add (juce::String (note->getNoteNumber()));

        return keyText (*edit.pitchSequence.getPitch (0)) + " | " + keyText (*edit.pitchSequence.getPitch (1)) + " | " +
               notes.joinIntoString (" ");
    }

    BandPlacement::Result send (engine::Edit& edit, const juce::String& key, bool minor, int keyChoice)
    {
        BandPlacement::Send send;
        send.bed = bedOf ({{"Bass (Acoustic Bass)", 0.0, 4.0}}, key, minor);
        send.keyChoice = keyChoice;
        const auto folder = getTempFolder ("sketch-key-move");
        return BandPlacement().place (edit, send, 0.0, folder.getChildFile ("Song"),
                                      BandPlacement::midiFileIn (folder.getChildFile ("tmp")));
    }
};
} // namespace

TEST_F (SketchKeyMoveTest, TheKeyChoiceMovesTheKeyTrackAndThePitchedMidiOutsideTheBand)
{
    struct Case
    {
        const char* what;
        juce::String key;
        bool minor;
        int keyChoice;
        juce::String song, toast;
    };

    const Case cases[] = {
        {"left alone", "D", false, 0, "60# | 71# | 126 60 50 40", ""},
        {"the key track only", "D", false, 1, "62# | 61# | 126 60 50 40", "Key track: C -> D."},
        {"the key and the MIDI, clamped to 127", "D", false, 2, "62# | 61# | 127 60 50 40",
         "Key track: C -> D, 1 MIDI notes moved with it."},
        {"flats for a key written with them", "Bb", false, 2, "70b | 69b | 124 60 50 40",
         "Key track: C -> Bb, 1 MIDI notes moved with it."},
        {"another mode moves only the first key", "D", true, 2, "62m# | 71# | 126 60 50 40", "Key track: C -> Dm."},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& edit = makeSong();
        const auto before = songOf (edit);
        const auto result = send (edit, c.key, c.minor, c.keyChoice);
        EXPECT_EQ (songOf (edit), c.song);
        EXPECT_EQ (result.keyMove.toast, c.toast);
        EXPECT_EQ (result.keyMove.notesMoved, c.song.contains ("127") || c.song.contains ("124") ? 1 : 0);

        // The new Bass is the band's: its note stays as the band played it.
        ASSERT_EQ (edit.getAudioTracks().size(), 5);
        EXPECT_EQ (dynamic_cast<engine::MidiClip*> (edit.getAudioTracks()[4]->getClips()[0])
                       ->getSequence()
                       .getNotes()[0]
                       ->getNoteNumber(),
                   48);

        // One undo takes back the send with every key and note it moved.
        edit.getUndoManager().undo();
        EXPECT_EQ (songOf (edit), before);
        EXPECT_EQ (edit.getAudioTracks().size(), 4);
    }
}
