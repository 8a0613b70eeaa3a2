#pragma once

#include "riffmill/ui/PatternBlocksPanel.h"

#include <functional>

/** The "Pattern Blocks" window: owns its PatternBlocksPanel, shown as its content, and runs its close action when the
    close button is pressed (the Riffmill panel deletes the window on a later turn of the message loop). Message thread
    only. */
class PatternBlocksWindow : public juce::DocumentWindow
{
public:
    PatternBlocksWindow();
    ~PatternBlocksWindow() override;

    PatternBlocksPanel& getPanel() noexcept { return panel; }

    /** Run when the close button is pressed; without one the window only hides. */
    std::function<void()> onClose;

    void closeButtonPressed() override;

    static constexpr int initialWidth = 520, initialHeight = 472;

private:
    PatternBlocksPanel panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternBlocksWindow)
};
