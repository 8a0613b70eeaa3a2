/*
 * Drives the panel's song starter and melody maker through their own windows and checks the song,
 * the labels and the undo history afterwards. The fixture puts a fresh panel in a desktop window,
 * and the tests then press buttons or call the panel's commands directly. A posted click takes
 * effect only once the message loop runs, so it is followed by a wait, while a handler called
 * directly has finished when it returns. Songs are compared as JSON text, against a snapshot taken
 * earlier or against what the engine builds from the same request. The last test goes further and
 * counts the melody's notes in the rendered MIDI with a Python script.
 */
#include "../../app/UiTestSupport.h"

#include "engine/EngineTestSupport.h"
#include "riffmill/engine/MelodyMaker.h"
#include "riffmill/engine/SongRenderer.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/model/SongJson.h"
#include "riffmill/ui/MelodyMakerWindow.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/SectionRow.h"
#include "riffmill/ui/SongStarterPanel.h"

#include "../../platform/X11TestDisplay.h"
#undef KeyPress // Xlib's, which hides the framework's
#include "../model/ModelTestHost.h"

namespace
{
riffmill::Chord chordOf (const juce::String& note, const juce::String& quality)
{
    riffmill::Chord chord;
    chord.note = note;
    chord.quality = quality;
    return chord;
}

/** A panel over a data folder of its own, in a window on the display (the starter and the melody maker open
    windows of their own). */
class SongToolsTest : public ::testing::Test
{
protected:
    // The display check and the X error handler come before the panel and its window, because
    // adding the window to the desktop already talks to the X server.
    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
        x11test::ignoreXErrorsLikeTheApplication();
        panel = std::make_unique<RiffmillNativePanel>();
        // The window copies the panel's size, so the panel must have sized itself in its
        // constructor.
        hostWindow.setSize (panel->getWidth(), panel->getHeight());
        hostWindow.addAndMakeVisible (*panel);
        hostWindow.addToDesktop (0);
        hostWindow.setVisible (true);
    }

    void TearDown() override
    {
        // A dialog drops out of the modal list once it is ended, so counting down keeps the
        // remaining indices valid: with two open, 1 is ended first and 0 still names the other.
        for (int i = juce::ModalComponentManager::getInstance()->getNumModalComponents(); --i >= 0;)
            if (auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (i))
                modal->exitModalState (0);

        // Ended dialogs deliver their callbacks through the message loop. They have to run while
        // the panel still exists, so this comes before the reset.
        pump();
        panel.reset();
    }

    // Dispatches messages for up to 300 turns of 10 ms, about three seconds, and stops as soon as
    // the condition holds. The condition is asked before each turn and once more for the result,
    // so it must be free of side effects.
    template <typename Done>
    static bool runUntil (Done done)
    {
        for (int i = 0; i < 300 && !done(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        return done();
    }

    // Runs the loop for about 25 ms, for places where there is no condition to wait for.
    static void pump()
    {
        for (int i = 0; i < 5; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    juce::String songJson() { return juce::JSON::toString (riffmill::songToVar (panel->currentSong())); }

    // Finds the first alert among the modal components, or null when nothing is being asked. The
    // cast passes over other modal windows, such as the starter's dialog.
    static juce::AlertWindow* question()
    {
        auto& modal = *juce::ModalComponentManager::getInstance();

        for (int i = 0; i < modal.getNumModalComponents(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (i)))
                return alert;

        return nullptr;
    }

    // Looks at direct children only and posts the click, so the caller has to run messages before
    // the answer counts. A text that matches no button does nothing, which shows up as a wait that
    // times out.
    static void click (juce::Component& dialog, const juce::String& text)
    {
        for (auto* child : dialog.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child);
                button != nullptr && button->getButtonText() == text)
                button->triggerClick();
    }

    /** The starter's request for a 12-bar blues in the song's key. */
    static riffmill::StarterSpec bluesSpec()
    {
        // The remaining fields keep their defaults, so two calls give equal requests: one can be
        // applied and the other used for the expected song.
        riffmill::StarterSpec spec;
        spec.form = "blues";
        spec.key = "E";
        return spec;
    }

    /** What the panel's song must be after building from the request. */
    static juce::String builtJson (const riffmill::StarterSpec& spec)
    {
        // Builds the song a second time, independently of the panel, so the comparison also relies
        // on one request giving the same song every time.
        auto song = riffmill::buildStarterSong (spec);
        song.player = 1;
        return juce::JSON::toString (riffmill::songToVar (song));
    }

    /** A song of two sections with their own chords. */
    void showTwoSections()
    {
        riffmill::Song song;
        song.player = 1;
        riffmill::Section verse, chorus;
        verse.id = "Verse";
        chorus.id = "Chorus";

        // Only the A is minor, which makes the Verse C, G, Am, F. The Chorus below has eight
        // chords, so the two sections differ in length as well as in harmony.
        for (const auto* root : {"C", "G", "A", "F"})
            verse.chords.add (chordOf (root, juce::String (root) == "A" ? "min" : "maj"));

        for (const auto* root : {"F", "G", "C", "C", "F", "G", "C", "G"})
            chorus.chords.add (chordOf (root, "maj"));

        song.sections.add (verse, chorus);
        // The song goes straight into the state, so the rows must be rebuilt from it. The history
        // is cleared last, so that the first undo step belongs to the test.
        panel->getState().song = song;
        panel->rebuildFromSong();
        panel->clearUndoHistory();
    }

    // Members are destroyed in reverse order: the panel and its window go before JUCE shuts down,
    // and the host outlives them all. Moving the panel or window above the initialiser would leave
    // components alive without JUCE.
    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component hostWindow;
    std::unique_ptr<RiffmillNativePanel> panel;
};
} // namespace

TEST_F (SongToolsTest, TheStarterButtonOpensOneDialogWhoseBuildReplacesTheSongAsOneUndoStep)
{
    ASSERT_TRUE (panel->getStarterButton().isVisible()) << "an untouched scratch sketch offers the starter";
    const auto before = songJson();

    panel->getStarterButton().triggerClick();
    // The click is only posted, so the dialog cannot be expected before messages have run.
    ASSERT_TRUE (runUntil ([this] { return panel->getStarterDialog() != nullptr; }));
    auto* dialog = dynamic_cast<juce::DialogWindow*> (panel->getStarterDialog());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Song starter");
    EXPECT_TRUE (dialog->isCurrentlyModal());
    auto* starter = dynamic_cast<zell::SongStarterPanel*> (dialog->getContentComponent());
    ASSERT_NE (starter, nullptr);
    EXPECT_EQ (starter->getKeyBox().getText(), "C");
    EXPECT_EQ (starter->getBounds(), juce::Rectangle<int> (0, 0, 640, 560)) << "the starter fills the dialog";

    // One at a time: the second opening brings the same one forward.
    panel->cmdSongStarter();
    EXPECT_EQ (panel->getStarterDialog(), dialog);

    starter->getFormButton (3).triggerClick();
    pump();
    // The request is read after the pump, when the form click has landed, and before Build, after
    // which the dialog and the starter inside it are deleted.
    const auto spec = starter->buildSpec();
    // A SafePointer turns null when its component is deleted, so the deletion can be awaited
    // without touching the dead dialog.
    const juce::Component::SafePointer<juce::Component> gone (dialog);
    starter->getBuildButton().onClick();
    EXPECT_EQ (panel->getStarterDialog(), nullptr) << "the pointer is cleared at once";
    ASSERT_TRUE (runUntil ([&gone] { return gone == nullptr; })) << "the dialog is deleted after the click";

    EXPECT_EQ (question(), nullptr) << "an untouched scratch sketch is not asked about";
    EXPECT_EQ (songJson(), builtJson (spec));
    EXPECT_TRUE (panel->getState().keyChosen);
    EXPECT_EQ (panel->getSectionRows().size(), panel->getState().song.sections.size());
    EXPECT_EQ (panel->getStatusLabel().getText(),
               "Song starter: " + juce::String (panel->getState().song.sections.size()) +
                   " sections ready - press Play. Undo brings back the song that was here.");
    EXPECT_FALSE (panel->getStarterButton().isVisible()) << "the sketch holds work now";

    // The snapshot dates from before the dialog opened, so a single undo reaching it shows that
    // the build made one step and that choosing a form made none.
    panel->undo();
    EXPECT_EQ (songJson(), before);

    // Cancel and Escape close it and change nothing.
    panel->cmdSongStarter();
    ASSERT_NE (panel->getStarterDialog(), nullptr);
    const juce::Component::SafePointer<juce::Component> cancelled (panel->getStarterDialog());
    dynamic_cast<zell::SongStarterPanel*> (
        dynamic_cast<juce::DialogWindow*> (panel->getStarterDialog())->getContentComponent())
        ->getCancelButton()
        .onClick();
    ASSERT_TRUE (runUntil ([&cancelled] { return cancelled == nullptr; }));
    EXPECT_EQ (songJson(), before);
}

TEST_F (SongToolsTest, BuildingOverANamedSketchLeavesItsFileAsItWasAndUndoBringsTheSongBack)
{
    // A named and saved sketch is the case in which no question is asked: the old song stays in
    // its file, so building loses nothing.
    panel->getState().sketchName = "Blue Monday";
    panel->getState().song.bpm = 93;
    panel->saveSketch();
    const auto file = riffmill::sketchFileFor ("Blue Monday");
    juce::MemoryBlock stored;
    ASSERT_TRUE (file.loadFileAsData (stored));
    const auto before = songJson();

    panel->applyStarterSong (bluesSpec());
    EXPECT_EQ (question(), nullptr);

    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_TRUE (after == stored) << "the named sketch's file is byte for byte as it was";
    EXPECT_TRUE (panel->getState().sketchName.isEmpty()) << "the new song is the unnamed sketch";
    EXPECT_EQ (panel->getTitleLabel().getText(), "Riffmill  -  (unsaved sketch)");
    EXPECT_EQ (songJson(), builtJson (bluesSpec()));
    EXPECT_TRUE (panel->getStatusLabel().getText().endsWith (
        " sections ready - press Play. Blue Monday is still in your sketches, as it was."))
        << panel->getStatusLabel().getText();

    ASSERT_TRUE (panel->getSongState().history.canUndo()) << "the step survives the fresh sketch";
    panel->undo();
    EXPECT_EQ (songJson(), before);
    // The name is not part of the undo step. The old song comes back as an unnamed sketch.
    EXPECT_TRUE (panel->getState().sketchName.isEmpty());
}

TEST_F (SongToolsTest, BuildingOverATouchedScratchSketchAsksFirst)
{
    // Shifting the key is what makes the scratch sketch count as touched. The snapshot is taken
    // after it, so undoing the build must return to the shifted song, not to the fresh one.
    panel->shiftKeyBox (2);
    const auto before = songJson();

    panel->applyStarterSong (bluesSpec());
    auto* asked = question();
    ASSERT_NE (asked, nullptr);
    EXPECT_EQ (asked->getName(), "Unsaved sketch");
    EXPECT_EQ (songJson(), before) << "nothing changes before the answer";

    click (*asked, "Discard");
    // Discard is awaited through the change in the song. Cancel further down changes nothing, so
    // there the wait is for the question to disappear.
    ASSERT_TRUE (runUntil ([this, &before] { return songJson() != before; }));
    EXPECT_EQ (songJson(), builtJson (bluesSpec()));

    panel->undo();
    EXPECT_EQ (songJson(), before);

    // Cancel keeps the song.
    panel->applyStarterSong (bluesSpec());
    ASSERT_NE (question(), nullptr);
    click (*question(), "Cancel");
    ASSERT_TRUE (runUntil ([] { return question() == nullptr; }));
    EXPECT_EQ (songJson(), before);
}

//==============================================================================
TEST_F (SongToolsTest, TheMelodyMakerWritesTakesThatComeBackExactly)
{
    // The history starts empty here, so the first undo below can only take back the whole-song
    // write.
    showTwoSections();
    panel->openMelodyMaker();
    auto* window = panel->getMelodyMakerWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Melody Maker");
    EXPECT_EQ (window->getWidth(), 540);
    auto& maker = window->getPanel();
    EXPECT_EQ (maker.getWriteForBox().getText(), "Whole song");
    EXPECT_EQ (maker.getTakeLabel().getText(), "No melody written here yet");
    EXPECT_FALSE (maker.getPreviousButton().isEnabled());
    EXPECT_FALSE (maker.getClearButton().isEnabled());

    // One Undo after a whole-song write takes every melody back, and the window shows it.
    maker.getWriteButton().onClick();
    EXPECT_FALSE (panel->currentSong().sections[0].melNotes.isEmpty());
    EXPECT_FALSE (panel->currentSong().sections[1].melNotes.isEmpty());
    EXPECT_EQ (maker.getTakeLabel().getText(), "Take 1");
    panel->undo();

    for (const auto& section : panel->currentSong().sections)
        EXPECT_TRUE (section.melNotes.isEmpty()) << section.id;

    EXPECT_EQ (maker.getTakeLabel().getText(), "No melody written here yet");

    // The Verse: Write, then Try another twice, gives take 3.
    maker.getWriteForBox().setSelectedId (2, juce::sendNotificationSync);
    // Copies of the Verse's notes, with take 1 at index 0, take 2 at 1 and take 3 at 2. They show
    // later that going back or rewriting gives the same notes again.
    std::vector<juce::Array<riffmill::MelodyNote>> takes;
    maker.getAnotherButton().onClick(); // without a melody it writes take 1
    takes.push_back (panel->currentSong().sections[0].melNotes);
    maker.getAnotherButton().onClick();
    takes.push_back (panel->currentSong().sections[0].melNotes);
    maker.getAnotherButton().onClick();
    takes.push_back (panel->currentSong().sections[0].melNotes);
    EXPECT_EQ (maker.getTakeLabel().getText(), "Take 3");
    EXPECT_NE (takes[0], takes[1]);
    EXPECT_NE (takes[1], takes[2]);
    EXPECT_TRUE (panel->currentSong().sections[1].melNotes.isEmpty()) << "the Chorus is left alone";
    // The song and its sections count their takes separately: the Verse is at take 3 while the
    // song's own number is still 1.
    EXPECT_EQ (panel->currentSong().melTake, 1) << "a section's write leaves the whole-song take";

    maker.getPreviousButton().onClick();
    EXPECT_EQ (maker.getTakeLabel().getText(), "Take 2");
    EXPECT_EQ (panel->currentSong().sections[0].melNotes, takes[1]);

    // Moves from take 2 to take 3 again. Clear then removes the notes but keeps the take number,
    // which is why Write brings back take 3 and not take 1.
    maker.getAnotherButton().onClick();
    maker.getClearButton().onClick();
    EXPECT_TRUE (panel->currentSong().sections[0].melNotes.isEmpty());
    EXPECT_EQ (maker.getTakeLabel().getText(), "No melody here  -  Write melody brings back take 3");
    maker.getWriteButton().onClick();
    EXPECT_EQ (panel->currentSong().sections[0].melNotes, takes[2]);

    // How busy rewrites the section at its take; with "Whole song" every section, also those without.
    maker.getBusyBox().setSelectedId (3, juce::sendNotificationSync);
    // The box's ids start at 1 and the stored value at 0, so id 3 is stored as 2. The same 2 is
    // the middle number handed to makeMelody, whose last argument is the take, here 3.
    EXPECT_EQ (panel->currentSong().melBusy, 2);
    EXPECT_EQ (panel->currentSong().sections[0].melNotes, riffmill::makeMelody (panel->currentSong(), 0, {0, 2, 1}, 3));
    EXPECT_TRUE (panel->currentSong().sections[1].melNotes.isEmpty());

    maker.getWriteForBox().setSelectedId (1, juce::sendNotificationSync);
    maker.getBusyBox().setSelectedId (1, juce::sendNotificationSync);
    const auto song = panel->currentSong();

    // With the whole song selected, both sections are written at the song's take. The Verse
    // therefore goes from take 3 to take 1, and busy id 1 arrives as 0.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (song.sections[i].melNotes, riffmill::makeMelody (song, i, {0, 0, 1}, 1)) << i;
        EXPECT_EQ (song.sections[i].melTake, 1);
    }

    // The info box: notes and takes, chords changed since, the silent Melody lane first.
    EXPECT_EQ (maker.getInfoBox().getText(),
               "Verse:   " + juce::String (song.sections[0].melNotes.size()) +
                   " notes, take 1\nChorus:   " + juce::String (song.sections[1].melNotes.size()) + " notes, take 1\n");
    // The chord is changed directly in the Chorus's row, which the window does not hear of, so it
    // has to be synced by hand. The Verse's line must stay without the remark.
    panel->getSectionRows()[1]->section.chords.set (0, chordOf ("D", "min"));
    maker.sync();
    EXPECT_TRUE (maker.getInfoBox().getText().contains ("take 1    (the chords changed since - write it again)\n"));
    EXPECT_FALSE (maker.getInfoBox().getText().upToFirstOccurrenceOf ("\n", false, false).contains ("changed"));

    for (const bool off : {false, true})
    {
        // A reference into the song, while kept is a copy. The melody is silenced once by muting
        // lane 4 and once by the pattern "off", and both are restored after each pass so that only
        // one cause is tested at a time.
        auto& lanePattern = panel->getState().song.songLanePatterns.melody;
        const auto kept = lanePattern;

        if (off)
            lanePattern = "off";
        else
            panel->setLaneMuted (4, true);

        maker.sync();
        EXPECT_TRUE (maker.getInfoBox().getText().startsWith (
            "NOTE: the Melody lane is muted or set to Off - turn it on to hear the melody.\n\nVerse:"))
            << (off ? "off" : "muted");
        lanePattern = kept;
        panel->setLaneMuted (4, false);
    }

    // Undo shows in the window.
    panel->undo();
    // The chord, lane and mute changes above made no undo steps, so one undo reaches the
    // whole-song rewrite: the Verse returns to take 3 at busy 2 and the Chorus to no melody.
    EXPECT_EQ (panel->currentSong().sections[0].melNotes, riffmill::makeMelody (panel->currentSong(), 0, {0, 2, 1}, 3));
    EXPECT_TRUE (panel->currentSong().sections[1].melNotes.isEmpty());
    EXPECT_TRUE (maker.getInfoBox().getText().contains ("Chorus:   no melody\n")) << maker.getInfoBox().getText();
    EXPECT_EQ (maker.getBusyBox().getSelectedId(), panel->currentSong().melBusy + 1);

    // Closing deletes the window; the next command makes a new one.
    window->closeButtonPressed();
    // The window is deleted on closing, so neither window nor maker may be used from here on.
    ASSERT_TRUE (runUntil ([this] { return panel->getMelodyMakerWindow() == nullptr; }));
}

TEST_F (SongToolsTest, WithoutSectionsTheMelodyMakerWritesNothing)
{
    panel->getState().song.sections.clear();
    panel->rebuildFromSong();
    panel->clearUndoHistory();
    panel->openMelodyMaker();
    auto& maker = panel->getMelodyMakerWindow()->getPanel();
    EXPECT_EQ (maker.getInfoBox().getText(), "Add a section with some chords first.");

    // With the history cleared beforehand, an undo step found at the end could only come from the
    // two buttons.
    const auto before = songJson();
    maker.getWriteButton().onClick();
    maker.getAnotherButton().onClick();
    EXPECT_EQ (songJson(), before);
    EXPECT_FALSE (panel->getSongState().history.canUndo());
}

TEST_F (SongToolsTest, TheBandPlaysTheWrittenMelodyOnItsChannel)
{
    showTwoSections();
    panel->writeMelody (-1, 2);
    const auto song = panel->currentSong();
    const auto bed = riffmill::renderSong (song);
    // The loop below uses one index for marks and sections, so there must be a mark for each of
    // the two sections.
    ASSERT_EQ (bed.sectionMarks.size(), 2);

    const auto file = juce::File::createTempFile (".mid");
    ASSERT_TRUE (file.replaceWithData (bed.midiData.getData(), bed.midiData.getSize()));

    // Each section's note-ons on channel 5 (one-based), as mido counts them.
    const char* const countMelody = R"(
import sys, mido
midi = mido.MidiFile(sys.argv[1])
starts = []
for track in midi.tracks:
    tick = 0
    for message in track:
        tick += message.time
        if message.type == 'note_on' and message.velocity > 0 and message.channel == 4:
            starts.append(tick)
counts = []
for span in sys.argv[2:]:
    begin, end = (float(x) * midi.ticks_per_beat for x in span.split(':'))
    counts.append(str(sum(1 for t in starts if begin <= t < end)))
print(' '.join(counts))
)";
    juce::StringArray spans;

    for (int i = 0; i < bed.sectionMarks.size(); ++i)
    {
        // A section ends where the next begins. The last has no next mark, so its length is added
        // to its start: 8 bars of 4 beats from beat 16 would end at 48.
        const auto end = i + 1 < bed.sectionMarks.size()
                             ? bed.sectionMarks[i + 1].startBeat
                             : bed.sectionMarks[i].startBeat + song.sections[i].lengthInBars() * song.beatsPerBar;
        // Spans are written in beats as "begin:end", and the script turns them into ticks. It
        // leaves the end out, so a note exactly on a boundary counts for the later section only.
        spans.add (juce::String (bed.sectionMarks[i].startBeat) + ":" + juce::String (end));
    }

    // The script takes its first argument as the MIDI file and the rest as spans, so the path has
    // to go in front.
    spans.insert (0, file.getFullPathName());
    juce::String output;
    ASSERT_EQ (engine::test::runPython (countMelody, spans, output), 0) << output;
    file.deleteFile();
    // The script prints one count per span, separated by spaces. Equality means that each written
    // note starts exactly once, within its own section.
    EXPECT_EQ (output.trim(),
               juce::String (song.sections[0].melNotes.size()) + " " + juce::String (song.sections[1].melNotes.size()));
}
