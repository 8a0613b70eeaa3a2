/*
 * Opens real RiffmillWindow objects on a test display and checks their default layout, how they
 * store and take back their place, how they handle keys and what the close button does. The place
 * travels through the settings: a window writes it when destroyed and the next one reads it on
 * construction, so several tests close one window in an inner scope before opening another. State
 * text written by hand stands in for an earlier session. Key presses go straight to keyPressed, so
 * no keyboard focus is needed.
 */
#include "../../app/UiTestSupport.h"

#include "app/Settings.h"
#include "riffmill/ui/RiffmillWindow.h"

#include "../../platform/X11TestDisplay.h"
#undef KeyPress // Xlib's, which hides the framework's
#include "../model/ModelTestHost.h"

namespace
{
class RiffmillWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
        x11test::ignoreXErrorsLikeTheApplication();
        // Blanks the stored place, so a test that expects the centred default does not pick up
        // bounds saved by the test before it.
        zell::settings::setString ("win_riffmill", {});
    }

    static juce::Rectangle<int> mainUserArea()
    {
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    }

    // Members are destroyed in reverse order, so the framework shuts down before the host goes.
    // Windows are locals of the test bodies and are gone before either.
    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
};
} // namespace

TEST_F (RiffmillWindowTest, OpensCentredAtItsDefaultSizeAndKeepsItsBounds)
{
    {
        RiffmillWindow window;
        EXPECT_EQ (window.getName(), "Riffmill");
        EXPECT_TRUE (window.isVisible());
        EXPECT_TRUE (window.isUsingNativeTitleBar());
        EXPECT_TRUE (window.isResizable());
        ASSERT_NE (window.getMenuBarComponent(), nullptr);
        // The menu bar takes the top 24 pixels of the 760, which leaves the panel 736 below it.
        EXPECT_EQ (window.getMenuBarComponent()->getBounds(), juce::Rectangle<int> (0, 0, 1120, 24));
        EXPECT_EQ (window.getMenuBarModel().getMenuBarNames(),
                   juce::StringArray ({"Sketch", "Edit", "Song", "Patterns", "Perform", "Help"}));
        EXPECT_EQ (window.getBackgroundColour().getARGB(), 0xff15171cu);
        EXPECT_EQ (window.getContentComponent(), &window.getPanel());
        EXPECT_EQ (window.getWidth(), 1120);
        EXPECT_EQ (window.getHeight(), 760);
        EXPECT_EQ (window.getBounds().getCentre(), mainUserArea().getCentre());
        EXPECT_EQ (window.getPanel().getBounds(), juce::Rectangle<int> (0, 24, 1120, 736));

        window.setBounds (100, 90, 900, 600);
    }

    // Compares the beginning alone, because the stored text may carry a "frame ..." part after the
    // four numbers.
    EXPECT_TRUE (zell::settings::restoreWindowState ("riffmill").startsWith ("100 90 900 600"))
        << zell::settings::restoreWindowState ("riffmill");

    // The new window may not have its final bounds at once. The loop below lets messages run in
    // slices of 20 ms, at most 100 times, so about two seconds pass before the comparison fails.
    RiffmillWindow again;
    const juce::Rectangle<int> left (100, 90, 900, 600);

    // A window manager places the frame a moment later.
    for (int i = 0; i < 100 && again.getBounds() != left; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_EQ (again.getBounds(), left);
}

// The window manager may write a new window's frame just as the window takes its place; the framework, told the
// stored frame, then took the frame off the size as well.
TEST_F (RiffmillWindowTest, AFrameReportedWhileTheWindowTakesItsPlaceLeavesItsSize)
{
    // The frame numbers run top, left, bottom, right, and describe the same border as the extents
    // array below, which X orders left, right, top, bottom.
    zell::settings::saveWindowState ("riffmill", "151 140 1000 650 frame 20 1 5 1");
    RiffmillWindow window;

    // Elsewhere, on a native window of its own whose frame is written just before the place is taken again.
    window.setBounds (30, 40, 700, 500);
    // Leaving and rejoining the desktop creates a new native window, so the handle must be read
    // after this step. The property would otherwise go to a window that no longer exists.
    window.removeFromDesktop();
    window.addToDesktop (window.getDesktopWindowStyleFlags());
    x11test::Connection x;
    ASSERT_NE (x.get(), nullptr);
    const long extents[] = {1, 1, 20, 5}; // left, right, top, bottom
    XChangeProperty (x.get(), (::Window) (juce::pointer_sized_int)window.getWindowHandle(),
                     XInternAtom (x.get(), "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (extents), 4);
    // Waits until the server has handled the property change. Without it restoreBounds could run
    // first and the test would not meet the case it is about.
    XSync (x.get(), False);

    // The size must come back as 1000 x 650. Taking the frame off would give 998 x 625.
    window.restoreBounds();
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (151, 140, 1000, 650));
}

TEST_F (RiffmillWindowTest, AStoredStateTooSmallOrFullScreenInAnyCase)
{
    // One pixel below the minimum width of 640, so the whole state is dropped, position included,
    // and the window opens centred.
    zell::settings::saveWindowState ("riffmill", "100 80 639 800");
    {
        RiffmillWindow window;
        EXPECT_EQ (window.getBounds().getCentre(), mainUserArea().getCentre());
        EXPECT_EQ (window.getWidth(), 1120);
        EXPECT_FALSE (window.isFullScreen());
    }

    zell::settings::saveWindowState ("riffmill", "FS 10 10 900 600");
    RiffmillWindow window;
    EXPECT_TRUE (window.isFullScreen());

    // The window may go before its animations come back on.
}

TEST_F (RiffmillWindowTest, SaveKeysReachTheHooksWithExactModifiers)
{
    RiffmillWindow window;
    auto& panel = window.getPanel();

    const auto ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier,
               alt = juce::ModifierKeys::altModifier;

    struct Case
    {
        const char* name;
        juce::KeyPress key;
        bool handled;
        int saves, savesAs;
    };

    // The first two rows are the same shortcut in two forms, one with a key code and no character,
    // the other with the character alone. Extra modifiers must make a key unhandled, so Ctrl+Alt+S
    // may not count as Ctrl+S.
    const Case cases[] = {
        {"Ctrl+S", juce::KeyPress ('S', ctrl, 0), true, 1, 0},
        {"Ctrl+s typed", juce::KeyPress (0, ctrl, 's'), true, 1, 0},
        {"Ctrl+Shift+S", juce::KeyPress ('S', ctrl | shift, 0), true, 0, 1},
        {"Ctrl+Alt+S", juce::KeyPress ('S', ctrl | alt, 0), false, 0, 0},
        {"S alone", juce::KeyPress ('S', 0, 's'), false, 0, 0},
        {"T alone", juce::KeyPress ('T', 0, 't'), true, 0, 0},
        {"Ctrl+T", juce::KeyPress ('T', ctrl, 0), false, 0, 0},
        {"Shift+T", juce::KeyPress ('T', shift, 'T'), false, 0, 0},
        {"Alt+T", juce::KeyPress ('T', alt, 0), false, 0, 0},
    };

    // The handled result must be the same with and without hooks; the hooks change the counters
    // alone. The pass without hooks has to come last, since the lambdas refer to counters local to
    // one pass and must be gone from the panel before the undo checks.
    for (const bool hooked : {true, false})
    {
        int saves = 0, savesAs = 0;

        if (hooked)
        {
            panel.onSaveProject = [&saves] { ++saves; };
            panel.onSaveProjectAs = [&savesAs] { ++savesAs; };
        }
        else
        {
            panel.onSaveProject = nullptr;
            panel.onSaveProjectAs = nullptr;
        }

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + (hooked ? " with hooks" : " without hooks"));
            saves = savesAs = 0;
            EXPECT_EQ (window.keyPressed (c.key), c.handled);
            EXPECT_EQ (saves, hooked ? c.saves : 0);
            EXPECT_EQ (savesAs, hooked ? c.savesAs : 0);
        }
    }

    // With nothing in the panel focused, as after a menu or a dialog, Ctrl+Z and Ctrl+Y still undo and redo.
    const auto tempo = panel.getState().song.bpm;
    // The step is recorded before the tempo changes, so undo has the old value to return to and
    // redo brings back tempo + 20.
    panel.recordUndoStep();
    panel.getState().song.bpm = tempo + 20;
    EXPECT_TRUE (window.keyPressed (juce::KeyPress ('Z', ctrl, 0)));
    EXPECT_EQ (panel.currentSong().bpm, tempo);
    EXPECT_TRUE (window.keyPressed (juce::KeyPress ('Y', ctrl, 0)));
    EXPECT_EQ (panel.currentSong().bpm, tempo + 20);
}

TEST_F (RiffmillWindowTest, TheCloseButtonOnlyCallsOnClose)
{
    RiffmillWindow window;
    window.closeButtonPressed();
    EXPECT_TRUE (window.isVisible()) << "without a handler nothing closes";

    RiffmillWindow* closed = nullptr;
    // The handler receives the window and decides its fate. Here it just notes the pointer, so the
    // window must still be visible afterwards, and as a local variable it must not be deleted by a
    // handler.
    window.onClose = [&closed] (RiffmillWindow* w) { closed = w; };
    window.closeButtonPressed();
    EXPECT_EQ (closed, &window);
    EXPECT_TRUE (window.isVisible());
}
