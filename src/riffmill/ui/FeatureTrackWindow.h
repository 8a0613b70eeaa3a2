#pragma once

#include "riffmill/ui/FeatureTrackPanel.h"

#include <functional>

/** The "Feature Tracks" window: owns its FeatureTrackPanel, shown as its content, and runs its close action when the
    close button is pressed (the Riffmill panel deletes the window on a later turn of the message loop). Message thread
    only. */
class FeatureTrackWindow : public juce::DocumentWindow
{
public:
    FeatureTrackWindow();
    ~FeatureTrackWindow() override;

    FeatureTrackPanel& getPanel() noexcept { return panel; }

    /** Run when the close button is pressed; without one the window only hides. */
    std::function<void()> onClose;

    void closeButtonPressed() override;

    static constexpr int initialWidth = 520, initialHeight = 470;

private:
    FeatureTrackPanel panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FeatureTrackWindow)
};
