/*
 * Checks window ownership, minimised state and activation against real X11 windows. Each test
 * makes its windows over the fixture's own connection, passes them as void* handles to the calls
 * under test, and reads the outcome back from the X server. Changes made here end in a sync, so
 * the server has handled them before the code under test looks.
 */
#include "../app/UiTestSupport.h"

#include "platform/WindowActivation.h"
#include "platform/WindowOwnership.h"
#include "platform/WindowTransitions.h"

#include "X11TestDisplay.h"

namespace
{
using zell::platform::WindowActivation;
using zell::platform::WindowOwnership;

class X11WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so the bodies can use x without
        // checking for a null display.
        if (! uitest::haveDisplay() || x.get() == nullptr)
            GTEST_SKIP() << "needs an X display";
    }

    x11test::Connection x;
};

TEST_F (X11WindowTest, OwnerIsTheTransientForHint)
{
    const auto owner = x.makeWindow (true);
    const auto tool = x.makeWindow (true);

    EXPECT_EQ (WindowOwnership::getOwner (x11test::toHandle (tool)), nullptr);

    ASSERT_TRUE (WindowOwnership::setOwner (x11test::toHandle (tool), x11test::toHandle (owner)));
    EXPECT_EQ (x.transientFor (tool), owner);
    EXPECT_EQ (WindowOwnership::getOwner (x11test::toHandle (tool)), x11test::toHandle (owner));

    // A window is never its own owner.
    EXPECT_FALSE (WindowOwnership::setOwner (x11test::toHandle (owner), x11test::toHandle (owner)));
    // transientFor gives 0 when the hint is absent, so this shows that the refused call wrote
    // nothing.
    EXPECT_EQ (x.transientFor (owner), 0u);
}

TEST_F (X11WindowTest, AWindowThatIsGoneFailsWithoutEndingTheProcess)
{
    const auto owner = x.makeWindow (false);
    const auto gone = x.makeWindow (false);
    XDestroyWindow (x.get(), gone);
    // Xlib buffers requests; without the sync the window could still exist when the calls below
    // ask about it.
    XSync (x.get(), False);

    EXPECT_FALSE (WindowOwnership::setOwner (x11test::toHandle (gone), x11test::toHandle (owner)));
    EXPECT_EQ (WindowOwnership::getOwner (x11test::toHandle (gone)), nullptr);
    EXPECT_FALSE (WindowActivation::isMinimised (x11test::toHandle (gone)));
    EXPECT_FALSE (WindowActivation::activate (x11test::toHandle (gone)));

    // Null handles do nothing, and the transitions switch has nothing to do on X11.
    EXPECT_FALSE (WindowOwnership::setOwner (nullptr, x11test::toHandle (owner)));
    EXPECT_EQ (WindowOwnership::getOwner (nullptr), nullptr);
    zell::platform::WindowTransitions::setDisabled (x11test::toHandle (owner), true);
    zell::platform::WindowTransitions::setDisabled (nullptr, false);

    // The connection still works afterwards.
    const auto tool = x.makeWindow (false);
    EXPECT_TRUE (WindowOwnership::setOwner (x11test::toHandle (tool), x11test::toHandle (owner)));
}

TEST_F (X11WindowTest, MinimisedIsIconicOrHidden)
{
    struct Case
    {
        const char* name;
        // Zero or more is written as the property; -1 leaves the window without one, as a new
        // window starts.
        long wmState; // negative: no WM_STATE
        bool hidden;
        bool minimised;
    };

    const Case cases[] = {
        { "no state", -1, false, false },
        { "normal", NormalState, false, false },
        { "iconic", IconicState, false, true },
        { "hidden by the window manager", NormalState, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto window = x.makeWindow (false);

        if (c.wmState >= 0)
            x.setWmState (window, c.wmState);

        // This row keeps NormalState, so its expected true can only come from the hidden atom.
        if (c.hidden)
        {
            Atom hidden = XInternAtom (x.get(), "_NET_WM_STATE_HIDDEN", False);
            // Format 32 data is read as an array of long, which an Atom matches in size, so one
            // element can be passed directly.
            XChangeProperty (x.get(), window, XInternAtom (x.get(), "_NET_WM_STATE", False), XA_ATOM, 32,
                             PropModeReplace, reinterpret_cast<unsigned char*> (&hidden), 1);
            XSync (x.get(), False);
        }

        EXPECT_EQ (WindowActivation::isMinimised (x11test::toHandle (window)), c.minimised);
    }
}

TEST_F (X11WindowTest, ActivateFocusesAViewableWindow)
{
    if (x.windowManagerRunning())
        GTEST_SKIP() << "a window manager decides about activation";

    const auto unmapped = x.makeWindow (false);
    // X refuses the input focus to a window that is not viewable, and this one was never mapped.
    EXPECT_FALSE (WindowActivation::activate (x11test::toHandle (unmapped)));

    // Other processes on the same display may move the focus at any moment; try again when they did.
    const auto window = x.makeWindow (true);
    bool focused = false;
    // Only a lost focus is tried again, up to five times; a false return from activate ends the
    // test at once.
    for (int attempt = 0; attempt < 5 && ! focused; ++attempt)
    {
        ASSERT_TRUE (WindowActivation::activate (x11test::toHandle (window)));
        focused = x.focusedWindow() == window;
    }
    EXPECT_TRUE (focused);
}
} // namespace
