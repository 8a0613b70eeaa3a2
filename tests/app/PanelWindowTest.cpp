#include "UiTestSupport.h"

#include "app/Palette.h"
#include "app/PanelWindow.h"

#include "../platform/X11TestDisplay.h"

namespace
{
/** A panel with some state of its own that says when it is deleted. */
struct CountingPanel : public juce::Component
{
    explicit CountingPanel (bool& deletedFlag) : deleted (deletedFlag) {}
    ~CountingPanel() override { deleted = true; }

    bool& deleted;
    int clicks = 0;
};

TEST (PanelWindow, ClosingHidesAndShowingAgainKeepsThePanel)
{
    UITEST_REQUIRE_DISPLAY();
    x11test::ignoreXErrorsLikeTheApplication();
    juce::ScopedJuceInitialiser_GUI gui;

    bool panelDeleted = false;
    auto* panel = new CountingPanel (panelDeleted);

    {
        PanelWindow window ("Band Mix", panel, 420, 300);

        EXPECT_TRUE (window.isVisible());
        EXPECT_TRUE (window.isOnDesktop());
        EXPECT_EQ (window.getName(), "Band Mix");
        EXPECT_TRUE (window.isUsingNativeTitleBar());
        EXPECT_TRUE (window.isResizable());
        EXPECT_EQ (window.getBackgroundColour(), zell::palette::window);
        EXPECT_EQ (window.getContentComponent(), panel);
        EXPECT_EQ (window.getDesktopWindowStyleFlags() & juce::ComponentPeer::windowHasMinimiseButton, 0);
        EXPECT_EQ (window.getDesktopWindowStyleFlags() & juce::ComponentPeer::windowHasMaximiseButton, 0);
        EXPECT_NE (window.getDesktopWindowStyleFlags() & juce::ComponentPeer::windowHasCloseButton, 0);

        // Centred at the asked size: the content fills the window, which is not shrunk to fit the panel.
        EXPECT_EQ (window.getContentComponent()->getWidth(), 420);
        EXPECT_EQ (window.getContentComponent()->getHeight(), 300);
        const auto screen = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getScreenBounds());
        ASSERT_NE (screen, nullptr);
        EXPECT_NEAR (window.getScreenBounds().getCentreX(), screen->userArea.getCentreX(), 2);

        panel->clicks = 3;
        window.closeButtonPressed();
        EXPECT_FALSE (window.isVisible());
        EXPECT_FALSE (panelDeleted);

        window.setVisible (true);
        EXPECT_TRUE (window.isVisible());
        ASSERT_EQ (window.getContentComponent(), panel);
        EXPECT_EQ (panel->clicks, 3);
    }

    // The window deletes its panel with it.
    EXPECT_TRUE (panelDeleted);
}
} // namespace
