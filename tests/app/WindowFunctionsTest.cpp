#include "UiTestSupport.h"

#include "app/WindowFunctions.h"

#include "../platform/X11TestDisplay.h"

namespace
{
/** Two desktop windows of the program, a main window and a tool window, and a look at them from outside. */
class WindowFunctionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! uitest::haveDisplay() || x.get() == nullptr)
            GTEST_SKIP() << "needs an X display";

        x11test::ignoreXErrorsLikeTheApplication();

        for (auto* w : { &mainWindow, &toolWindow })
        {
            w->setSize (300, 200);
            w->setVisible (true);
            w->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
            ASSERT_NE (w->getPeer(), nullptr);
            ASSERT_TRUE (x.waitUntilViewable (windowOf (*w)));
        }
    }

    static ::Window windowOf (juce::Component& c) { return x11test::fromHandle (c.getPeer()->getNativeHandle()); }

    juce::ScopedJuceInitialiser_GUI gui;
    x11test::Connection x;
    juce::Component mainWindow, toolWindow;
};

TEST_F (WindowFunctionsTest, TheToolWindowBecomesTransientForItsOwner)
{
    zell::setOwnerWindow (toolWindow, mainWindow);
    XSync (x.get(), False);
    EXPECT_EQ (x.transientFor (windowOf (toolWindow)), windowOf (mainWindow));
    EXPECT_EQ (x.transientFor (windowOf (mainWindow)), 0u);

    // The hint is on the top-level window when a child component is passed.
    juce::Component child;
    toolWindow.addAndMakeVisible (child);
    zell::setOwnerWindow (child, mainWindow);
    XSync (x.get(), False);
    EXPECT_EQ (x.transientFor (windowOf (toolWindow)), windowOf (mainWindow));
}

TEST_F (WindowFunctionsTest, ComponentsWithoutNativeWindowsAreLeftAlone)
{
    juce::Component notOnDesktop;
    zell::setOwnerWindow (notOnDesktop, mainWindow);
    zell::setOwnerWindow (toolWindow, notOnDesktop);
    zell::activateOwnerWindow (notOnDesktop);
    zell::setWindowTransitionsEnabled (notOnDesktop, false);
    zell::setWindowTransitionsEnabled (toolWindow, false);
    zell::setWindowTransitionsEnabled (toolWindow, true);

    XSync (x.get(), False);
    EXPECT_EQ (x.transientFor (windowOf (toolWindow)), 0u);
}

TEST_F (WindowFunctionsTest, ClosingAToolWindowHandsTheFocusBackToItsOwner)
{
    if (x.windowManagerRunning())
        GTEST_SKIP() << "a window manager decides about activation";

    auto focusToolWindowThenActivateOwner = [this]
    {
        XSetInputFocus (x.get(), windowOf (toolWindow), RevertToParent, CurrentTime);
        XSync (x.get(), False);
        zell::activateOwnerWindow (toolWindow);
        return x.focusedWindow();
    };

    // Without an owner there is nothing to activate.
    EXPECT_NE (focusToolWindowThenActivateOwner(), windowOf (mainWindow));

    // Other processes on the same display may move the focus at any moment; try again when they did.
    zell::setOwnerWindow (toolWindow, mainWindow);
    bool ownerActivated = false;
    for (int attempt = 0; attempt < 5 && ! ownerActivated; ++attempt)
        ownerActivated = focusToolWindowThenActivateOwner() == windowOf (mainWindow);

    EXPECT_TRUE (ownerActivated);

    // A minimised owner stays where it is.
    x.setWmState (windowOf (mainWindow), IconicState);
    EXPECT_NE (focusToolWindowThenActivateOwner(), windowOf (mainWindow));
}
} // namespace
