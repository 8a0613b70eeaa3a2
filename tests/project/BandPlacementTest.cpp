#include "../engine/EngineTestSupport.h"

#include "app/EngineBehaviours.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/ChordTrack.h"
#include "engine/model/PitchSequence.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "plugins/OwnPluginTypes.h"
#include "project/BandPlacement.h"
#include "project/BandTracks.h"
#include "riffmill/engine/ConductorEvents.h"
#include "timeline/TimelineDrawing.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A rendered band placed into the project at bar 5: its lanes on tracks of their own marked with their band keys,
// its feature recording copied into the song, its chords, key and sections, all one step of undo; a second send
// replaces or adds to the first.
namespace
{
struct BandPlacementTest : public ::testing::Test
{
    BandPlacementTest()
    {
        root = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                   .getNonexistentChildFile ("zellbox-band-placement", {}, false);
        root.createDirectory();
        zell::registerOwnPluginTypes (engine);
        engine::Edit::Options options{engine, engine::Edit::createEmptyEditState ("0.1.0"), {}};
        edit = engine::Edit::createEdit (options);
        edit->tempoSequence.getTempo (0)->setBpm (120.0);
        take = writeTake (root.getChildFile ("Recordings/Take 1.wav"));
    }

    ~BandPlacementTest() override
    {
        edit.reset();
        engine.getPluginDeleter().deleteAllNow();
        root.deleteRecursively();
    }

    static juce::File writeTake (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        juce::AudioBuffer<float> buffer (1, 48000);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, 0.25f * std::sin (i * 0.0576f));

        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return file;
    }

    /** A band of the named lanes (a note on each at its first beat), with the feature reference when given. */
    BandPlacement::Send bandOf (const juce::StringArray& lanes, const juce::String& reference = {})
    {
        juce::MidiMessageSequence conductor;
        conductor.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);

        if (reference.isNotEmpty())
            conductor.addEvent (riffmill::audioReferenceEvent (reference), 960);

        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (480);
        midi.addTrack (conductor);

        for (int i = 0; i < lanes.size(); ++i)
        {
            juce::MidiMessageSequence track;
            const auto channel = lanes[i].startsWith ("Drums") ? 10 : i + 1;
            track.addEvent (juce::MidiMessage::textMetaEvent (3, lanes[i]), 0);
            track.addEvent (juce::MidiMessage::noteOn (channel, 40 + i, (juce::uint8)100), 480 * i);
            track.addEvent (juce::MidiMessage::noteOff (channel, 40 + i), 480 * i + 240);
            track.addEvent (juce::MidiMessage::noteOff (channel, 40 + i), 480 * 8); // the band lasts two bars
            midi.addTrack (track);
        }

        juce::MemoryOutputStream out;
        midi.writeTo (out, 1);

        BandPlacement::Send send;
        send.bed.midiData = out.getMemoryBlock();
        send.bed.chords.add ({"C", 0.0, 4.0});
        send.bed.chords.add ({"Am", 4.0, 4.0});
        send.bed.sectionMarks.add ({"Verse", 0.0});
        send.bed.sectionMarks.add ({"Chorus", 4.0});
        send.bed.key = "Bb";
        send.bed.minor = true;
        send.sketchJson = "{\"sketchName\": \"Test\"}";
        return send;
    }

    BandPlacement::Result place (const BandPlacement::Send& send, double time = 8.0)
    {
        return BandPlacement().place (*edit, send, time, root.getChildFile ("Song"),
                                      BandPlacement::midiFileIn (root.getChildFile ("tmp")));
    }

    /** "name: key | clips" for each audio track, in track order; a clip is "start" in seconds. */
    juce::String tracks() const
    {
        juce::StringArray lines;

        for (auto* track : edit->getAudioTracks())
        {
            juce::StringArray clips;

            for (auto* clip : track->getClips())
                clips.add (juce::String (clip->getPosition().getStart(), 2));

            lines.add (track->getName() + ": " + track->state[zell::IDs::zellRiffmillBand].toString() + " | " +
                       clips.joinIntoString (" "));
        }

        return lines.joinIntoString ("\n");
    }

    juce::String markers() const
    {
        juce::StringArray found;

        for (auto* marker : edit->getMarkerManager().getMarkers())
            found.add (juce::String (marker->getMarkerID()) + " " + marker->getName() + "@" +
                       juce::String (marker->getPosition().getStart(), 2) +
                       ((bool)marker->state[zell::IDs::zellRMMarker] ? "*" : ""));

        return found.joinIntoString (", ");
    }

    juce::ScopedJuceInitialiser_GUI gui;
    engine::Engine engine{nullptr, nullptr, std::make_unique<zell::ZellEngineBehaviour>()};
    std::unique_ptr<engine::Edit> edit;
    juce::File root, take;
};
} // namespace

TEST_F (BandPlacementTest, ABandLandsAtBarFiveAsOneStepOfUndo)
{
    edit->getMarkerManager().createMarker (4, 1.0)->setName ("Mine");
    const auto before = edit->state.createCopy();

    const auto send = bandOf ({"Bass (Acoustic Bass)", "Drums"}, "slot=3;level=50;path=" + take.getFullPathName());
    const auto result = place (send);
    ASSERT_TRUE (result.problem.isEmpty()) << result.problem;
    EXPECT_EQ (result.newTracks.size(), 3);
    EXPECT_EQ (result.featureClips, 1);

    // Bar 5 is 8 s at 120 BPM; the feature reference stands at beat 2 of the band.
    EXPECT_EQ (tracks(), "Bass (Acoustic Bass): lane 1 | 8.00\nDrums: lane 5 | 8.00\nFeature 3 - Take 1: Feature 3 | 9.00");

    auto* feature = edit->getAudioTracks()[2];
    auto* clip = dynamic_cast<engine::WaveAudioClip*> (feature->getClips().getFirst());
    ASSERT_NE (clip, nullptr);
    EXPECT_EQ (clip->getOriginalFile(), root.getChildFile ("Song/ImportedAudio/Take 1.wav"));
    EXPECT_NEAR (feature->getVolumePlugin()->getVolumeDb(), -18.06, 0.01);

    // The notes keep their beats within the clip; the drums are on channel 10.
    auto* drums = dynamic_cast<engine::MidiClip*> (edit->getAudioTracks()[1]->getClips().getFirst());
    ASSERT_NE (drums, nullptr);
    EXPECT_EQ (drums->getSequence().getMidiChannel(), 10);
    EXPECT_DOUBLE_EQ (drums->getSequence().getNotesSorted().getFirst()->getStartBeat(), 1.0);

    // Chords from beat 16, a marker per section numbered on from the user's, the key never chosen becomes the band's.
    ASSERT_NE (edit->getChordTrack(), nullptr);
    EXPECT_EQ (edit->getChordTrack()->getClips().size(), 2);
    EXPECT_NEAR (edit->getChordTrack()->getClips()[1]->getPosition().getStart(), 10.0, 1.0e-9);
    EXPECT_EQ (markers(), "4 Mine@1.00, 5 Verse@8.00*, 6 Chorus@10.00*");
    auto* key = edit->pitchSequence.getPitch (0);
    EXPECT_EQ (key->getPitch(), 70);
    EXPECT_TRUE (key->isMinor());
    EXPECT_FALSE (key->isSharp());
    EXPECT_TRUE (zell::isSongKeySet (edit->pitchSequence));
    EXPECT_EQ (edit->state["rmSketch"].toString(), send.sketchJson);

    // One undo takes the whole send back (the sketch stays: it is no step of the song's).
    const auto sent = edit->state.createCopy();
    ASSERT_TRUE (edit->getUndoManager().undo());
    auto undone = edit->state.createCopy();
    undone.removeProperty ("rmSketch", nullptr);
    EXPECT_TRUE (undone.isEquivalentTo (before)) << undone.toXmlString();
    ASSERT_TRUE (edit->getUndoManager().redo());
    EXPECT_EQ (tracks(), "Bass (Acoustic Bass): lane 1 | 8.00\nDrums: lane 5 | 8.00\nFeature 3 - Take 1: Feature 3 | 9.00");
}

TEST_F (BandPlacementTest, ASecondSendReplacesOrAddsToTheLanesItSends)
{
    place (bandOf ({"Bass (Acoustic Bass)", "Piano (Acoustic Grand Piano)", "Drums"}));
    auto replace = bandOf ({"Bass (Acoustic Bass)", "Drums"});
    replace.sendMode = 1;
    place (replace, 16.0);
    // Lanes not sent stay; the sent ones are new.
    EXPECT_EQ (tracks(), "Piano (Acoustic Grand Piano): lane 2 | 8.00\nBass (Acoustic Bass): lane 1 | 16.00\n"
                         "Drums: lane 5 | 16.00");
    EXPECT_EQ (markers(), "1 Verse@16.00*, 2 Chorus@18.00*");

    auto add = bandOf ({"Bass (Acoustic Bass)", "Guitar (Nylon)"});
    add.sendMode = 2;
    add.bed.sectionMarks.clear();
    const auto result = place (add, 24.0);
    EXPECT_TRUE (result.layoutChanged);
    // The bass lands on the earlier bass track; the guitar, new to the band, is a new track.
    EXPECT_EQ (tracks(), "Piano (Acoustic Grand Piano): lane 2 | 8.00\nBass (Acoustic Bass): lane 1 | 16.00 24.00\n"
                         "Drums: lane 5 | 16.00\nGuitar (Nylon): lane 3 | 24.00");
    // A band without sections leaves the markers alone.
    EXPECT_EQ (markers(), "1 Verse@16.00*, 2 Chorus@18.00*");
}

// The band's own file is never read as a chord sheet, even when it starts with a count-in marker and names its
// chords in markers as a chord-marker file does: its lanes land, and the chords and sections are the send's.
TEST_F (BandPlacementTest, ABandFileWithChordMarkersIsNotTakenForAChordFile)
{
    auto send = bandOf ({"Bass (Acoustic Bass)", "Drums"});
    juce::MemoryInputStream in (send.bed.midiData, false);
    juce::MidiFile midi;
    ASSERT_TRUE (midi.readFrom (in));
    juce::MidiMessageSequence conductor (*midi.getTrack (0));
    conductor.addEvent (juce::MidiMessage::textMetaEvent (6, "Count-In"), 0);
    conductor.addEvent (juce::MidiMessage::textMetaEvent (6, "F"), 1920);
    conductor.addEvent (juce::MidiMessage::textMetaEvent (6, "G7"), 2880);
    conductor.sort();
    juce::MidiFile marked;
    marked.setTicksPerQuarterNote (480);
    marked.addTrack (conductor);

    for (int t = 1; t < midi.getNumTracks(); ++t)
        marked.addTrack (*midi.getTrack (t));

    juce::MemoryOutputStream out;
    ASSERT_TRUE (marked.writeTo (out, 1));
    send.bed.midiData = out.getMemoryBlock();

    const auto result = place (send);
    ASSERT_TRUE (result.problem.isEmpty()) << result.problem;
    EXPECT_EQ (result.importedParts, 2);
    EXPECT_EQ (tracks(), "Bass (Acoustic Bass): lane 1 | 8.00\nDrums: lane 5 | 8.00");
    ASSERT_NE (edit->getChordTrack(), nullptr);
    EXPECT_EQ (edit->getChordTrack()->getClips().size(), 2);
    EXPECT_EQ (markers(), "1 Verse@8.00*, 2 Chorus@10.00*");
}

TEST_F (BandPlacementTest, AReferenceThatIsNoAudioFileByItsFullPathMakesNoTrack)
{
    const auto text = root.getChildFile ("notes.txt");
    text.replaceWithText ("not audio");

    for (const auto& path : {text.getFullPathName(), juce::String ("Recordings/Take 1.wav"),
                             root.getChildFile ("missing.wav").getFullPathName(), juce::String ("/dev/zero")})
    {
        SCOPED_TRACE (path);
        const auto result = place (bandOf ({"Bass (Acoustic Bass)"}, "slot=1;path=" + path));
        EXPECT_EQ (result.featureClips, 0);
        EXPECT_FALSE (root.getChildFile ("Song/ImportedAudio").getNumberOfChildFiles (juce::File::findFiles) > 0);
    }

    for (auto* track : edit->getAudioTracks())
        EXPECT_FALSE (track->getName().startsWith ("Feature")) << track->getName();
}
