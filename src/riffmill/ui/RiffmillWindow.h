#pragma once

#include "riffmill/ui/RiffmillMenuBarModel.h"
#include "riffmill/ui/RiffmillNativePanel.h"

#include <functional>

/** The Riffmill window: the top-level window that holds one RiffmillNativePanel, keeps its bounds between runs
    under "win_riffmill", saves the project on Ctrl+S and Ctrl+Shift+S and hands its close button to the main
    window, which deletes it (never from inside the close callback). Shows itself when made. Message thread only. */
class RiffmillWindow : public juce::DocumentWindow
{
public:
    RiffmillWindow();

    /** Stores the window state, then destroys the panel (which saves its sketch). */
    ~RiffmillWindow() override;

    /** Ctrl+S and Ctrl+Shift+S (also with their hooks empty) and T alone, modifiers matching exactly; any other key
        goes to the panel (Ctrl+Z and Ctrl+Y). */
    bool keyPressed (const juce::KeyPress& key) override;

    /** Calls onClose; the window does not close itself. */
    void closeButtonPressed() override;

    RiffmillNativePanel& getPanel() noexcept { return panel; }
    RiffmillMenuBarModel& getMenuBarModel() noexcept { return *menuModel; }

    /** Run by the close button with this window; empty until the main window sets it. */
    std::function<void (RiffmillWindow*)> onClose;

    /** The height of the menu bar above the panel. */
    static constexpr int menuBarHeight = 24;

    /** The name the window state is stored under. */
    static constexpr const char* stateName = "riffmill";

    /** How long the animations stay off while a full-screen window is restored. */
    static constexpr int transitionsOffMs = 600;

    /** Takes the place stored under stateName, or the default one; the constructor runs it. */
    void restoreBounds();

private:
    RiffmillNativePanel panel;
    std::unique_ptr<RiffmillMenuBarModel> menuModel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RiffmillWindow)
};
