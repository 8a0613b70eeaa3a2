#include "../engine/EngineTestSupport.h"

#include "app/EngineBehaviours.h"
#include "engine/midi/MidiFileImport.h"
#include "engine/model/MidiControllerEvent.h"
#include "plugins/OwnPluginTypes.h"
#include "engine/model/EditFileOperations.h"
#include "timeline/MidiFileImport.h"

// A MIDI file imported onto new tracks: a track per part named as the file names it, the SoundFont instrument first,
// one clip from the import time with the part's notes and programs, melodic parts on channel 1 and drums on 10.
namespace
{
struct MidiFileImportTest : public ::testing::Test
{
    MidiFileImportTest()
    {
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                     .getNonexistentChildFile ("zellbox-midi-import", {}, false);
        folder.createDirectory();
        zell::registerOwnPluginTypes (engine);
        engine::Edit::Options options{engine, engine::Edit::createEmptyEditState ("0.1.0"), {}};
        edit = engine::Edit::createEdit (options);
        edit->tempoSequence.getTempo (0)->setBpm (120.0);
    }

    ~MidiFileImportTest() override
    {
        edit.reset();
        engine.getPluginDeleter().deleteAllNow();
        folder.deleteRecursively();
    }

    juce::File write (const juce::String& name, const juce::MidiFile& midi)
    {
        const auto file = folder.getChildFile (name);
        juce::FileOutputStream out (file);
        midi.writeTo (out, midi.getNumTracks() > 1 ? 1 : 0);
        return file;
    }

    static void addNote (juce::MidiMessageSequence& track, int channel, int pitch, double tick, double length)
    {
        track.addEvent (juce::MidiMessage::noteOn (channel, pitch, (juce::uint8)90), tick);
        track.addEvent (juce::MidiMessage::noteOff (channel, pitch), tick + length);
    }

    static juce::String describe (engine::AudioTrack& track)
    {
        juce::String text;
        text << track.getName() << " [" << (track.pluginList.size() > 0 ? track.pluginList[0]->getPluginType() : "")
             << "]";

        for (auto* clip : track.getClips())
            if (auto* midi = dynamic_cast<engine::MidiClip*> (clip))
            {
                text << " " << midi->getName() << " " << juce::String (midi->getPosition().getStart(), 2) << "-"
                     << juce::String (midi->getPosition().getEnd(), 2) << " ch" << midi->getSequence().getMidiChannel();

                for (auto* note : midi->getSequence().getNotesSorted())
                    text << " " << note->getNoteNumber() << "@" << note->getStartBeat() << "+" << note->getLengthBeats();

                for (auto* event : midi->getSequence().getControllerEvents())
                    text << " e" << event->getType() << "=" << (event->getControllerValue() >> 7) << "@"
                         << event->getBeatPosition();
            }

        return text;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    engine::Engine engine{nullptr, nullptr, std::make_unique<zell::ZellEngineBehaviour>()};
    std::unique_ptr<engine::Edit> edit;
    juce::File folder;
};
} // namespace

TEST_F (MidiFileImportTest, ATypeOneFileMakesATrackPerPartNamedAsInTheFile)
{
    juce::MidiMessageSequence conductor, piano, drums;
    conductor.addEvent (juce::MidiMessage::tempoMetaEvent (600000), 0);
    piano.addEvent (juce::MidiMessage::textMetaEvent (3, " Piano (Acoustic Grand Piano) "), 0);
    piano.addEvent (juce::MidiMessage::textMetaEvent (4, "Acoustic Grand Piano"), 0);
    piano.addEvent (juce::MidiMessage::programChange (1, 4), 0);
    addNote (piano, 1, 60, 0, 480);
    addNote (piano, 1, 64, 960, 240);
    drums.addEvent (juce::MidiMessage::textMetaEvent (3, "Drums"), 0);
    addNote (drums, 10, 36, 480, 60);

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (conductor);
    midi.addTrack (piano);
    midi.addTrack (drums);
    const auto file = write ("Band.mid", midi);

    // At 2 s, beat 4 at 120 BPM; the file plays 2.5 beats (the piano's last note ends at tick 1200).
    zell::MidiImportRequest request;
    request.timeSeconds = 2.0;
    const auto import = zell::importMidiFile (*edit, file, request);
    ASSERT_TRUE (import.problem.isEmpty()) << import.problem;
    ASSERT_EQ (import.newTracks.size(), 2);
    EXPECT_EQ (describe (*import.newTracks[0]),
               "Piano (Acoustic Grand Piano) [soundFont] Acoustic Grand Piano 2.00-3.25 ch1 60@0+1 64@2+0.5 e4098=4@0");
    EXPECT_EQ (describe (*import.newTracks[1]), "Drums [soundFont] Band 2.00-3.25 ch10 36@1+0.125");
    // The file's tempo is not the project's.
    EXPECT_DOUBLE_EQ (edit->tempoSequence.getTempo (0)->getBpm(), 120.0);
    // One after the other, after the tracks that were there.
    const auto tracks = edit->getAudioTracks();
    EXPECT_EQ (tracks.indexOf (import.newTracks[1]), tracks.indexOf (import.newTracks[0]) + 1);
}

TEST_F (MidiFileImportTest, AFormatZeroFileOfThreeChannelsNamesTheLaterPartsAfterTheFile)
{
    juce::MidiMessageSequence all;
    all.addEvent (juce::MidiMessage::textMetaEvent (3, "Keys"), 0);
    addNote (all, 1, 60, 0, 480);
    addNote (all, 2, 48, 0, 480);
    addNote (all, 10, 38, 0, 120);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (96);
    midi.addTrack (all);

    const auto import = zell::importMidiFile (*edit, write ("Song.mid", midi), {});
    ASSERT_EQ (import.newTracks.size(), 3);
    EXPECT_EQ (import.newTracks[0]->getName(), "Keys");
    EXPECT_EQ (import.newTracks[1]->getName(), "Song 2");
    EXPECT_EQ (import.newTracks[2]->getName(), "Song 3");
    EXPECT_TRUE (describe (*import.newTracks[1]).contains (" ch1 48@0+5"));
    EXPECT_TRUE (describe (*import.newTracks[2]).contains (" ch10 38@0+1.25"));
}

TEST_F (MidiFileImportTest, AFileThatIsNoMidiFileMakesNothingAndSaysWhy)
{
    const auto file = folder.getChildFile ("Broken.mid");
    file.replaceWithText ("MThd but not really");
    const auto import = zell::importMidiFile (*edit, file, {});
    EXPECT_FALSE (import.read);
    EXPECT_TRUE (import.newTracks.isEmpty());
    EXPECT_TRUE (import.problem.contains ("Broken.mid")) << import.problem;
    EXPECT_TRUE (edit->getAudioTracks().isEmpty());
}

TEST (MissingSoundFontWarning, IsGivenOnceARunAfterTheFirstImportThatMadeTracks)
{
    const auto missing = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no-such/gm.sf2");
    zell::MissingSoundFontWarning warning;
    EXPECT_FALSE (warning.isDue (0, missing)); // an import that made no track does not use the warning up
    EXPECT_TRUE (warning.isDue (2, missing));
    EXPECT_FALSE (warning.isDue (2, missing));

    // Found at the first import: no warning then or later, even when the font goes.
    juce::TemporaryFile font ("gm.sf2");
    ASSERT_TRUE (font.getFile().replaceWithText ("sf2"));
    zell::MissingSoundFontWarning found;
    EXPECT_FALSE (found.isDue (1, font.getFile()));
    EXPECT_FALSE (found.isDue (1, missing));
}

namespace
{
// mido writes the files a user would drop: a type-1 song with a named piano and drums, a format 0 file on three
// channels, a one-part file, and a song whose tempo goes from 120 to 96 BPM and from 4/4 to 3/4 at quarter 16.
constexpr const char* writeDropFiles = R"(
import sys, mido
folder = sys.argv[1]

def notes(track, channel, pitch, count, step=480):
    for i in range(count):
        track.append(mido.Message('note_on', channel=channel, note=pitch, velocity=90, time=0 if i == 0 else step // 2))
        track.append(mido.Message('note_off', channel=channel, note=pitch, velocity=0, time=step // 2))

f = mido.MidiFile(type=1, ticks_per_beat=480)
conductor = mido.MidiTrack(); conductor.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(120))); f.tracks.append(conductor)
piano = mido.MidiTrack(); piano.append(mido.MetaMessage('track_name', name='Piano'))
piano.append(mido.MetaMessage('instrument_name', name='Acoustic Grand')); notes(piano, 0, 60, 4); f.tracks.append(piano)
drums = mido.MidiTrack(); drums.append(mido.MetaMessage('track_name', name='Drums')); notes(drums, 9, 36, 8, 240)
f.tracks.append(drums)
f.save(folder + '/song.mid')

f = mido.MidiFile(type=0, ticks_per_beat=480)
t = mido.MidiTrack(); t.append(mido.MetaMessage('track_name', name='Band')); f.tracks.append(t)
for channel, pitch in ((0, 60), (1, 64), (9, 38)):
    notes(t, channel, pitch, 2)
f.save(folder + '/band.mid')

f = mido.MidiFile(type=0, ticks_per_beat=480)
t = mido.MidiTrack(); f.tracks.append(t); notes(t, 0, 67, 4)
f.save(folder + '/riff.mid')

f = mido.MidiFile(type=1, ticks_per_beat=480)
conductor = mido.MidiTrack()
conductor.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(120)))
conductor.append(mido.MetaMessage('time_signature', numerator=4, denominator=4))
conductor.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(96), time=16 * 480))
conductor.append(mido.MetaMessage('time_signature', numerator=3, denominator=4))
f.tracks.append(conductor)
t = mido.MidiTrack(); notes(t, 0, 60, 24); f.tracks.append(t)
f.save(folder + '/slower.mid')
)";

struct TimelineMidiImportTest : public MidiFileImportTest
{
    TimelineMidiImportTest()
    {
        juce::String output;
        EXPECT_EQ (engine::test::runPython (writeDropFiles, {folder.getFullPathName()}, output), 0) << output;
        first = edit->insertNewAudioTrack ({});
        first->setName ("Vocals");
    }

    juce::String tracks() const
    {
        juce::StringArray found;

        for (auto* track : edit->getAudioTracks())
            found.add (describe (*track));

        return found.joinIntoString ("\n");
    }

    engine::AudioTrack::Ptr first;
};
} // namespace

// As the timeline drops it: every part on a new track after the given one, with the SoundFont instrument first,
// named from the file's FF 03 and FF 04 texts or after the file, melodic parts on channel 1 and drums on 10; a
// file of one part dropped on a row goes onto that row's track; the file's tempo map is kept for the offer.
TEST_F (TimelineMidiImportTest, PartsGoOntoNewTracksOrTheRowNamedAsTheFileNamesThem)
{
    struct Case
    {
        const char* file;
        bool onRow;
        const char* after;
        int tempos; // kept for the offer
    };

    const Case cases[] = {
        {"song.mid", false,
         "Vocals [volume]\nPiano [soundFont] Acoustic Grand 8.00-9.88 ch1 60@0+0.5 60@1+0.5 60@2+0.5 60@3+0.5\n"
         "Drums [soundFont] song 8.00-9.88 ch10 36@0+0.25 36@0.5+0.25 36@1+0.25 36@1.5+0.25 36@2+0.25 36@2.5+0.25 "
         "36@3+0.25 36@3.5+0.25",
         1},
        {"band.mid", false,
         "Vocals [volume]\nBand [soundFont] band 8.00-10.25 ch1 60@0+0.5 60@1+0.5\n"
         "band 2 [soundFont] band 8.00-10.25 ch1 64@1.5+0.5 64@2.5+0.5\n"
         "band 3 [soundFont] band 8.00-10.25 ch10 38@3+0.5 38@4+0.5",
         0},
        {"riff.mid", true, "Vocals [volume] riff 8.00-9.75 ch1 67@0+0.5 67@1+0.5 67@2+0.5 67@3+0.5", 0},
        {"riff.mid", false, "Vocals [volume]\nriff [soundFont] riff 8.00-9.75 ch1 67@0+0.5 67@1+0.5 67@2+0.5 67@3+0.5",
         0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);

        while (edit->getAudioTracks().size() > 1)
            edit->deleteTrack (edit->getAudioTracks().getLast());

        for (auto* clip : first->getClips())
            clip->removeFromParent();

        zell::MidiImportRequest request;
        request.timeSeconds = 8.0;
        request.preceding = first.get();
        request.rowTrack = c.onRow ? first.get() : nullptr;
        const auto made = zell::importMidiFile (*edit, folder.getChildFile (c.file), request);

        EXPECT_TRUE (made.read);
        EXPECT_EQ (tracks(), c.after);
        EXPECT_EQ (made.partsOnRow, c.onRow ? 1 : 0);
        EXPECT_EQ (made.preceding, c.onRow ? first.get() : edit->getAudioTracks().getLast());
        EXPECT_NEAR (made.startBeat, 16.0, 1e-9);
        EXPECT_EQ (made.tempoMap.tempos.size(), c.tempos);
        EXPECT_DOUBLE_EQ (edit->tempoSequence.getTempo (0)->getBpm(), 120.0);
    }

    const auto junk = folder.getChildFile ("junk.mid");
    junk.replaceWithText ("MThd and nothing more");
    EXPECT_FALSE (zell::importMidiFile (*edit, junk, {}).read);
}

// With the tempo applied, the file's tempo and meter changes land at the import position plus their beats, and
// the song before the import keeps its own: the first four bars stay at 120 BPM in 4/4.
TEST_F (TimelineMidiImportTest, AnAppliedTempoMapLandsFromTheImportPositionOn)
{
    edit->tempoSequence.getTempo (0)->setBpm (100.0);
    zell::MidiImportRequest request;
    request.timeSeconds = edit->tempoSequence.toTime (16.0); // bar 5
    request.preceding = first.get();
    request.applyTempo = true;
    const auto made = zell::importMidiFile (*edit, folder.getChildFile ("slower.mid"), request);

    auto& tempo = edit->tempoSequence;
    ASSERT_EQ (tempo.getNumTempos(), 3);
    EXPECT_DOUBLE_EQ (tempo.getTempo (0)->getBpm(), 100.0);
    EXPECT_NEAR (tempo.getTempo (1)->getStartBeat(), 16.0, 1e-9);
    EXPECT_NEAR (tempo.getTempo (1)->getBpm(), 120.0, 1e-6);
    EXPECT_NEAR (tempo.getTempo (2)->getStartBeat(), 32.0, 1e-9);
    EXPECT_NEAR (tempo.getTempo (2)->getBpm(), 96.0, 1e-6);
    ASSERT_EQ (tempo.getNumTimeSigs(), 2);
    EXPECT_NEAR (tempo.getTimeSig (1)->getStartBeat(), 32.0, 1e-9);
    EXPECT_EQ (tempo.getTimeSig (1)->getStringTimeSig(), "3/4");
    EXPECT_TRUE (made.tempoMap.tempos.isEmpty()) << "applied, not kept for the offer";
    ASSERT_EQ (made.newTracks.size(), 1);
    EXPECT_NEAR (made.newTracks[0]->getClips()[0]->getStartBeat(), 16.0, 1e-9);
    EXPECT_NEAR (made.newTracks[0]->getClips()[0]->getEndBeat(), 39.5, 1e-9); // its last note's end
}

// Hostile files import what the engine's reader takes of them, or nothing: a tempo event cut short, a note a
// quarter of a billion ticks in, whose clip stops at the edit's 48 hours, and two million notes in one part, of which
// the part keeps the reader's first million.
TEST_F (TimelineMidiImportTest, HostileFilesImportWhatTheReaderTakesOrNothing)
{
    const auto fileOf = [this] (const juce::String& name, std::initializer_list<int> trackBytes)
    {
        juce::MemoryOutputStream out;
        const juce::uint8 header[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xe0, 'M', 'T', 'r', 'k'};
        out.write (header, sizeof (header));
        const auto size = (int)trackBytes.size();
        out.writeIntBigEndian (size);

        for (const auto b : trackBytes)
            out.writeByte ((char)b);

        const auto file = folder.getChildFile (name);
        file.replaceWithData (out.getData(), out.getDataSize());
        return file;
    };

    const auto cutShort = fileOf ("cut.mid", {0x00, 0x90, 60, 90, 0x60, 0x80, 60, 0, 0x00, 0xff, 0x51, 0x03, 0x07});
    const auto farAway = fileOf ("far.mid", {0x00, 0x90, 60, 90, 0x8f, 0xff, 0xff, 0x7f, 0x80, 60, 0, 0x00, 0x90, 62,
                                             90, 0x60, 0x80, 62, 0, 0x00, 0xff, 0x2f, 0x00});

    for (const auto& file : {cutShort, farAway})
    {
        SCOPED_TRACE (file.getFileName());
        zell::MidiImportRequest request;
        request.preceding = first.get();
        const auto made = zell::importMidiFile (*edit, file, request);

        for (auto* track : made.newTracks)
            for (auto* clip : track->getClips())
                EXPECT_LE (clip->getEnd(), 172800.0);

        EXPECT_LE (made.newTracks.size(), 1);
    }

    // Two million notes a tick apart in 12 MB (running status, a note-on of velocity 0 for each end).
    juce::MemoryOutputStream notes;
    notes.writeByte (0);
    notes.writeByte ((char)0x90);

    for (int n = 0; n < 2000000; ++n)
    {
        const char note[] = {60, 90, 1, 60, 0, 0}; // on, a tick, off, no time
        notes.write (note, sizeof (note));
    }

    const juce::uint8 tail[] = {0xff, 0x2f, 0x00};
    notes.write (tail, sizeof (tail));
    juce::MemoryOutputStream dense;
    const juce::uint8 header[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xe0, 'M', 'T', 'r', 'k'};
    dense.write (header, sizeof (header));
    dense.writeIntBigEndian ((int)notes.getDataSize());
    dense << notes.getMemoryBlock();
    const auto many = folder.getChildFile ("many.mid");
    ASSERT_TRUE (many.replaceWithData (dense.getData(), dense.getDataSize()));

    zell::MidiImportRequest request;
    request.preceding = first.get();
    const auto made = zell::importMidiFile (*edit, many, request);
    ASSERT_EQ (made.newTracks.size(), 1);
    auto* clip = dynamic_cast<engine::MidiClip*> (made.newTracks[0]->getClips().getFirst());
    ASSERT_NE (clip, nullptr);
    EXPECT_EQ (clip->getSequence().getNotes().size(), engine::MidiFileImport::maxEventsPerPart);
}

// A drum part dropped in sounds: rendered through the SoundFont instrument (TimGM6mb), aubio hears a hit at each
// note.
TEST_F (TimelineMidiImportTest, AnImportedDrumPartSoundsAtItsNotes)
{
    juce::String output;
    const auto drums = folder.getChildFile ("drums.mid");
    ASSERT_EQ (engine::test::runPython (R"(
import sys, mido
f = mido.MidiFile(type=1, ticks_per_beat=480)
t = mido.MidiTrack(); t.append(mido.MetaMessage('track_name', name='Drums'))
for i in range(8):
    t.append(mido.Message('note_on', channel=9, note=38 if i % 2 else 36, velocity=110))
    t.append(mido.Message('note_off', channel=9, note=38 if i % 2 else 36, velocity=0, time=480))
f.tracks.append(t)
f.save(sys.argv[1])
)",
                                        {drums.getFullPathName()}, output),
               0)
        << output;

    edit->deleteTrack (first.get());
    first = nullptr;
    zell::MidiImportRequest request;
    request.timeSeconds = 1.0;
    ASSERT_EQ (zell::importMidiFile (*edit, drums, request).newTracks.size(), 1);

    const auto project = folder.getChildFile ("drums.zellbox"), rendered = folder.getChildFile ("drums.wav");
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (*edit, project).wasOk());
    ASSERT_EQ (engine::test::runProgram ({ZELLBOX_RENDER_EDIT_PATH, project.getFullPathName(), rendered.getFullPathName()},
                                         output),
               0)
        << output;
    ASSERT_EQ (engine::test::runProgram ({"aubioonset", "-i", rendered.getFullPathName(), "-H", "128"}, output), 0)
        << output;

    juce::Array<double> onsets;

    for (const auto& line : juce::StringArray::fromLines (output.trim()))
        if (line.containsOnly ("0123456789.e-") && line.isNotEmpty())
            onsets.add (line.getDoubleValue());

    ASSERT_GE (onsets.size(), 8) << output;

    for (int k = 0; k < 8; ++k)
    {
        const auto note = 1.0 + k * 0.5;
        const auto nearest = *std::min_element (onsets.begin(), onsets.end(), [note] (double a, double b)
                                                { return std::abs (a - note) < std::abs (b - note); });
        EXPECT_NEAR (nearest, note, 0.02) << "note " << k;
    }
}
