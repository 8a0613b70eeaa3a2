/*
 * Checks how the main window opens, reuses, connects and closes the Riffmill window, and that
 * saving by keyboard works from there. The tests give the command through openRiffmill(), which
 * returns null unless the main window holds a Riffmill window afterwards. Closing hides the window
 * and makes the main window forget it at once, while the deletion is left to the message loop, so
 * settle() has to run before the window can be expected to be gone.
 */
#include "MainWindowRiffmillFixture.h"

#include "platform/WindowOwnership.h"

namespace
{
using MainWindowRiffmillTest = projecttest::MainWindowRiffmillFixture;
} // namespace

TEST_F (MainWindowRiffmillTest, TheRiffmillCommandMakesOneOwnedWindowAndLaterShowsIt)
{
    auto* riffmill = openRiffmill();
    ASSERT_NE (riffmill, nullptr);
    EXPECT_TRUE (riffmill->isVisible());
    ASSERT_NE (riffmill->getPeer(), nullptr);
    // The owner is compared by native handle, so the Riffmill window must have a peer first; the
    // assertion above keeps a missing one from being dereferenced.
    EXPECT_EQ (zell::platform::WindowOwnership::getOwner (riffmill->getPeer()->getNativeHandle()),
               window->getPeer()->getNativeHandle());

    // Hiding is not closing: the main window still holds the object, so the next command has to
    // return the same pointer.
    riffmill->setVisible (false);
    EXPECT_EQ (openRiffmill(), riffmill);
    EXPECT_TRUE (riffmill->isVisible());
}

// The panel skips an empty hook without a word: a band hook left empty would only show as a silent band.
TEST_F (MainWindowRiffmillTest, EveryWindowGetsTheSaveCommandsAndTheBandHooks)
{
    // The second round runs after a close, so hooks set only on the first window made would be
    // found empty there.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round == 0 ? "the first window" : "a window made after a close");
        auto* riffmill = openRiffmill();
        ASSERT_NE (riffmill, nullptr);
        const auto& panel = riffmill->getPanel();
        const std::pair<const char*, bool> hooks[] = {
            {"onClose", static_cast<bool> (riffmill->onClose)},
            {"onSaveProject", static_cast<bool> (panel.onSaveProject)},
            {"onSaveProjectAs", static_cast<bool> (panel.onSaveProjectAs)},
            {"onPlayBandMidi", static_cast<bool> (panel.onPlayBandMidi)},
            {"onStopAllPlayback", static_cast<bool> (panel.onStopAllPlayback)},
            {"isBandPlaying", static_cast<bool> (panel.isBandPlaying)},
            {"onLaneMute", static_cast<bool> (panel.onLaneMute)},
            {"onLaneLevel", static_cast<bool> (panel.onLaneLevel)},
            {"onSetBandLooping", static_cast<bool> (panel.onSetBandLooping)},
            {"onQueueBandMidi", static_cast<bool> (panel.onQueueBandMidi)},
            {"onSwapSongMidi", static_cast<bool> (panel.onSwapSongMidi)},
            {"onAllNotesOff", static_cast<bool> (panel.onAllNotesOff)},
            {"onBandRigChanged", static_cast<bool> (panel.onBandRigChanged)},
            {"onSketchJoinsProject", static_cast<bool> (panel.onSketchJoinsProject)},
            {"onSketchLeavesProject", static_cast<bool> (panel.onSketchLeavesProject)},
        };

        for (const auto& [name, filled] : hooks)
            EXPECT_TRUE (filled) << name;

        riffmill->closeButtonPressed();
        settle();
    }
}

TEST_F (MainWindowRiffmillTest, TheCloseButtonLeavesTheDeletionToTheMessageLoop)
{
    auto* riffmill = openRiffmill();
    ASSERT_NE (riffmill, nullptr);
    // The safe pointer turns null when the window is deleted, which tells a hidden window from a
    // destroyed one without touching freed memory.
    juce::Component::SafePointer<RiffmillWindow> closing (riffmill);
    riffmill->getPanel().getState().song.bpm = 133;

    riffmill->closeButtonPressed();
    ASSERT_NE (closing, nullptr) << "deleted inside its own close callback";
    EXPECT_FALSE (closing->isVisible());
    EXPECT_EQ (window->getRiffmillWindow(), nullptr) << "a closed window counts as gone at once";

    // A command before the deletion has run builds a fresh window, which sees what the closed one kept.
    auto* fresh = openRiffmill();
    ASSERT_NE (fresh, nullptr);
    // Asking for the new window has already removed the closed one, with no message loop run in
    // between.
    EXPECT_EQ (closing, nullptr);
    EXPECT_EQ (fresh->getPanel().getState().song.bpm, 133);

    juce::Component::SafePointer<RiffmillWindow> second (fresh);
    fresh->closeButtonPressed();
    ASSERT_NE (second, nullptr);
    settle();
    EXPECT_EQ (second, nullptr) << "the posted deletion ran";
    EXPECT_EQ (window->getRiffmillWindow(), nullptr);
}

TEST_F (MainWindowRiffmillTest, CtrlSInRiffmillSavesTheProject)
{
    const auto folder = host.dataFolder().getChildFile ("songs");
    ASSERT_TRUE (folder.createDirectory());
    dialogs->fileToSave = folder.getChildFile ("Song.zellbox");

    auto* riffmill = openRiffmill();
    ASSERT_NE (riffmill, nullptr);
    const auto ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;
    // The shift variant is Save As: it asks the chooser once and gives the project its file.
    EXPECT_TRUE (riffmill->keyPressed (juce::KeyPress ('S', ctrl | shift, 0)));
    settle();
    const auto project = window->getProjectManager().getProjectFile();
    ASSERT_TRUE (project.existsAsFile()) << "Save As from Riffmill wrote nothing";
    EXPECT_EQ (dialogs->saveChoosers, 1);

    // With the file gone, only a write by plain Ctrl+S can bring it back, and a chooser count
    // still at 1 shows that the known path was used.
    ASSERT_TRUE (project.deleteFile());
    EXPECT_TRUE (riffmill->keyPressed (juce::KeyPress ('S', ctrl, 0)));
    settle();
    EXPECT_TRUE (project.existsAsFile()) << "Save from Riffmill wrote nothing";
    EXPECT_EQ (dialogs->saveChoosers, 1);
}
