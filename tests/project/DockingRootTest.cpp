/*
 * Drives a docking root of 1000 x 600 through its public calls and checks the bounds it lays out,
 * its shown and floating flags, and the visibility reports it sends. The bands stack from the top:
 * transport bar, timeline, splitter bar, then the mixer row or the docked piano roll, with the
 * keyboard at the very bottom. Several changes are posted to the message loop, so tests check once
 * before runMessageLoop() and again after it to pin down when a change happens. Clips and tracks
 * come from the fixture, whose pointers keep them alive unless a test drops them.
 */
#include "DockingRootTestSupport.h"

namespace
{
using Rect = juce::Rectangle<int>;

class DockingRootTest : public dockingtest::DockingRootFixture
{
};

TEST_F (DockingRootTest, StartsWithTheMixerDockedUnderTheTimeline)
{
    EXPECT_TRUE (root->mixerShown);
    EXPECT_FALSE (root->mixerFloating || root->keyboardShown || root->keyboardFloating || root->browserShown);
    EXPECT_EQ (root->getTransportBar().getBounds(), Rect (0, 0, 1000, 48));
    // The heights add up: 48 transport + 326 timeline + 6 bar + 220 mixer = 600. The master panel
    // takes the right 120 of the mixer row, which leaves the mixer 880.
    EXPECT_EQ (root->getTimeline().getBounds(), Rect (0, 48, 1000, 326));
    EXPECT_EQ (root->getMixerPanel().getBounds(), Rect (0, 380, 880, 220));
    EXPECT_EQ (root->getMasterPanel().getBounds(), Rect (880, 380, 120, 220));
    EXPECT_EQ (root->getMixerPanel().getParentComponent(), root.get());
    EXPECT_FALSE (root->getKeyboardPanel().isVisible());
    // Asserted rather than expected, because the next line indexes the first bar.
    ASSERT_EQ (visibleBars().size(), 1u);
    EXPECT_EQ (visibleBars()[0]->getBounds(), Rect (0, 374, 1000, 6));
}

TEST_F (DockingRootTest, TheMixerBarResizesTheMixerRowWithinItsLimits)
{
    auto* bar = visibleBars().at (0);

    bar->onPress();
    // Dragging up is negative and makes the row taller: 220 + 500 stops at the limit of 340. The
    // row then starts at 260, and the 6-pixel bar leaves the timeline 254 - 48 = 206.
    bar->onDrag (-500);
    EXPECT_EQ (root->getMixerPanel().getBounds(), Rect (0, 260, 880, 340));
    EXPECT_EQ (root->getTimeline().getBounds(), Rect (0, 48, 1000, 206));

    // Each drag counts from the height at its own press.
    bar->onDrag (500);
    EXPECT_EQ (root->getMixerPanel().getHeight(), 120);
    // The new press takes 120 as its starting height, so -30 gives 150. Counting from the first
    // press would give 250.
    bar->onPress();
    bar->onDrag (-30);
    EXPECT_EQ (root->getMixerPanel().getHeight(), 150);
}

TEST_F (DockingRootTest, ShowingAndHidingPanelsReLaysTheBands)
{
    root->setBrowserVisible (true);
    EXPECT_EQ (root->getBrowserPanel().getBounds(), Rect (0, 48, 200, 326));
    EXPECT_EQ (root->getTimeline().getBounds(), Rect (200, 48, 800, 326));

    std::vector<bool> keyboardReports;
    root->onKeyboardVisibilityChanged = [&] (bool shown) { keyboardReports.push_back (shown); };
    root->setKeyboardVisible (true);
    EXPECT_TRUE (root->getKeyboardPanel().isVisible());
    EXPECT_EQ (root->getKeyboardPanel().getBounds(), Rect (0, 530, 1000, 70));
    // The keyboard's 70 pixels come off the bottom, so the mixer row moves up from 380 to 310 and
    // keeps its height of 220.
    EXPECT_EQ (root->getMixerPanel().getBounds(), Rect (0, 310, 880, 220));

    root->setMixerVisible (false);
    EXPECT_FALSE (root->getMixerPanel().isVisible() || root->getMasterPanel().isVisible());
    EXPECT_TRUE (visibleBars().empty());
    // With the mixer hidden its bar goes too, and the timeline reaches down to the keyboard: 530 -
    // 48 = 482.
    EXPECT_EQ (root->getTimeline().getBounds(), Rect (200, 48, 800, 482));

    root->setBrowserVisible (false);
    root->setKeyboardVisible (false);
    EXPECT_FALSE (root->getBrowserPanel().isVisible() || root->getKeyboardPanel().isVisible());
    EXPECT_EQ (root->getTimeline().getBounds(), Rect (0, 48, 1000, 552));

    EXPECT_EQ (keyboardReports, (std::vector<bool>{true, false}));
    // Showing or hiding the browser and the keyboard adds nothing to the mixer's reports.
    EXPECT_EQ (mixerReports, (std::vector<bool>{false}));
}

TEST_F (DockingRootTest, ADockedClipHidesTheMixerUntilItsRollCloses)
{
    root->dockPianoRoll (*clipA);

    ASSERT_EQ (dockedClip(), clipA.get());
    EXPECT_EQ (root->getDockedPianoRoll()->getDockButton().getButtonText(), "Float");
    EXPECT_FALSE (root->mixerShown);
    EXPECT_FALSE (root->getMixerPanel().isVisible());
    // A docked roll takes the mixer row's place at the full width and with a height of its own:
    // 600 - 240 = 360, with the bar just above at 354.
    EXPECT_EQ (root->getDockedPianoRoll()->getBounds(), Rect (0, 360, 1000, 240));
    ASSERT_EQ (visibleBars().size(), 1u);
    EXPECT_EQ (visibleBars()[0]->getBounds(), Rect (0, 354, 1000, 6));
    EXPECT_EQ (root->getTimeline().getBounds(), Rect (0, 48, 1000, 306));

    // The piano-roll bar has its own limits.
    visibleBars()[0]->onPress();
    visibleBars()[0]->onDrag (-500);
    // 240 + 500 stops at 280, where the mixer row could grow to 340.
    EXPECT_EQ (root->getDockedPianoRoll()->getHeight(), 280);

    root->closeDockedPianoRoll();
    EXPECT_EQ (root->getDockedPianoRoll(), nullptr);
    EXPECT_FALSE (root->mixerShown) << "the mixer comes back one message-loop step later";

    runMessageLoop();
    EXPECT_TRUE (root->mixerShown);
    EXPECT_TRUE (root->getMixerPanel().isVisible());
    EXPECT_EQ (root->getMixerPanel().getBounds(), Rect (0, 380, 880, 220));
    EXPECT_EQ (root->getTimeline().getBounds(), Rect (0, 48, 1000, 326));
    EXPECT_EQ (mixerReports, (std::vector<bool>{false, true}));

    // Closing with nothing docked does nothing, now or later.
    root->closeDockedPianoRoll();
    root->floatDockedPianoRoll();
    runMessageLoop();
    EXPECT_EQ (mixerReports.size(), 2u);
    // Floating with nothing docked must not open an empty window either.
    EXPECT_TRUE (root->getTimeline().pianoRollWindows.isEmpty());
}

// The first close leaves a step waiting that would show the mixer. When it runs, clipB's roll is
// docked, so the mixer has to stay hidden. The wish to bring it back must survive as well: the
// mixer was already hidden when clipB was docked, yet the second close shows it.
TEST_F (DockingRootTest, DockingAnotherClipBeforeTheMixerReturnsKeepsItHidden)
{
    root->dockPianoRoll (*clipA);
    root->closeDockedPianoRoll();
    root->dockPianoRoll (*clipB);
    runMessageLoop();

    EXPECT_EQ (dockedClip(), clipB.get());
    EXPECT_FALSE (root->mixerShown);

    root->closeDockedPianoRoll();
    runMessageLoop();
    EXPECT_TRUE (root->mixerShown);
}

TEST_F (DockingRootTest, ReplacingADockedRollLeavesTheRememberedMixerAlone)
{
    root->dockPianoRoll (*clipA);
    root->dockPianoRoll (*clipB);
    EXPECT_EQ (dockedClip(), clipB.get());
    EXPECT_FALSE (root->mixerShown);
    // One report for two dockings: the second finds the mixer hidden already.
    EXPECT_EQ (mixerReports, (std::vector<bool>{false}));

    root->closeDockedPianoRoll();
    runMessageLoop();
    EXPECT_TRUE (root->mixerShown) << "the mixer shown before the first roll comes back";

    // A mixer the user had hidden stays hidden after the roll.
    root->setMixerVisible (false);
    root->dockPianoRoll (*clipA);
    root->setMixerVisible (true);
    root->dockPianoRoll (*clipB);
    // Replacing a roll neither hides the mixer nor remembers its state anew. The state remembered
    // here is still "hidden" from clipA's docking; had clipB's docking stored "shown", the close
    // below would bring the mixer back.
    EXPECT_TRUE (root->mixerShown);
    root->setMixerVisible (false);
    root->closeDockedPianoRoll();
    runMessageLoop();
    EXPECT_FALSE (root->mixerShown);
}

TEST_F (DockingRootTest, DockingClosesTheFloatingRolls)
{
    auto& timeline = root->getTimeline();
    timeline.openPianoRollFor (*clipA, 0.0);
    timeline.openPianoRollFor (*clipB, 0.0);
    timeline.openPianoRollFor (*clipA, 0.0);
    // Three calls give two windows, as asking for clipA again adds none.
    ASSERT_EQ (timeline.pianoRollWindows.size(), 2);

    // A window's close button takes it out of the list; the clip opens in a new one.
    timeline.pianoRollWindows.getFirst()->closeButtonPressed();
    ASSERT_EQ (timeline.pianoRollWindows.size(), 1);
    EXPECT_EQ (timeline.pianoRollWindows.getFirst()->getClip(), clipB.get());
    timeline.openPianoRollFor (*clipA, 0.0);
    ASSERT_EQ (timeline.pianoRollWindows.size(), 2);

    root->dockPianoRoll (*clipB);
    // Docking clipB closes clipA's window too, not just its own.
    EXPECT_TRUE (timeline.pianoRollWindows.isEmpty());
}

TEST_F (DockingRootTest, TheDockButtonsMoveTheRollBetweenTheRootAndAWindow)
{
    auto& timeline = root->getTimeline();
    root->dockPianoRoll (*clipA);

    root->getDockedPianoRoll()->getDockButton().triggerClick();
    // JUCE's triggerClick() posts the click, so nothing has happened until the loop runs.
    runMessageLoop();
    EXPECT_EQ (root->getDockedPianoRoll(), nullptr);
    EXPECT_TRUE (root->mixerShown) << "floating gives the mixer back at once";
    ASSERT_EQ (timeline.pianoRollWindows.size(), 1);
    auto* window = timeline.pianoRollWindows.getFirst();
    EXPECT_EQ (window->getClip(), clipA.get());
    EXPECT_EQ (window->getName(), "Piano Roll - Verse   |   Track 1   |   MIDI ch 1");
    ASSERT_NE (window->getContent(), nullptr);
    EXPECT_EQ (window->getContent()->getDockButton().getButtonText(), "Dock");

    window->getContent()->getDockButton().triggerClick();
    // The window closes in this step, so the pointer to it must not be used afterwards.
    runMessageLoop();
    EXPECT_EQ (dockedClip(), clipA.get());
    EXPECT_TRUE (timeline.pianoRollWindows.isEmpty());
    EXPECT_FALSE (root->mixerShown);
}

TEST_F (DockingRootTest, TheRollSwitchesClipsAfterTheEventAndNotToADeletedOne)
{
    root->dockPianoRoll (*clipA);

    root->getDockedPianoRoll()->onOpenClip (clipB.get());
    EXPECT_EQ (dockedClip(), clipA.get()) << "the switch waits for the message loop";
    runMessageLoop();
    EXPECT_EQ (dockedClip(), clipB.get());

    // The clip asked for goes before the step runs, down to its last reference.
    root->getDockedPianoRoll()->onOpenClip (clipA.get());
    // The ID is read while the clip is still there; later it proves that the edit no longer knows
    // the clip.
    const auto idA = clipA->itemID;
    edit().deleteTrack (trackA.get());
    // The undo history could still hold on to what was deleted, and the fixture's own pointers do,
    // so all of them are let go before the waiting step runs.
    edit().getUndoManager().clearUndoHistory();
    clipA = nullptr;
    trackA = nullptr;
    ASSERT_EQ (edit().findClipForID (idA), nullptr);

    runMessageLoop();
    EXPECT_EQ (dockedClip(), clipB.get());

    // A null clip asks for nothing.
    root->getDockedPianoRoll()->onOpenClip (nullptr);
    runMessageLoop();
    EXPECT_EQ (dockedClip(), clipB.get());
}

TEST_F (DockingRootTest, TheRollClosesAtTheRebuildAfterItsClipLeftTheEdit)
{
    root->dockPianoRoll (*clipB);
    root->getTimeline().rebuildComponents();
    EXPECT_EQ (dockedClip(), clipB.get()) << "a clip still in the edit keeps its roll";

    // The fixture's clipB pointer keeps the clip object alive after its track has gone, so the
    // comparison below is still valid.
    edit().deleteTrack (trackB.get());
    EXPECT_EQ (dockedClip(), clipB.get()) << "the roll waits for the timeline's rebuild";

    root->getTimeline().rebuildComponents();
    EXPECT_EQ (root->getDockedPianoRoll(), nullptr);
    runMessageLoop();
    EXPECT_TRUE (root->mixerShown);

    // Unbinding the edit closes the roll too.
    root->dockPianoRoll (*clipA);
    root->getTimeline().setEdit (nullptr);
    EXPECT_EQ (root->getDockedPianoRoll(), nullptr);
}
} // namespace
