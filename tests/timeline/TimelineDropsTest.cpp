/*
 * Drops and imports audio and MIDI files into a song kept in a temporary folder and checks where
 * they land. The fixture writes the source files, builds the tracks and turns the outcome into one
 * line of text naming the tracks, clips and start times. The panel is driven through the same
 * entry points a desktop or browser drag calls, while some tests call the importer or the
 * command-line program directly. Undo is checked by comparing the song's whole XML before and
 * after, refusals by the text of the toasts.
 */
#include "../tracks/ClipComponentTestSupport.h"

#include "app/Toast.h"
#include "engine/model/MidiClip.h"
#include "engine/model/WaveAudioClip.h"
#include "timeline/FileDrops.h"
#include "timeline/MidiFileImport.h"
#include "timeline/TimelinePanel.h"
#include "tracks/AudioRecorder.h"

namespace
{
/** A timeline on a saved song of its own, so copies land in its "ImportedAudio". */
struct TimelineDropsTest : protected cliptest::GuiFirst, public engine::test::EngineFixture
{
    // The folder member only picks an unused name, so the directory is created here. Snapping is
    // off so that a drop lands at the exact time under its pixel, and the panel serves as the host
    // for toasts.
    TimelineDropsTest()
    {
        zell::registerOwnPluginTypes (engine);
        folder.createDirectory();
        panel.setSize (1000, 600);
        panel.setEdit (&edit);
        panel.setSnapToGrid (false);
        zell::Toast::host() = &panel;
    }

    // Toasts live on the panel, so they are deleted while it still exists; the folder goes last,
    // after the panel has let go of the song that uses its files.
    ~TimelineDropsTest() override
    {
        zell::Toast::deleteAllLiveToasts();
        panel.setEdit (nullptr);
        folder.deleteRecursively();
    }

    // Writes a quiet mono 16-bit sine at 48 kHz; 0.5 s gives 24000 samples. The file goes to
    // "Outside", beside the song's folder, so a clip found playing from "ImportedAudio" must have
    // been copied there.
    juce::File wav (const juce::String& name, double seconds = 1.0)
    {
        const auto file = folder.getChildFile ("Outside").getChildFile (name);
        file.getParentDirectory().createDirectory();
        juce::WavAudioFormat format;
        // The writer takes over the stream. It is destroyed when the function returns, which
        // completes the WAV before the caller reads it.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> buffer (1, (int)(seconds * 48000.0));

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, 0.1f * std::sin (i * 0.05f));

        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return file;
    }

    // Appends after the last track. With no tracks yet, getLast() gives null and the new track is
    // the first. The reference stays good while the edit holds the track.
    engine::AudioTrack& addTrack (const juce::String& name)
    {
        auto added = edit.insertNewAudioTrack ({nullptr, edit.getAudioTracks().getLast()});
        added->setName (name);
        return *added;
    }

    /** Each track as "name: clip@start" lists. */
    juce::String layout() const
    {
        juce::StringArray rows;

        for (auto* t : edit.getAudioTracks())
        {
            // An empty track is just "Gtr:", and a song without tracks gives an empty text.
            juce::String row = t->getName() + ":";

            for (auto* clip : t->getClips())
                row << " " << clip->getName() << "@" << juce::String (clip->getStart(), 2);

            rows.add (row);
        }

        return rows.joinIntoString (" | ");
    }

    // A y ten pixels into the given row: the top area, then the height of the rows before it, then
    // 10.
    int rowY (int row) const { return panel.getTopAreaHeight() + panel.heightOfTracks (row) + 10; }

    // Must stay above the edit, whose file callback reads it. That callback places the song file
    // in "Song/Recordings", and the copies are expected beside that directory, in
    // "Song/ImportedAudio".
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("drops", {});
    engine::Edit& edit = createEdit (engine::Edit::createEmptyEditState ("0.1.0"), [this]
                                     { return folder.getChildFile ("Song/Recordings/project.tracktionedit"); });
    AudioRecorder recorder{engine};
    TimelinePanel panel{engine, recorder};
};
} // namespace

// Audio lands on the empty row under the drop at the time there, or on new tracks after the last one when that row
// holds clips or an instrument; several files start at one time; a drop over the ruler lands at the view's left
// edge; files the timeline does not take are left out. Each drop is one undo step, named after what was dropped,
// and its copies are in the song's "ImportedAudio".
TEST_F (TimelineDropsTest, AudioDropsLandOnTheRowOrNewTracksAsOneUndoStep)
{
    struct Case
    {
        const char* name;
        // Builds the tracks the drop meets; it runs before the XML is captured, so the undo check
        // does not cover it.
        std::function<void()> song;
        juce::StringArray files;
        int x, row; // row -1: over the ruler
        // The expected layout, with "@T" standing for the drop's time, which is known only once
        // the panel's geometry is.
        const char* after;
        // Empty when the drop should place nothing; the undo below is then skipped.
        const char* undoName;
    };

    const auto x = panel.getHeaderWidth() + 300;
    const auto timeAtX = panel.getGeometry().xToTime (x);
    const auto at = juce::String (timeAtX, 2);
    // The time at the right edge of the track header, where the view begins, held at 0 or later.
    const auto leftEdge = juce::String (juce::jmax (0.0, panel.getGeometry().xToTime (panel.getHeaderWidth())), 2);

    // A row counts as free only without clips and without an instrument. With three files the
    // first takes the free row and the others get a new track each, all starting at T instead of
    // following one another.
    const Case cases[] = {
        {"a WAV on an empty row", [this] { addTrack ("Gtr"); }, {"riff.wav"}, x, 0, "Gtr: riff@T", "Drop riff.wav"},
        {"a row with clips",
         [this] { addTrack ("Gtr").insertWaveClip ("old", wav ("old.wav").getFullPathName(), {{0.0, 1.0}, 0.0}); },
         {"riff.wav"}, x, 0, "Gtr: old@0.00 | Track 2: riff@T", "Drop riff.wav"},
        {"a row with an instrument",
         [this]
         {
             auto& synth = addTrack ("Keys");
             synth.pluginList.insertPlugin (edit.getPluginCache().createNewPlugin ("soundFont", {}), 0);
         },
         {"riff.wav"}, x, 0, "Keys: | Track 2: riff@T", "Drop riff.wav"},
        {"three WAVs on an empty row", [this] { addTrack ("Gtr"); }, {"a.wav", "b.wav", "c.wav"}, x, 0,
         "Gtr: a@T | Track 2: b@T | Track 3: c@T", "Drop 3 files"},
        {"over the ruler", [this] { addTrack ("Gtr"); }, {"riff.wav"}, x, -1, "Gtr: | Track 2: riff@T", "Drop riff.wav"},
        {"a file of another kind", [this] { addTrack ("Gtr"); }, {"notes.txt", "song.m4a"}, x, 0, "Gtr:", ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Starts each case without tracks; every pass removes the last one, so the loop ends when
        // none are left.
        while (!edit.getAudioTracks().isEmpty())
            edit.deleteTrack (edit.getAudioTracks().getLast());

        c.song();
        panel.rebuildComponents();
        // Captured after the setup and before the drop, as the state that one undo has to bring
        // back.
        const auto before = toXml (edit.state);
        juce::StringArray paths;

        for (const auto& name : c.files)
            paths.add (name.endsWith (".wav") ? wav (name).getFullPathName()
                                              : folder.getChildFile (name).getFullPathName());

        // Both files really exist, so leaving them out cannot be put down to a missing file.
        folder.getChildFile ("notes.txt").replaceWithText ("not audio");
        folder.getChildFile ("song.m4a").replaceWithText ("no reader for it here");
        // Separates the setup from the drop, so that the undo description and the undo below
        // concern the drop alone.
        edit.getUndoManager().beginNewTransaction();
        // A y of 10 lies over the ruler, above the rows.
        panel.filesDropped (paths, c.x, c.row < 0 ? 10 : rowY (c.row));

        const auto time = c.row < 0 ? leftEdge : at;
        EXPECT_EQ (layout(), juce::String (c.after).replace ("@T", "@" + time));
        EXPECT_EQ (edit.getUndoManager().getUndoDescription(), c.undoName);

        // The clip "old" is skipped because the setup inserted it straight from "Outside", without
        // a copy.
        for (auto* t : edit.getAudioTracks())
            for (auto* clip : t->getClips())
                if (auto* wave = dynamic_cast<engine::WaveAudioClip*> (clip); wave != nullptr && clip->getName() != "old")
                    EXPECT_EQ (wave->getOriginalFile().getParentDirectory(),
                               folder.getChildFile ("Song/ImportedAudio"));

        // A drop that placed nothing leaves the song as it was and no step to undo.
        edit.getUndoManager().beginNewTransaction();

        if (juce::String (c.undoName).isNotEmpty())
            EXPECT_TRUE (edit.getUndoManager().undo());

        // Compares the complete song, so a leftover track, clip or property fails here too. For a
        // refused drop it shows that nothing was touched.
        EXPECT_EQ (toXml (edit.state), before);
    }
}

// The header's insert places the files one after another on its track in one step; an instrument's track and a
// file that is no audio are refused with a word.
// The outline a drag over the panel draws goes away when the drag leaves or is dropped, from the desktop or from the
// program's own browser, and also when the panel has no song to drop into.
TEST_F (TimelineDropsTest, TheDropOutlineGoesWhenADragLeavesOrDrops)
{
    const auto song = wav ("outline.wav");
    const juce::StringArray files{song.getFullPathName()};
    // An item drag from the browser carries the file's path as its description; no source
    // component is needed here.
    const juce::DragAndDropTarget::SourceDetails item{song.getFullPathName(), nullptr, {300, 10}};
    // Renders the panel into an image and reads the rightmost pixel at half height, a spot the
    // outline covers and the clips dropped here do not reach.
    const auto edgePixel = [this]
    {
        const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), false);
        return image.getPixelAt (image.getWidth() - 1, image.getHeight() / 2);
    };
    // The colour without an outline, taken before the first drag and used as the reference in all
    // the cases.
    const auto plain = edgePixel();

    struct Case
    {
        const char* name;
        std::function<void()> enter, end;
    };

    const Case cases[] = {
        {"a file drag that leaves", [&] { panel.fileDragEnter (files, 300, 10); },
         [&] { panel.fileDragExit (files); }},
        {"a file drop", [&] { panel.fileDragEnter (files, 300, 10); }, [&] { panel.filesDropped (files, 300, 10); }},
        {"an item drag that leaves or ends elsewhere", [&] { panel.itemDragEnter (item); },
         [&] { panel.itemDragExit (item); }},
        {"an item drop", [&] { panel.itemDragEnter (item); }, [&] { panel.itemDropped (item); }},
        {"a drop without a song", [&] { panel.fileDragEnter (files, 300, 10); },
         [&]
         {
             // The song is taken away only for the drop itself and put back at once, because the
             // layout check at the end needs it.
             panel.setEdit (nullptr);
             panel.filesDropped (files, 300, 10);
             panel.setEdit (&edit);
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.enter();
        EXPECT_NE (edgePixel(), plain) << "outlined while dragged over";
        c.end();
        EXPECT_EQ (edgePixel(), plain);
    }

    // Dropped at y 10, over the ruler, each file gets a new track at the view's left edge, 0.00.
    // The drop without a song adds no third one.
    EXPECT_EQ (layout(), "Track 1: outline@0.00 | Track 2: outline@0.00") << "the two drops with a song landed";
}

// Starting at 3.0, the 1 s file puts the next at 4.0, and its 0.5 s puts the last at 4.5. The rest
// provokes two refusals and reads their toasts in the order they appeared.
TEST_F (TimelineDropsTest, InsertedAudioFollowsOnAndRefusalsSaySo)
{
    auto& gtr = addTrack ("Gtr");
    panel.rebuildComponents();
    panel.insertAudioFiles (gtr, {wav ("a.wav", 1.0), wav ("b.wav", 0.5), wav ("c.wav", 2.0)}, 3.0);
    EXPECT_EQ (layout(), "Gtr: a@3.00 b@4.00 c@4.50");
    EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Insert audio file");

    // The extension is right but the content is not, so the refusal has to come from reading the
    // file, not from its name.
    const auto text = folder.getChildFile ("text.wav");
    text.replaceWithText ("not audio");
    panel.insertAudioFiles (gtr, {text}, 0.0);

    auto& keys = addTrack ("Keys");
    keys.pluginList.insertPlugin (edit.getPluginCache().createNewPlugin ("soundFont", {}), 0);
    EXPECT_TRUE (zell::trackHasSynth (keys));
    EXPECT_FALSE (zell::trackHasSynth (gtr));
    // The instrument makes the panel refuse with a toast instead of letting a file be chosen.
    panel.chooseAudioToInsertOn (keys);

    juce::StringArray toasts;

    for (auto* toast : zell::Toast::liveToasts())
        toasts.add (toast->getText());

    EXPECT_EQ (toasts.joinIntoString ("\n"),
               "Couldn't read that audio file.\nThat track plays an instrument, so audio put on it would not be heard. "
               "Choose an audio track.");
}

// An import at a time adds its tracks after the current track and selects exactly those; an audio file that lands
// on an empty current track's row makes none.
TEST_F (TimelineDropsTest, ImportAtATimeSelectsTheTracksItMade)
{
    auto& first = addTrack ("Vocals");
    addTrack ("Bass");
    panel.rebuildComponents();
    // The current track is not the last one, so the result shows that new tracks go right after
    // it, before "Bass".
    panel.selectTracks ({&first});

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);

    // One track on channel 1 and one on channel 10, each with a single note of 480 ticks, which is
    // one beat.
    for (int channel : {1, 10})
    {
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::noteOn (channel, 40 + channel, (juce::uint8)90), 0);
        track.addEvent (juce::MidiMessage::noteOff (channel, 40 + channel), 480);
        midi.addTrack (track);
    }

    // The block below closes the stream, so the file is fully written before the import opens it.
    const auto file = folder.getChildFile ("two.mid");
    {
        juce::FileOutputStream out (file);
        midi.writeTo (out, 1);
    }

    // A time before the song's start is moved to 0, as the layout shows. The new tracks take the
    // file's name and a number.
    panel.importFileAt (file, -2.0);
    EXPECT_EQ (layout(), "Vocals: | two 1: two@0.00 | two 2: two@0.00 | Bass:");
    ASSERT_EQ (panel.getSelectedTracks().size(), 2);
    EXPECT_EQ (panel.getSelectedTracks()[0]->getName(), "two 1");
    EXPECT_EQ (panel.getSelectedTracks()[1]->getName(), "two 2");
    // The first of the new tracks becomes the current one, in place of "Vocals".
    EXPECT_EQ (panel.getCurrentTrack()->getName(), "two 1");
}

// A MIDI file dropped on the chord lane gives its notes (drums left out) to the chord finder over whole bars from
// the bar nearest the drop; files it cannot read from say why.
TEST_F (TimelineDropsTest, AMidiFileOnTheChordLaneGivesItsNotesToTheChordFinder)
{
    // The lane has to be shown before its top is asked for; the assertion below confirms that y
    // really falls inside it.
    panel.setShowChordTrack (true);
    const auto y = panel.getGeometry().getChordLaneTop() + 5;
    ASSERT_TRUE (panel.isInChordLane (y));

    struct Call
    {
        int notes = 0;
        double start = -1.0, end = -1.0, grain = 0.0;
    };

    // Stands in for the chord finder: it records what the panel hands over and returns the number
    // of chords it claims to have placed, so the test decides between success and "No chords
    // found".
    std::vector<Call> calls;
    int placedAnswer = 3;
    panel.placeDetectedChords = [&] (const juce::Array<zell::ChordSourceNote>& notes, double start, double end,
                                     bool toRiffmill, double grain)
    {
        EXPECT_FALSE (toRiffmill);
        calls.push_back ({notes.size(), start, end, grain});
        return placedAnswer;
    };

    // The stream is closed when the lambda returns, so the caller gets a finished file.
    const auto write = [this] (const juce::String& name, std::function<void (juce::MidiFile&)> fill)
    {
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (480);
        fill (midi);
        const auto file = folder.getChildFile (name);
        juce::FileOutputStream out (file);
        midi.writeTo (out, 1);
        return file;
    };

    // Notes over 9 beats (drums on channel 10 do not count), dropped 1.5 bars in: read over 3 bars from bar 3.
    const auto chords = write ("chords.mid", [] (juce::MidiFile& midi)
    {
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)90), 0);
        track.addEvent (juce::MidiMessage::noteOff (1, 60), 9 * 480);
        // Lasts longer than the melodic note on purpose: if it counted, there would be two notes
        // and the range would grow from 3 bars to 5, ending at beat 28 instead of 20.
        track.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8)90), 0);
        track.addEvent (juce::MidiMessage::noteOff (10, 36), 20 * 480);
        midi.addTrack (track);
    });
    const auto noNotes = write ("empty.mid", [] (juce::MidiFile& midi) { midi.addTrack ({}); });
    // Timed in SMPTE frames instead of ticks per beat, so its notes could not be placed on beats.
    auto smpte = noNotes.getSiblingFile ("smpte.mid");
    {
        juce::MidiFile midi;
        midi.setSmpteTimeFormat (25, 40);
        midi.addTrack ({});
        juce::FileOutputStream out (smpte);
        midi.writeTo (out, 1);
    }

    // Beat 6 is halfway between the bar starts at 4 and 8, and the later one is taken. The 9 beats
    // of notes round up to 3 bars of 4, so the range is 8 to 20, in beats.
    const auto x = panel.getGeometry().timeToX (edit.tempoSequence.toTime (6.0));
    panel.filesDropped ({chords.getFullPathName()}, x, y);
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].notes, 1);
    EXPECT_NEAR (calls[0].start, 8.0, 1e-9);
    EXPECT_NEAR (calls[0].end, 20.0, 1e-9);
    EXPECT_NEAR (calls[0].grain, 2.0, 1e-9);
    EXPECT_EQ (edit.getAudioTracks().size(), 0) << "no notes are imported from the chord lane";

    // From here on the finder reports no chords, which is what brings up the first toast. The
    // other two files are refused for what they hold.
    placedAnswer = 0;
    panel.filesDropped ({chords.getFullPathName()}, x, y);
    panel.filesDropped ({noNotes.getFullPathName()}, x, y);
    panel.filesDropped ({smpte.getFullPathName()}, x, y);

    juce::StringArray toasts;

    for (auto* toast : zell::Toast::liveToasts())
        toasts.add (toast->getText());

    // Three lines for the last three drops; the first drop, which placed chords, adds none.
    EXPECT_EQ (toasts.joinIntoString ("\n"), "No chords found in chords.mid.\nempty.mid has no notes to read chords "
                                             "from.\nsmpte.mid uses SMPTE time - export it with beats (PPQ).");
}

// A chord-marker file imports no notes: it is placed from the bar start nearest the drop (two beats into bar 5:
// bar 6; one beat in: bar 5), its chords after its two bars of count-in.
TEST_F (TimelineDropsTest, AChordMarkerFilePutsItsChordsFromTheNearestBar)
{
    juce::String output;
    // Writes eight one-beat drum notes as the count-in, two bars long, then three markers with a
    // four-beat note each. mido counts channels from 0, so its channel 9 is MIDI channel 10. The
    // script must exit with 0; its output is shown if it does not.
    ASSERT_EQ (engine::test::runPython (R"(
import sys, mido
f = mido.MidiFile(type=0, ticks_per_beat=480)
t = mido.MidiTrack(); f.tracks.append(t)
t.append(mido.MetaMessage('marker', text='Count-In'))
for i in range(8):
    t.append(mido.Message('note_on', channel=9, note=37, velocity=90))
    t.append(mido.Message('note_off', channel=9, note=37, velocity=0, time=480))
for name in ('C', 'F', 'G7'):
    t.append(mido.MetaMessage('marker', text=name))
    t.append(mido.Message('note_on', channel=0, note=60, velocity=90))
    t.append(mido.Message('note_off', channel=0, note=60, velocity=0, time=4 * 480))
f.save(sys.argv[1])
)",
                                        {folder.getChildFile ("song-ChordMarkers.mid").getFullPathName()}, output),
               0)
        << output;

    struct Case
    {
        // Beats count from 0, so bar 5 starts at 16 and bar 6 at 20; the 8 added to these below
        // are the two bars of count-in.
        double beatsIntoBar5, firstChordBeat;
    };

    for (const auto& c : {Case{2.0, 20.0 + 8.0}, Case{1.0, 16.0 + 8.0}})
    {
        SCOPED_TRACE (c.beatsIntoBar5);
        zell::MidiImportRequest request;
        // Beat 18 is halfway and goes to the bar at 20, so the first chord is at 28; beat 17 is
        // nearer to 16, which gives 24.
        request.timeSeconds = edit.tempoSequence.toTime (16.0 + c.beatsIntoBar5);
        const auto made =
            zell::importMidiFile (edit, folder.getChildFile ("song-ChordMarkers.mid"), request);
        EXPECT_TRUE (made.newTracks.isEmpty());
        ASSERT_TRUE (made.chords.isArray());
        // The file has four markers, but "Count-In" is not a chord. The size is checked before the
        // entries are indexed.
        ASSERT_EQ (made.chords.size(), 3);
        EXPECT_NEAR ((double)made.chords[0]["beat"], c.firstChordBeat, 1e-9);
        EXPECT_EQ (made.chords[2]["name"].toString(), "G7");
    }
}

#ifdef ZELLBOX_IMPORT_PATH
// The command-line import puts a MIDI file in at a time with its tempo from there on, names the tracks it made and
// refuses a file that brings nothing.
TEST_F (TimelineDropsTest, TheCommandLineImportReportsItsTracksAndRefusesNothing)
{
    const auto in = folder.getChildFile ("in.zellbox");
    ASSERT_TRUE (in.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EDIT appVersion=\"0.1.0\"/>\n"));
    // The "Out" directory does not exist yet, so the program has to create it.
    const auto song = folder.getChildFile ("song.mid"), out = folder.getChildFile ("Out/out.zellbox");
    juce::String output;
    // The file starts at 120 BPM and changes to 96 at its beat 16; its two named tracks use mido
    // channels 0 and 9, that is MIDI channels 1 and 10.
    ASSERT_EQ (engine::test::runPython (R"(
import sys, mido
f = mido.MidiFile(type=1, ticks_per_beat=480)
c = mido.MidiTrack(); c.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(120)))
c.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(96), time=16 * 480)); f.tracks.append(c)
for name, channel in (('Piano', 0), ('Drums', 9)):
    t = mido.MidiTrack(); t.append(mido.MetaMessage('track_name', name=name))
    for i in range(24):
        t.append(mido.Message('note_on', channel=channel, note=60, velocity=90))
        t.append(mido.Message('note_off', channel=channel, note=60, velocity=0, time=480))
    f.tracks.append(t)
f.save(sys.argv[1])
)",
                                        {song.getFullPathName()}, output),
               0)
        << output;

    // The arguments are the song, the file to import, the time in seconds and the result's path.
    // At 120 BPM 8 s are 16 beats, so the file comes in at bar 5.
    ASSERT_EQ (engine::test::runProgram ({ZELLBOX_IMPORT_PATH, in.getFullPathName(), song.getFullPathName(), "8",
                                          out.getFullPathName()},
                                         output),
               0)
        << output;
    // One line for each new track: its name, its instrument and its MIDI channel.
    EXPECT_EQ (output.trim(), "Piano | soundFont | 1\nDrums | soundFont | 10");

    // Reads the tempo points from the written XML with Python, independently of the engine that
    // saved them. The change at the file's beat 16 is shifted by the 16 beats before the import,
    // to 32.
    ASSERT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
edit = ET.parse(sys.argv[1]).getroot()
print(' '.join('%s:%s' % (t.get('startBeat'), t.get('bpm')) for t in edit.iter('TEMPO')))
)",
                                        {out.getFullPathName()}, output),
               0)
        << output;
    EXPECT_EQ (output.trim(), "0.0:120.0 32.0:96.0") << "bars 1-4 keep their tempo, the file's change lands at bar 9";

    // Named like audio but unreadable. The program must exit with 1, say that nothing came in and
    // write no result file.
    const auto text = folder.getChildFile ("notes.wav");
    text.replaceWithText ("no audio");
    EXPECT_EQ (engine::test::runProgram ({ZELLBOX_IMPORT_PATH, in.getFullPathName(), text.getFullPathName(), "0",
                                          folder.getChildFile ("none.zellbox").getFullPathName()},
                                         output),
               1);
    EXPECT_TRUE (output.contains ("nothing came in")) << output;
    EXPECT_FALSE (folder.getChildFile ("none.zellbox").exists());
}
#endif
