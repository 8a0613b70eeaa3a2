/*
 * Puts the docking root into a real desktop window and checks what its floating mixer and keyboard
 * windows look like to the X server. State is read from two sides: from JUCE components in the
 * process, and through a second X connection or the xprop program. Events from the server arrive
 * by way of the message loop, so tests wait with runMessageLoopUntil() after pressing a close
 * button or asking for the focus. The main window only borrows the root, which has to be taken out
 * of it before either is destroyed.
 */
#include "DockingRootTestSupport.h"

namespace
{
/** The root as the content of a desktop window, looked at from outside through the test's own X connection and
    through xprop. */
class DockingRootWindowsTest : public dockingtest::DockingRootFixture
{
protected:
    void SetUp() override
    {
        DockingRootFixture::SetUp();

        // A skip in the base SetUp() returns from that function alone. Without this check the code
        // below would go on without a root.
        if (IsSkipped())
            return;

        ASSERT_NE (x.get(), nullptr);
        x11test::ignoreXErrorsLikeTheApplication();

        mainWindow = std::make_unique<juce::DocumentWindow> ("Zellbox docking test", juce::Colours::black,
                                                             juce::DocumentWindow::closeButton, true);
        mainWindow->setUsingNativeTitleBar (true);
        // The window fits itself to the content, so the root keeps its 1000 x 600 and the bounds
        // in these tests match those of a root without a window.
        mainWindow->setContentNonOwned (root.get(), true);
        mainWindow->setTopLeftPosition (40, 40);
        mainWindow->setVisible (true);
        // The floating windows are checked against this one, so it has to be on the screen before
        // a test starts.
        ASSERT_TRUE (x.waitUntilViewable (windowOf (*mainWindow)));
    }

    void TearDown() override
    {
        // The window is null when SetUp() was skipped or stopped early. The root belongs to the
        // fixture, so it is detached first, then the window goes, and the base destroys the root
        // last.
        if (mainWindow != nullptr)
            mainWindow->clearContentComponent();

        mainWindow.reset();
        DockingRootFixture::TearDown();
    }

    // Gives 0, which is no window in X, for a component that has no peer on the desktop.
    static ::Window windowOf (juce::Component& c)
    {
        return c.getPeer() != nullptr ? x11test::fromHandle (c.getPeer()->getNativeHandle()) : 0;
    }

    /** The program's desktop window of that title. */
    static juce::Component* desktopWindowNamed (const juce::String& title)
    {
        auto& desktop = juce::Desktop::getInstance();
        // The cast passes over other desktop components with the same title. The keyboard's window
        // is looked up here as well, so it has to be a MixerWindow too.
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c->getName() == title && dynamic_cast<MixerWindow*> (c) != nullptr)
                return c;
        return nullptr;
    }

    /** What xprop says a window's WM_TRANSIENT_FOR is; 0 when it has none. */
    static ::Window transientForByXprop (::Window window)
    {
        juce::ChildProcess xprop;
        const juce::StringArray args{"xprop", "-id", juce::String (static_cast<juce::uint64> (window)),
                                     "WM_TRANSIENT_FOR"};
        if (!xprop.start (args))
        {
            ADD_FAILURE() << "xprop could not be started (package x11-utils)";
            return 0;
        }

        // Reads until xprop ends. A reply ending in "window id # 0x2c00003" is cut down to
        // "0x2c00003" and read as hexadecimal, giving 46137347. A reply without that text means
        // the property is not set.
        const auto output = xprop.readAllProcessOutput();
        if (!output.contains ("window id # "))
            return 0;

        return static_cast<::Window> (output.fromFirstOccurrenceOf ("window id # ", false, false)
                                          .trim()
                                          .upToFirstOccurrenceOf (" ", false, false)
                                          .getHexValue64());
    }

    /** Whether the X input focus is on the window or inside it. */
    bool focusIsIn (::Window window)
    {
        XSync (x.get(), False);
        // The focus may sit on a child of the window asked about, so the walk goes from the
        // focused window up through its parents. Reaching the root window, or no window at all,
        // means the focus is elsewhere.
        for (auto w = x.focusedWindow(); w != 0 && w != x.root();)
        {
            if (w == window)
                return true;

            ::Window rootWindow = 0, parent = 0;
            ::Window* children = nullptr;
            unsigned int count = 0;
            // The query fails if a window disappears during the walk; that counts as not having
            // the focus. The list of children is not needed, but Xlib allocates it and the caller
            // has to free it.
            if (XQueryTree (x.get(), w, &rootWindow, &parent, &children, &count) == 0)
                return false;
            if (children != nullptr)
                XFree (children);
            w = parent;
        }
        return false;
    }

    /** Shows the floating mixer and whether it came to the front with the focus. Other programs on the same
        display may take the focus at any moment, so it tries again when they did. */
    bool showingTheMixerGivesItTheFocus (juce::Component& mixerWindow)
    {
        // Expects a floating mixer that is hidden. Success leaves it shown, while five failed
        // tries of up to two seconds leave it hidden. Each failed try adds two entries to
        // mixerReports, so a caller can't rely on their number.
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            root->setMixerVisible (true);
            if (runMessageLoopUntil ([&] { return focusIsIn (windowOf (mixerWindow)); }, 2000))
                return true;
            root->setMixerVisible (false);
        }
        return false;
    }

    bool isViewable (::Window window)
    {
        XSync (x.get(), False);
        XWindowAttributes attributes{};
        // IsViewable asks for more than being mapped: the window's ancestors must be mapped as
        // well.
        return XGetWindowAttributes (x.get(), window, &attributes) != 0 && attributes.map_state == IsViewable;
    }

    /** Presses the window's close button as a window manager does: a WM_DELETE_WINDOW message. */
    void pressCloseButton (::Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom (x.get(), "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        // Format 32 means the data is read as longs: first the atom of the protocol, then a time
        // stamp.
        event.xclient.data.l[0] = (long)XInternAtom (x.get(), "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the X server hands the event to the client that created the
        // window, here JUCE. It is acted on when the message loop next runs, not during this call.
        XSendEvent (x.get(), window, False, NoEventMask, &event);
        XSync (x.get(), False);
    }

    /** Runs the message loop until the condition holds, for as long as a loaded machine may take. */
    template <typename Condition>
    static bool runMessageLoopUntil (Condition condition, int timeoutMs = 10000)
    {
        // The condition is tested before the loop runs, so one that already holds returns at once.
        // The final test also counts a change made during the last 20 ms slice.
        for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
             !condition() && juce::Time::getMillisecondCounter() < end;)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        return condition();
    }

    std::unique_ptr<juce::DocumentWindow> mainWindow;
};

TEST_F (DockingRootWindowsTest, AFloatingMixerIsAWindowOwnedByTheMainWindow)
{
    // The window exists, hidden, before the mixer is first floated.
    auto* mixerWindow = desktopWindowNamed ("Mixer");
    ASSERT_NE (mixerWindow, nullptr);
    EXPECT_FALSE (mixerWindow->isVisible());
    EXPECT_FALSE (isViewable (windowOf (*mixerWindow))) << "a hidden window is not on the screen";

    root->setMixerFloating (true);
    EXPECT_TRUE (root->mixerFloating && root->mixerShown);
    EXPECT_TRUE (mixerWindow->isVisible());
    EXPECT_TRUE (isViewable (windowOf (*mixerWindow)));
    EXPECT_EQ (transientForByXprop (windowOf (*mixerWindow)), windowOf (*mainWindow));
    EXPECT_TRUE (mixerWindow->isParentOf (&root->getMixerPanel()));
    EXPECT_TRUE (mixerWindow->isParentOf (&root->getMasterPanel()));
    // A floating mixer leaves neither a row nor a bar behind, so the timeline gets 600 - 48 = 552.
    EXPECT_EQ (root->getTimeline().getBounds(), juce::Rectangle<int> (0, 48, 1000, 552));
    EXPECT_TRUE (visibleBars().empty());

    // Floating again does nothing; docking takes the panels back and hides the window.
    root->setMixerFloating (true);
    root->setMixerFloating (false);
    EXPECT_FALSE (mixerWindow->isVisible());
    EXPECT_EQ (root->getMixerPanel().getParentComponent(), root.get());
    EXPECT_EQ (root->getMixerPanel().getBounds(), juce::Rectangle<int> (0, 380, 880, 220));
    EXPECT_EQ (root->getMasterPanel().getBounds(), juce::Rectangle<int> (880, 380, 120, 220));
    EXPECT_TRUE (root->getMixerPanel().isVisible());
    EXPECT_TRUE (mixerReports.empty()) << "floating and docking do not report a visibility change";
}

TEST_F (DockingRootWindowsTest, AMixerFloatedWhileHiddenShowsInFrontLater)
{
    root->setMixerVisible (false);
    root->setMixerFloating (true);
    auto* mixerWindow = desktopWindowNamed ("Mixer");
    ASSERT_NE (mixerWindow, nullptr);
    EXPECT_FALSE (mixerWindow->isVisible());
    EXPECT_FALSE (isViewable (windowOf (*mixerWindow)));

    EXPECT_TRUE (showingTheMixerGivesItTheFocus (*mixerWindow));
    EXPECT_TRUE (mixerWindow->isVisible());
    EXPECT_TRUE (isViewable (windowOf (*mixerWindow)));
    EXPECT_EQ (transientForByXprop (windowOf (*mixerWindow)), windowOf (*mainWindow));
    // Just the ends are compared, because retries for the focus may add further pairs of reports
    // in between.
    EXPECT_EQ (mixerReports.front(), false);
    EXPECT_EQ (mixerReports.back(), true);

    // Docking a hidden mixer keeps it hidden in its docked place.
    root->setMixerVisible (false);
    root->setMixerFloating (false);
    EXPECT_FALSE (root->getMixerPanel().isVisible() || root->getMasterPanel().isVisible());
    EXPECT_FALSE (mixerWindow->isVisible());
}

TEST_F (DockingRootWindowsTest, TheMixerWindowsCloseButtonHidesItAndItStaysFloating)
{
    root->setMixerFloating (true);
    auto* mixerWindow = desktopWindowNamed ("Mixer");
    ASSERT_NE (mixerWindow, nullptr);

    pressCloseButton (windowOf (*mixerWindow));
    // The close message travels through the X server, so the report is what shows that it has
    // arrived.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return !mixerReports.empty(); }));

    EXPECT_EQ (mixerReports, (std::vector<bool>{false}));
    EXPECT_FALSE (root->mixerShown);
    EXPECT_TRUE (root->mixerFloating);
    EXPECT_FALSE (mixerWindow->isVisible());
    // The panels stay in the hidden window, which is why showing the mixer again brings back the
    // window and not the docked row.
    EXPECT_TRUE (mixerWindow->isParentOf (&root->getMixerPanel()));

    root->setMixerVisible (true);
    EXPECT_TRUE (mixerWindow->isVisible());
    EXPECT_TRUE (root->mixerFloating);
}

TEST_F (DockingRootWindowsTest, TheKeyboardFloatsInAWindowOfItsOwn)
{
    std::vector<bool> keyboardReports;
    root->onKeyboardVisibilityChanged = [&] (bool shown) { keyboardReports.push_back (shown); };
    root->setKeyboardVisible (true);
    root->setKeyboardFloating (true);

    auto* keyboardWindow = desktopWindowNamed ("Keyboard");
    ASSERT_NE (keyboardWindow, nullptr);
    EXPECT_TRUE (keyboardWindow->isVisible());
    EXPECT_TRUE (keyboardWindow->isParentOf (&root->getKeyboardPanel()));
    EXPECT_EQ (transientForByXprop (windowOf (*keyboardWindow)), windowOf (*mainWindow));
    // The mixer row is back at 380; a docked keyboard would hold it at 310.
    EXPECT_EQ (root->getMixerPanel().getBounds(), juce::Rectangle<int> (0, 380, 880, 220));

    pressCloseButton (windowOf (*keyboardWindow));
    // Two reports are expected: true from showing the docked keyboard and false from the close
    // button. Floating it adds none.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return keyboardReports.size() == 2; }));
    EXPECT_EQ (keyboardReports, (std::vector<bool>{true, false}));
    EXPECT_TRUE (root->keyboardFloating);

    root->setKeyboardFloating (false);
    root->setKeyboardVisible (true);
    EXPECT_EQ (root->getKeyboardPanel().getParentComponent(), root.get());
    EXPECT_EQ (root->getKeyboardPanel().getBounds(), juce::Rectangle<int> (0, 530, 1000, 70));
}

TEST_F (DockingRootWindowsTest, TheDockedRollTakesTheKeyboardFocus)
{
    root->dockPianoRoll (*clipA);
    auto& editor = root->getDockedPianoRoll()->getPianoRollComponent();
    // The focus may come later through the message loop. The false asks for the editor itself, not
    // one of its children.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return editor.hasKeyboardFocus (false); }));
}
} // namespace
