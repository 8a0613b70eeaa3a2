/*
 * Drives the drum pattern editor through its whole use: opening, starting from a groove, saving,
 * deleting, importing MIDI, recording pads and closing. Each test starts from a seeded library
 * file and a new panel, opens the editor through that panel, then acts on its grids and buttons.
 * Results are read back from the grids, the status label, the panel's song and library state, and
 * the file on disk. Imports from a drop and closing are finished by the message loop, so those
 * tests must run it before they look. The recording test replaces the clock and the playback hooks
 * to get exact times and a log of calls.
 */
#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/ui/DrumPatternEditorWindow.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/SectionRow.h"

#include "app/ChildProcessSupport.h"
#include "app/Toast.h"

#include "../model/ModelTestHost.h"
#include "../patterns/DrumTestFiles.h"
#include "../patterns/EngineLibraries.h"
#include "PatternEditorTestSupport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <grp.h>
#include <thread>
#include <unistd.h>

// The drum pattern editor in its window, driven through the Riffmill panel that owns it and fills its hooks.

namespace
{
using Steps = std::vector<int>;
using drumtest::writeDrums;

// Gives each test a data folder with a known drum library and a panel over it. The seeded names
// are chosen for their clashes: "My beat" and "My beat 2" make "My beat 3" the next free name,
// "Dup" occurs twice, and "groove" collides with an imported groove.mid.
class DrumEditorTest : public ::testing::Test
{
protected:
    DrumEditorTest()
    {
        // Written before the panel is built, so the library is in place whenever the panel reads
        // it.
        seed (R"([{"name": "My beat", "kick": [0, 8], "perc": {"63": [4]}}, {"name": "My beat 2"},
                  {"name": "Dup", "kick": [0]}, {"name": "Dup", "kick": [4]}, {"name": "groove"}])");
        panel = std::make_unique<RiffmillNativePanel>();
    }

    ~DrumEditorTest() override
    {
        // The panel and any remaining toasts go first, while the host and JUCE, which are members,
        // are still alive.
        panel.reset();
        zell::Toast::deleteAllLiveToasts();
        librarytest::clearEngineLibraries();
    }

    // A void function of its own because ASSERT_TRUE returns from the function it is in, which a
    // constructor does not allow.
    void seed (const char* text) { ASSERT_TRUE (library().replaceWithText (text)); }
    juce::File library() const { return host.dataFolder().getChildFile ("drum_patterns.json"); }

    // Runs the message loop for a short while, so that posted work such as an import or a close
    // gets its turn.
    static void settle (int ms = 50) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    // Opens the editor, or resets it if it is already open. The reference belongs to the window
    // and must not be used once that has closed.
    DrumPatternEditorPanel& open()
    {
        panel->openDrumPatternEditor();
        return panel->getDrumEditorWindow()->getPanel();
    }

    /** Chooses the Start from item that names a groove or pattern. */
    static void startFrom (DrumPatternEditorPanel& editor, const juce::String& name)
    {
        // Takes the first entry of that name, so "Dup" would mean the earlier of the two, and an
        // empty name picks the blank entry.
        for (const auto& [id, entry] : editor.getStartFromNames())
            if (entry == name)
            {
                // Sent synchronously, so the groove is in the grids by the time this returns.
                editor.getStartFrom().setSelectedId (id, juce::sendNotificationSync);
                return;
            }

        // Marks the test as failed without stopping it, so a misspelt name can't pass unnoticed.
        ADD_FAILURE() << "no " << name;
    }

    /** The names of the user's drum patterns in the library file, as written. */
    juce::StringArray libraryNames() const
    {
        juce::StringArray names;

        // Reads the file rather than the panel's state, so a save that never reached the disk
        // shows up. A file that does not parse to a list gives no names.
        const auto parsed = juce::JSON::parse (library());

        if (const auto* list = parsed.getArray())
            for (const auto& element : *list)
                names.add (element["name"].toString());

        return names;
    }

    // Members are destroyed in reverse order: the panel before JUCE, and JUCE before the host with
    // its data folder.
    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<RiffmillNativePanel> panel;
};

} // namespace

TEST_F (DrumEditorTest, OpeningTwiceKeepsOneWindowOnABlankPatternInTheSongsMeter)
{
    auto& editor = open();
    auto* window = panel->getDrumEditorWindow();
    EXPECT_EQ (window->getName(), "Drum Pattern");
    EXPECT_EQ (window->getWidth(), 720);
    EXPECT_EQ (window->getHeight(), 680);
    EXPECT_EQ (editor.getNameField().getText(), "My beat 3");
    EXPECT_FALSE (editor.getRecordButton().isEnabled()) << "no pad capture to record from";

    // Leaves a hit and a changed name behind, to show that opening again resets the editor instead
    // of keeping the old draft.
    editor.getMainGrid().cells[0][0] = 1;
    editor.getNameField().setText ("Scratch");
    // Changed in the state directly, without the meter box, so the editor can pick it up only by
    // being opened again.
    panel->getState().song.beatsPerBar = 3;
    panel->openDrumPatternEditor();
    EXPECT_EQ (panel->getDrumEditorWindow(), window);
    EXPECT_TRUE (editor.getMainGrid().stepsOfRow (0).empty());
    EXPECT_EQ (editor.getNameField().getText(), "My beat 3");
    // Four steps to a quarter note: 3 beats give 12 steps, and the 6 quarters of a 12/8 bar below
    // give 24.
    EXPECT_EQ (editor.getMainGrid().steps, 12);

    // A new song meter reaches the open editor at once.
    panel->getMeterBox().setSelectedId (5, juce::sendNotificationSync); // 12/8
    EXPECT_EQ (editor.getMainGrid().steps, 24);
    EXPECT_EQ (editor.getPercussionGrid().steps, 24);
    EXPECT_TRUE (editor.isCompound());
}

TEST_F (DrumEditorTest, StartFromOffersThePresetsOfTheMeterThenTheUsersPatterns)
{
    struct Case
    {
        int beats;
        bool compound;
        juce::StringArray presets;
    };

    const Case cases[] = {
        {4,
         false,
         {"backbeat", "rock", "swing", "halfTime", "trainBeat", "funk", "boomBap", "surf", "bossa", "oneDrop",
          "fourOnFloor", "backbeatRide", "rockRide", "swingRide", "halfTimeRide", "discoOpenHat", "countryWaltz",
          "jazzWaltz", "polka"}},
        {3, false, {"waltz", "waltzSimple", "waltzRide"}},
        {2, false, {"march", "marchSimple", "marchDrive", "marchRide"}},
        {3, true, {"sixEight", "sixEightSoft", "sixEightRide"}},
        {6, true, {"twelveEight", "twelveEightSoft", "twelveEightRide"}},
    };

    auto& editor = open();

    for (const auto& c : cases)
    {
        // Names the case as a number on failure: 31 is three beats compound, or 6/8, and 30 is
        // 3/4.
        SCOPED_TRACE (c.beats * 10 + c.compound);
        editor.setMeter (c.beats, c.compound);
        juce::StringArray offered;

        for (const auto& [id, name] : editor.getStartFromNames())
            offered.add (name);

        // The list opens with an empty name, the entry for a blank pattern.
        auto expected = juce::StringArray ("");
        expected.addArray (c.presets);
        // The user's patterns are offered in every meter tested, in file order, with both entries
        // called "Dup".
        expected.addArray ({"My beat", "My beat 2", "Dup", "Dup", "groove"});
        EXPECT_EQ (offered, expected);
        // Id 1 is the blank entry, so a meter change leaves no groove of the earlier meter
        // selected.
        EXPECT_EQ (editor.getStartFrom().getSelectedId(), 1);
    }

    // The box shows a readable label, while getStartFromNames gives the raw name "twelveEight".
    // Index 1 is the first preset after the blank entry, and 12/8 is the last meter set above.
    EXPECT_EQ (editor.getStartFrom().getItemText (1), "Twelve Eight");
}

TEST_F (DrumEditorTest, StartFromLoadsPresetsAndUserPatterns)
{
    auto& editor = open();
    editor.setMeter (6, true);
    // A reference, so it shows the grid as it is after each later load.
    const auto& grid = editor.getMainGrid();
    const auto lastStep = [&]
    {
        // Stays -1 when the four rows are empty, which would fail the check for step 12 below.
        int last = -1;

        for (int row = 0; row < 4; ++row)
            for (const auto s : grid.stepsOfRow (row))
                last = juce::jmax (last, s);

        return last;
    };

    // Both 12/8 grooves fill the whole bar: the second half from the "B" groove or from the groove itself.
    for (const auto* groove : {"twelveEight", "twelveEightSoft"})
    {
        SCOPED_TRACE (groove);
        // Cleared so that a late hit of the previous groove can't satisfy the check for this one.
        editor.getMainGrid().clear();
        startFrom (editor, groove);
        // The bar has 24 steps, so step 12 opens its second half.
        EXPECT_GE (lastStep(), 12);
        EXPECT_EQ (editor.getNameField().getText(), "My beat 3") << "a preset leaves the name alone";
    }

    editor.setMeter (4, false);
    startFrom (editor, "My beat");
    EXPECT_EQ (grid.stepsOfRow (0), Steps ({0, 8}));
    EXPECT_EQ (editor.percussionSteps(), (std::map<int, Steps>{{63, {4}}}));
    // Unlike a preset, a user pattern brings its name along, so that saving again replaces it.
    EXPECT_EQ (editor.getNameField().getText(), "My beat");

    // The blank entry empties the percussion grid as well as the main one.
    startFrom (editor, "");
    EXPECT_TRUE (grid.stepsOfRow (0).empty());
    EXPECT_TRUE (editor.percussionSteps().empty());
}

TEST_F (DrumEditorTest, SavingRefusesReservedNamesAndReplacesTheFirstOfTwo)
{
    auto& editor = open();
    const auto status = [&] { return editor.getStatusLabel().getText(); };

    // "backbeat" is a preset and "off" is a reserved word; a user pattern under either name could
    // not be told apart from it.
    for (const auto* reserved : {"backbeat", "off"})
    {
        editor.getNameField().setText (reserved);
        editor.savePattern();
        EXPECT_EQ (status(), "That name is reserved - pick another.");
    }

    editor.getNameField().setText ("  ");
    editor.savePattern();
    EXPECT_EQ (status(), "Enter a name.");
    // Compares the file after the three refused saves: nothing was added or reordered.
    EXPECT_EQ (libraryNames(), juce::StringArray ({"My beat", "My beat 2", "Dup", "Dup", "groove"})) << "unwritten";

    editor.getMainGrid().cells[0][8] = 1;
    editor.getPercussionGrid().cells[0][2] = 2; // the conga's second sound
    // The capital letter makes this a different name from the preset "backbeat", so the save goes
    // through.
    editor.getNameField().setText ("Backbeat");
    editor.savePattern();
    EXPECT_EQ (status(), "Saved \"Backbeat\".");
    EXPECT_EQ (libraryNames(), juce::StringArray ({"My beat", "My beat 2", "Dup", "Dup", "groove", "Backbeat"}));
    // Saving also makes the pattern the song's drum groove.
    EXPECT_EQ (panel->getState().song.songLanePatterns.drums, "Backbeat");
    const auto& box = *panel->getLanePatternBoxes()[5];
    // Lane 5 is the drums. Ids in the box start at 1 and the list of pattern ids at 0, hence the
    // minus one.
    EXPECT_EQ (panel->getLanePatternIds (5)[box.getSelectedId() - 1], "Backbeat");
    EXPECT_EQ (panel->getLibraryState().user.drums.getLast().perc, (std::map<int, riffmill::StepList>{{62, {2}}}));
    // After a save the Start from box is back on its blank entry, though the grids keep their
    // hits, as the next save shows.
    EXPECT_EQ (editor.getStartFrom().getSelectedId(), 1);

    editor.getNameField().setText ("Dup");
    editor.savePattern();
    const auto& drums = panel->getLibraryState().user.drums;
    // The grid still holds the kick on step 8. It replaces the first "Dup", at index 2, while the
    // second keeps its kick on step 4.
    EXPECT_EQ (drums[2].kick, (riffmill::StepList{8}));
    EXPECT_EQ (drums[3].kick, (riffmill::StepList{4}));

    // Delete removes both; the song's groove goes back to following the style.
    editor.deletePattern();
    EXPECT_EQ (status(), "Deleted \"Dup\".");
    EXPECT_EQ (libraryNames(), juce::StringArray ({"My beat", "My beat 2", "groove", "Backbeat"}));
    EXPECT_TRUE (panel->getState().song.songLanePatterns.drums.isEmpty());
    // Id 1 is the entry for following the style, which matches the empty pattern name in the song.
    EXPECT_EQ (box.getSelectedId(), 1);

    editor.getNameField().setText ("Never saved");
    editor.deletePattern();
    EXPECT_EQ (status(), "Cleared - it wasn't saved, so there was nothing to delete.");
    // Clearing puts a free name back in the field, so the next save does not go to the name just
    // given up.
    EXPECT_EQ (editor.getNameField().getText(), "My beat 3");
}

TEST_F (DrumEditorTest, ASaveThatCannotBeWrittenSaysSoAndLeavesTheFile)
{
    auto& editor = open();
    // The save and the reading of the status are handed over as functions, so the helper decides
    // when each one runs.
    EXPECT_TRUE (patterneditortest::lockedOutSaveIsTold (
        host.dataFolder(), library(),
        [&]
        {
            editor.getNameField().setText ("Locked out", false);
            editor.savePattern();
        },
        [&] { return editor.getStatusLabel().getText(); }));
}

TEST_F (DrumEditorTest, ImportsTheFirstBarUnderAFreeNameAndSaysWhatItLeftOut)
{
    auto& editor = open();
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());

    // Hits are pairs of tick and note. A sixteenth is 120 ticks, so a 4/4 bar has 1920.
    editor.importMidiFile (writeDrums (folder.getFile().getChildFile ("groove.mid"), {{0, 38}, {7800, 36}}));
    EXPECT_EQ (editor.getStatusLabel().getText(), "Imported 1 hits from groove.mid  (1 notes with no row here - toms, "
                                                  "crash... - skipped) - review and Save.");
    // The file name suggests "groove", which the library already has, so the import takes the next
    // free name rather than overwrite it on Save.
    EXPECT_EQ (editor.getNameField().getText(), "groove 2");
    // Note 38 is the first sound of row 1; note 37, imported next, is the second sound of the same
    // row.
    EXPECT_EQ (editor.getMainGrid().stepsWithState (1, 1), Steps ({0}));

    editor.setMeter (3, false);
    // Tick 1680 / 120 is step 14: inside the 16 steps read from the file, but outside the 12 steps
    // of this 3/4 grid.
    editor.importMidiFile (writeDrums (folder.getFile().getChildFile ("late.mid"), {{0, 37}, {1680, 46}}));
    EXPECT_EQ (editor.getStatusLabel().getText(), "Imported 2 hits from late.mid - review and Save.");
    EXPECT_EQ (editor.getMainGrid().stepsWithState (1, 2), Steps ({0}));
    EXPECT_TRUE (editor.getMainGrid().stepsOfRow (2).empty()) << "step 14 lies past a 3/4 bar";

    // Tick 1920 is step 16, the start of the second bar, so the first bar has no hit to import.
    editor.importMidiFile (writeDrums (folder.getFile().getChildFile ("bar2.mid"), {{1920, 36}}));
    EXPECT_EQ (editor.getStatusLabel().getText(), "Couldn't read a drum bar from that MIDI file.");
    EXPECT_EQ (editor.getMainGrid().stepsWithState (1, 2), Steps ({0})) << "the grids stay";
}

TEST_F (DrumEditorTest, DropsTakeMidiFilesOneTurnLaterAndNoneOnceTheEditorHasGone)
{
    auto& editor = open();
    // One MIDI file among those dragged is enough, and the case of its extension does not matter.
    EXPECT_FALSE (editor.isInterestedInFileDrag ({"/tmp/notes.txt"}));
    EXPECT_TRUE (editor.isInterestedInFileDrag ({"/tmp/notes.txt", "/tmp/BEAT.MID"}));

    // While a MIDI file hovers, the panel is tinted and outlined in the accent.
    const auto corner = [&] { return editor.createComponentSnapshot ({0, 0, 4, 4}).getPixelAt (0, 0); };
    // The outline runs along the edge, so the snapshot's corner pixel tells whether it is drawn.
    editor.fileDragEnter ({"/tmp/BEAT.MID"}, 10, 10);
    EXPECT_TRUE (editor.isDragOver());
    EXPECT_EQ (corner(), juce::Colour (0xff1abc9cu));
    editor.fileDragExit ({"/tmp/BEAT.MID"});
    EXPECT_FALSE (editor.isDragOver());
    EXPECT_NE (corner(), juce::Colour (0xff1abc9cu));

    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto beat = writeDrums (folder.getFile().getChildFile ("BEAT.MID"), {{0, 36}});
    // The text file ahead of it is passed over. The import itself is posted, so the grid stays
    // empty until the message loop runs.
    editor.filesDropped ({"/tmp/notes.txt", beat.getFullPathName()}, 10, 10);
    EXPECT_TRUE (editor.getMainGrid().stepsOfRow (0).empty()) << "not yet";
    settle();
    EXPECT_EQ (editor.getMainGrid().stepsOfRow (0), Steps ({0}));

    // Declared outside the block, because the hook refers to it and it is read after the editor
    // has gone.
    int loaded = 0;
    {
        auto gone = std::make_unique<DrumPatternEditorPanel>();
        // Serves as a probe: an import asks for the known names to find a free one, so a count
        // above 0 would mean that it ran.
        gone->onListNames = [&]
        {
            ++loaded;
            return juce::StringArray();
        };
        // Queues the import, and the editor is destroyed at the end of the block before the
        // message loop can deliver it.
        gone->importMidi (beat);
    }
    settle();
    EXPECT_EQ (loaded, 0) << "the import of a closed editor does not run";
}

TEST_F (DrumEditorTest, RecordingPlacesPadHitsOnTheNearestSixteenthOfTheLoop)
{
    // Guards the hits, which the pad thread adds and the editor takes on the message thread.
    juce::SpinLock lock;
    std::vector<RMRecordedHit> played;
    juce::StringArray calls;
    // Hands over the waiting hits and leaves the list empty, so a hit is not placed twice.
    panel->takeRecordedHits = [&]
    {
        const juce::SpinLock::ScopedLockType hold (lock);
        return std::exchange (played, {});
    };
    // These hooks log their calls by name, which lets the test check their order as well as their
    // presence.
    panel->onDrumPadCapture = [&] (bool on) { calls.add (on ? "capture on" : "capture off"); };
    panel->onPlayBandMidi = [&] (const juce::MemoryBlock&) { calls.add ("play"); };
    panel->onQueueBandMidi = [&] (const juce::MemoryBlock&) { calls.add ("queue"); };
    panel->onStopAllPlayback = [&]
    { calls.add (panel->getDrumEditorWindow() != nullptr ? "stop with window" : "stop without window"); };
    // At 120 a beat lasts 500 ms, so a sixteenth is 125 ms and the 16-step loop 2000 ms. The
    // expected steps below follow from this.
    panel->getState().song.bpm = 120;

    auto& editor = open();
    double now = 50000.0;
    // A clock that moves only when the test says so. The loop therefore starts at exactly 50000,
    // the base of the hit times below.
    editor.clock = [&] { return now; };

    EXPECT_TRUE (editor.getRecordButton().isEnabled());

    // Record while stopped starts the loop first.
    editor.toggleRecording();
    EXPECT_TRUE (editor.isPlaying());
    EXPECT_TRUE (editor.isRecording());
    // The order matters: hits are placed relative to the loop's start, so the loop has to run
    // before capture begins.
    EXPECT_EQ (calls, juce::StringArray ({"play", "capture on"}));
    EXPECT_EQ (editor.getRecordButton().getButtonText(), "Stop rec");

    // The MIDI thread's hits, timed from the loop's start.
    std::thread pads (
        [&]
        {
            // Covers early and late hits, one from the second time round the loop, and note 45,
            // which has no row.
            const struct
            {
                int note;
                double ms;
            } hits[]{{38, 140.0}, {36, 3000.0}, {46, 500.0}, {37, 1500.0}, {45, 250.0}, {62, 1000.0}};

            for (const auto& hit : hits)
            {
                // Taken anew for each hit, so the reader is never kept waiting for the whole
                // batch.
                const juce::SpinLock::ScopedLockType hold (lock);
                played.push_back ({hit.note, 100, 50000.0 + hit.ms});
            }
        });
    // Waits until the hits are in, so the editor can collect them in one go.
    pads.join();

    const auto& grid = editor.getMainGrid();
    // Runs the message loop until the kick appears, for up to 40 turns of 10 ms, instead of
    // relying on one fixed wait.
    for (int i = 0; i < 40 && grid.stepsOfRow (0).empty(); ++i)
        settle (10);

    // 140 ms / 125 = 1.12, which rounds to step 1.
    EXPECT_EQ (grid.stepsWithState (1, 1), Steps ({1}));
    // 3000 ms / 125 = 24, and 24 - 16 = 8: the second pass folds back onto the same bar.
    EXPECT_EQ (grid.stepsOfRow (0), Steps ({8}));
    EXPECT_EQ (grid.stepsWithState (2, 2), Steps ({4})) << "46 is the open hat";
    EXPECT_EQ (grid.stepsWithState (1, 2), Steps ({12})) << "37 is the cross-stick";
    // Note 62 at 1000 ms is 1000 / 125 = step 8 of the percussion grid.
    EXPECT_EQ (editor.percussionSteps(), (std::map<int, Steps>{{62, {8}}}));
    EXPECT_EQ (editor.getStatusLabel().getText(), "Recording - 1 note(s) with no row here were left out (toms and "
                                                  "cymbals belong to fills).");
    EXPECT_TRUE (calls.contains ("queue")) << "the placed hits reach the running loop";

    // A grid change while recording queues the loop and keeps its start.
    now += 700.0;
    // Drops the earlier entries, so the next check sees just what the grid change causes.
    calls.clear();
    editor.getMainGrid().cells[3][0] = 1;
    // Called by hand, because writing to a cell directly tells nobody.
    editor.gridChanged();
    EXPECT_EQ (calls, juce::StringArray ({"queue"}));
    // The clock now reads 50700, yet the start must stay: hits are timed from it, and moving it
    // would shift the later ones to wrong steps.
    EXPECT_EQ (editor.getLoopStart(), 50000.0);

    // Closing while recording turns capture off and stops the band before the window goes.
    calls.clear();
    // triggerClick posts the click, so nothing happens until the message loop runs.
    editor.getCloseButton().triggerClick();
    settle();
    // Stops the test here if calls are missing, since the next lines read the first two entries.
    ASSERT_GE (calls.size(), 2);
    EXPECT_EQ (calls[0], "capture off");
    EXPECT_EQ (calls[1], "stop with window");
    // The window may go a few turns after the click, so this waits for up to 20 turns of 10 ms.
    for (int i = 0; i < 20 && panel->getDrumEditorWindow() != nullptr; ++i)
        settle (10);
    EXPECT_EQ (panel->getDrumEditorWindow(), nullptr);
}

// A drum file dropped on a section row becomes a groove the Drums box offers at once; a file too large is refused
// unread with the reason.
TEST_F (DrumEditorTest, ASectionRowDropAddsTheGrooveToTheDrumsBox)
{
    ASSERT_FALSE (panel->getSectionRows().isEmpty());
    auto& row = *panel->getSectionRows()[0];
    // Collects the message of each alert in place of showing it, so the test can count the alerts
    // and read the reason.
    juce::StringArray alerts;
    panel->showInfoAlert = [&] (const juce::String&, const juce::String& message) { alerts.add (message); };

    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    ASSERT_TRUE (panel->importDrumGroove (row, writeDrums (folder.getFile().getChildFile ("Row beat.mid"), {{0, 36}})));
    // The id stored in the row has to be one the Drums box knows, or the box could not show the
    // new groove.
    EXPECT_TRUE (panel->getLanePatternIds (5).contains (row.section.lanePatterns.drums))
        << row.section.lanePatterns.drums;

    const auto big = folder.getFile().getChildFile ("big.mid");
    {
        // Lives in its own block so that the stream is flushed and closed before the import looks
        // at the file.
        juce::FileOutputStream out (big);
        // Begins like a real MIDI file, so its size of just over 5 MB is what sets it apart, not a
        // wrong header.
        out.write ("MThd", 4);
        out.writeRepeatedByte (0, 5 * 1024 * 1024);
    }
    EXPECT_FALSE (panel->importDrumGroove (row, big));
    // Exactly one alert also shows that the successful import before it raised none.
    ASSERT_EQ (alerts.size(), 1);
    EXPECT_TRUE (alerts[0].contains ("more than")) << alerts[0];
}
