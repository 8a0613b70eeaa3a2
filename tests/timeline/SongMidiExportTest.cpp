#include "../app/ChildProcessSupport.h"
#include "../engine/EngineTestSupport.h"

#include "app/Toast.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/TempoSequence.h"
#include "timeline/SongMidiExport.h"
#include "timeline/TimelinePanel.h"
#include "tracks/AudioRecorder.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct GuiFirst
{
    juce::ScopedJuceInitialiser_GUI gui;
};

struct SongMidiFixture : protected GuiFirst, public engine::test::EngineFixture
{
    /** 120 BPM, 90 BPM from bar 5 and 6/8 from bar 9. */
    engine::Edit& songWithTempoChanges()
    {
        auto& edit = createEdit();
        auto& tempo = edit.tempoSequence;
        tempo.getTempo (0)->setBpm (120.0);
        tempo.insertTempo (16.0, 90.0, 1.0f);
        tempo.insertTimeSig (tempo.toTime (32.0))->setStringTimeSig ("6/8");
        return edit;
    }

    static engine::AudioTrack& addTrack (engine::Edit& edit, const juce::String& name)
    {
        auto track = edit.insertNewAudioTrack ({nullptr, edit.getAudioTracks().getLast()});
        track->setName (name);
        return *track;
    }

    /** A MIDI clip over song beats [startBeat, endBeat) whose content starts at contentBeat (a trim at its start
        hides what lies before). */
    static engine::MidiClip& addClip (engine::AudioTrack& track, double startBeat, double endBeat, double contentBeat,
                                      int channel)
    {
        const auto& tempo = track.edit.tempoSequence;
        auto clip = track.insertMIDIClip ({tempo.toTime (startBeat), tempo.toTime (endBeat)});
        clip->setPosition ({{tempo.toTime (startBeat), tempo.toTime (endBeat)},
                            tempo.toTime (startBeat) - tempo.toTime (contentBeat)});
        clip->getSequence().setMidiChannel (channel, nullptr);
        return *clip;
    }

    /** Every event of a file as mido reads it: "track tick type fields", and a first line with the header. */
    static juce::StringArray readWithMido (const juce::File& file)
    {
        juce::String output;
        const auto exit = engine::test::runPython (R"(
import sys, mido
f = mido.MidiFile(sys.argv[1])
print('format', f.type, 'ticks', f.ticks_per_beat, 'tracks', len(f.tracks))
for i, t in enumerate(f.tracks):
    tick = 0
    for m in t:
        tick += m.time
        d = m.dict()
        d.pop('time')
        kind = d.pop('type')
        print(('%d %d %s %s' % (i, tick, kind, ' '.join('%s=%s' % (k, d[k]) for k in sorted(d)))).rstrip())
)",
                                                   {file.getFullPathName()}, output);
        EXPECT_EQ (exit, 0) << output;
        return juce::StringArray::fromLines (output.trim());
    }

    static juce::StringArray eventsOfTrack (const juce::StringArray& lines, int track)
    {
        juce::StringArray found;

        for (const auto& line : lines)
            if (line.upToFirstOccurrenceOf (" ", false, false) == juce::String (track))
                found.add (line.fromFirstOccurrenceOf (" ", false, false));

        return found;
    }

    static bool containsBytes (const juce::MemoryBlock& data, std::initializer_list<juce::uint8> bytes)
    {
        const std::vector<juce::uint8> wanted (bytes);
        const auto* begin = static_cast<const juce::uint8*> (data.getData());
        const auto* end = begin + data.getSize();
        return std::search (begin, end, wanted.begin(), wanted.end()) != end;
    }

    juce::File folder (const juce::String& name)
    {
        auto f = getTempFolder ("song-midi").getChildFile (name);
        f.deleteRecursively();
        f.createDirectory();
        return f;
    }
};

/** Files in a folder, by name, sorted. */
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (f.getFileName());

    names.sort (false);
    return names;
}
} // namespace

// The song's file as mido reads it: the tempo track with both tempos and meters and no name; each MIDI track named
// at tick 0 after its other events there; notes where they sound in a clip trimmed at its start, cut at its end,
// same-pitch starts 10 ticks apart merged and 12 apart kept; drums on channel 10; controllers in 7 bits, the bend
// in 14, no program change.
TEST_F (SongMidiFixture, TheSongFileHoldsTheTempoMapAndEveryMidiTrackWhereItSounds)
{
    auto& edit = songWithTempoChanges();
    constexpr double tick = 1.0 / 960.0;

    // The piano's content starts at beat 4, its clip one beat later: what lies on beat 4 is trimmed away.
    auto& piano = addClip (addTrack (edit, "Piano"), 5.0, 12.0, 4.0, 1);
    auto& notes = piano.getSequence();
    notes.addNote (64, 0.0, 1.0, 90, 0, nullptr); // hidden by the trim
    notes.addNote (64, 1.0, 1.0, 0, 0, nullptr);  // velocity 0 goes out as 1
    notes.addNote (60, 2.0, 0.5, 80, 0, nullptr);
    notes.addNote (60, 2.0 + 10 * tick, 0.5, 80, 0, nullptr); // 10 ticks on: the same note
    notes.addNote (62, 2.0, 0.5, 70, 0, nullptr);
    notes.addNote (62, 2.0 + 12 * tick, 0.5, 70, 0, nullptr); // 12 ticks on: a note of its own
    notes.addNote (67, 3.5, 10.0, 100, 0, nullptr);           // runs past the clip's end
    notes.addNote (69, 8.0, 1.0, 100, 0, nullptr);            // starts at the clip's end
    notes.addControllerEvent (0.5, 7, 20 << 7, nullptr);      // hidden by the trim
    notes.addControllerEvent (1.0, 7, 100 << 7, nullptr);
    notes.addControllerEvent (2.0, engine::MidiControllerEvent::pitchWheelType, 9192, nullptr);
    notes.addControllerEvent (1.0, engine::MidiControllerEvent::programChangeType, 5 << 7, nullptr);

    auto& drums = addClip (addTrack (edit, "Drums"), 0.0, 4.0, 0.0, 10);
    drums.getSequence().addNote (36, 0.0, 0.25, 100, 0, nullptr);
    drums.getSequence().addNote (38, 1.0, 0.25, 90, 0, nullptr);

    addClip (addTrack (edit, "Empty"), 0.0, 4.0, 0.0, 2);
    addTrack (edit, "No clips");

    const auto song = zell::buildSongMidi (edit);
    ASSERT_TRUE (song.refusal.isEmpty());
    EXPECT_EQ (song.numMidiTracks, 2);
    EXPECT_EQ (song.numNotes, 5 + 2);

    const auto file = folder ("layout").getChildFile ("song.mid");
    ASSERT_TRUE (zell::writeSongMidiFile (song.file, file));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_TRUE (containsBytes (bytes, {0xff, 0x51, 0x03, 0x07, 0xa1, 0x20})) << "120 BPM";
    EXPECT_TRUE (containsBytes (bytes, {0xff, 0x58, 0x04, 0x06, 0x03, 0x01, 0x60})) << "6/8";
    EXPECT_TRUE (containsBytes (bytes, {0x99, 36, 100})) << "drums on channel 10";
    EXPECT_TRUE (containsBytes (bytes, {0x89, 36, 0}));

    const auto lines = readWithMido (file);
    ASSERT_FALSE (lines.isEmpty());
    EXPECT_EQ (lines[0], "format 1 ticks 960 tracks 3");

    const auto tempoTrack = juce::StringArray (
        "0 set_tempo tempo=500000",
        "0 time_signature clocks_per_click=1 denominator=4 notated_32nd_notes_per_beat=96 numerator=4",
        "15360 set_tempo tempo=666667",
        "30720 time_signature clocks_per_click=1 denominator=8 notated_32nd_notes_per_beat=96 numerator=6",
        "30720 end_of_track");
    EXPECT_EQ (eventsOfTrack (lines, 0).joinIntoString ("\n"), tempoTrack.joinIntoString ("\n"));

    const juce::StringArray pianoTrack{
        "0 track_name name=Piano",
        "4800 note_on channel=0 note=64 velocity=1",
        "4800 control_change channel=0 control=7 value=100",
        "5760 note_off channel=0 note=64 velocity=0",
        "5760 note_on channel=0 note=60 velocity=80",
        "5760 note_on channel=0 note=62 velocity=70",
        "5760 pitchwheel channel=0 pitch=1000",
        "5772 note_on channel=0 note=62 velocity=70",
        "6240 note_off channel=0 note=60 velocity=0",
        "6240 note_off channel=0 note=62 velocity=0",
        "6252 note_off channel=0 note=62 velocity=0",
        "7200 note_on channel=0 note=67 velocity=100",
        "11520 note_off channel=0 note=67 velocity=0",
        "11520 end_of_track",
    };
    EXPECT_EQ (eventsOfTrack (lines, 1).joinIntoString ("\n"), pianoTrack.joinIntoString ("\n"));

    const juce::StringArray drumTrack{
        "0 note_on channel=9 note=36 velocity=100",   "0 track_name name=Drums",
        "240 note_off channel=9 note=36 velocity=0",  "960 note_on channel=9 note=38 velocity=90",
        "1200 note_off channel=9 note=38 velocity=0", "1200 end_of_track",
    };
    EXPECT_EQ (eventsOfTrack (lines, 2).joinIntoString ("\n"), drumTrack.joinIntoString ("\n"));
}

// A looping clip goes out as it plays: its loop over the whole clip, from where the loop starts.
TEST_F (SongMidiFixture, ALoopingClipGoesOutAsItPlays)
{
    auto& edit = songWithTempoChanges();
    auto& loop = addClip (addTrack (edit, "Loop"), 4.0, 10.0, 4.0, 1);
    loop.getSequence().addNote (48, 1.0, 0.5, 100, 0, nullptr); // before the loop: never plays
    loop.getSequence().addNote (50, 2.0, 0.5, 100, 0, nullptr);
    loop.setLoopRangeBeats ({2.0, 4.0});
    ASSERT_TRUE (loop.isLooping());

    const auto song = zell::buildSongMidi (edit);
    ASSERT_EQ (song.numMidiTracks, 1);
    juce::StringArray ons;

    for (const auto* event : *song.file.getTrack (1))
        if (event->message.isNoteOn())
            ons.add (juce::String (event->message.getNoteNumber()) + "@" +
                     juce::String (juce::roundToInt (event->message.getTimeStamp())));

    // The clip starts on beat 4 with the loop's start: passes at beats 4, 6 and 8.
    EXPECT_EQ (ons.joinIntoString (" "), "50@3840 50@5760 50@7680");
}

// A song whose MIDI clips are empty has nothing to export: the command says so and opens no chooser.
TEST_F (SongMidiFixture, EmptyClipsOnlyAreRefusedWithoutAChooser)
{
    auto& edit = songWithTempoChanges();
    addClip (addTrack (edit, "Empty"), 0.0, 4.0, 0.0, 1);
    EXPECT_EQ (zell::buildSongMidi (edit).refusal, "No MIDI tracks to export.");

    AudioRecorder recorder{engine};
    TimelinePanel panel{engine, recorder};
    panel.setSize (800, 400);
    zell::Toast::host() = &panel;
    panel.setEdit (&edit);
    panel.exportSongAsMidiFile();

    juce::StringArray toasts;

    for (auto* toast : zell::Toast::liveToasts())
        toasts.add (toast->getText());

    EXPECT_EQ (toasts, juce::StringArray ("No MIDI tracks to export."));
    EXPECT_EQ (panel.getSongMidiChooser(), nullptr);
    zell::Toast::deleteAllLiveToasts();
    zell::Toast::host() = nullptr;
    panel.setEdit (nullptr);
}

// A chosen name without an extension gets ".mid"; any other name stays. A write into a folder the writer may not
// write leaves the old file byte for byte and nothing beside it, and says "Couldn't write the MIDI file.".
TEST_F (SongMidiFixture, NamesGetMidAndAFailedWriteKeepsTheOldFile)
{
    struct Case
    {
        const char* chosen;
        const char* written;
    };

    const Case cases[] = {
        {"groove", "groove.mid"},
        {"groove.midi", "groove.midi"},
        {"song.mid", "song.mid"},
        {"take.2/groove", "take.2/groove.mid"},
    };

    const auto root = folder ("names");

    for (const auto& c : cases)
        EXPECT_EQ (zell::songMidiFileFor (root.getChildFile (c.chosen)), root.getChildFile (c.written)) << c.chosen;

    auto& edit = songWithTempoChanges();
    addClip (addTrack (edit, "Keys"), 0.0, 4.0, 0.0, 1).getSequence().addNote (60, 0.0, 1.0, 100, 0, nullptr);
    const auto song = zell::buildSongMidi (edit);

    const auto locked = folder ("locked");
    ::chmod (locked.getFullPathName().toRawUTF8(), 0755);
    const auto target = locked.getChildFile ("song.mid");
    const juce::String oldBytes ("MThd the old export, kept whole");
    ASSERT_TRUE (target.replaceWithText (oldBytes));

    // As root the folder's mode stops nobody, so the write runs as a user who owns nothing here.
    const auto child = childtest::forkChild (
        [&]
        {
            if (!childtest::loseWriteAccessTo (locked))
                _exit (2);

            _exit (zell::saveSongMidi (song.file, target) == "Couldn't write the MIDI file." ? 0 : 1);
        });
    const auto ending = childtest::waitForChild (child, 30000);
    ::chmod (locked.getFullPathName().toRawUTF8(), 0755);

    EXPECT_TRUE (ending.ended && !ending.bySignal);
    EXPECT_EQ (ending.exitCode, 0) << "the write said it failed";
    EXPECT_EQ (target.loadFileAsString(), oldBytes);
    EXPECT_EQ (namesIn (locked), juce::StringArray ("song.mid")) << "no partial file";

    // Where it may write, the new file takes the old one's place.
    EXPECT_EQ (zell::saveSongMidi (song.file, target), "Exported song to song.mid");
    juce::FileInputStream in (target);
    EXPECT_TRUE (juce::MidiFile().readFrom (in));
    EXPECT_EQ (namesIn (locked), juce::StringArray ("song.mid"));
}

#ifdef ZELLBOX_EXPORT_SONG_MIDI_PATH
// The command-line hook writes what the menu writes, counting tracks and notes, and refuses a song without MIDI.
TEST_F (SongMidiFixture, TheCommandLineHookWritesTheSongOrRefusesIt)
{
    const auto work = folder ("hook");
    auto& edit = songWithTempoChanges();
    auto& keys = addClip (addTrack (edit, "Keys"), 0.0, 8.0, 0.0, 1);

    for (int i = 0; i < 5; ++i)
        keys.getSequence().addNote (60 + i, i, 0.5, 100, 0, nullptr);

    addClip (addTrack (edit, "Kit"), 0.0, 4.0, 0.0, 10).getSequence().addNote (36, 0.0, 0.25, 100, 0, nullptr);
    const auto project = work.getChildFile ("song.zellbox");
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());

    juce::String output;
    const auto out = work.getChildFile ("out.mid");
    EXPECT_EQ (engine::test::runProgram (
                   {ZELLBOX_EXPORT_SONG_MIDI_PATH, project.getFullPathName(), out.getFullPathName()}, output),
               0)
        << output;
    EXPECT_EQ (output.trim(), "tracks 2 notes 6");
    EXPECT_EQ (readWithMido (out)[0], "format 1 ticks 960 tracks 3");

    auto& silent = createEdit();
    addClip (addTrack (silent, "Empty"), 0.0, 4.0, 0.0, 1);
    const auto silentProject = work.getChildFile ("silent.zellbox");
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (silent, silentProject).wasOk());
    const auto none = work.getChildFile ("none.mid");
    EXPECT_EQ (engine::test::runProgram (
                   {ZELLBOX_EXPORT_SONG_MIDI_PATH, silentProject.getFullPathName(), none.getFullPathName()}, output),
               1);
    EXPECT_EQ (output.trim(), "No MIDI tracks to export.");
    EXPECT_FALSE (none.exists());
}
#endif

// A name that gained ".mid" and names a file the chooser never asked about is asked about: "Cancel" leaves the
// file, "Replace" writes it and says so.
TEST_F (SongMidiFixture, ANameThatGainedMidAsksBeforeReplacing)
{
    auto& edit = songWithTempoChanges();
    addClip (addTrack (edit, "Keys"), 0.0, 4.0, 0.0, 1).getSequence().addNote (60, 0.0, 1.0, 100, 0, nullptr);
    auto song = zell::buildSongMidi (edit);
    const auto file = std::make_shared<const juce::MidiFile> (song.file);

    const auto work = folder ("replace");
    const auto existing = work.getChildFile ("groove.mid");
    ASSERT_TRUE (existing.replaceWithText ("an earlier groove"));

    AudioRecorder recorder{engine};
    TimelinePanel panel{engine, recorder};
    panel.setSize (800, 400);
    zell::Toast::host() = &panel;
    const auto settle = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (100); };

    for (const auto* answer : {"Cancel", "Replace"})
    {
        SCOPED_TRACE (answer);
        panel.saveSongMidiFile (file, work.getChildFile ("groove"));
        settle();
        auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getName(), "Replace file");
        EXPECT_EQ (existing.loadFileAsString(), "an earlier groove") << "nothing written before the answer";
        alert->triggerButtonClick (answer);
        settle();
    }

    juce::FileInputStream in (existing);
    EXPECT_TRUE (juce::MidiFile().readFrom (in));
    juce::StringArray toasts;

    for (auto* toast : zell::Toast::liveToasts())
        toasts.add (toast->getText());

    EXPECT_EQ (toasts, juce::StringArray ("Exported song to groove.mid"));
    EXPECT_EQ (namesIn (work), juce::StringArray ("groove.mid"));
    zell::Toast::deleteAllLiveToasts();
    zell::Toast::host() = nullptr;
}
