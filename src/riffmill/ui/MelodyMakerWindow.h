#pragma once

#include "riffmill/ui/MelodyMakerPanel.h"

#include <functional>

/** The "Melody Maker" window: shows its panel (not owned by the window's content) and runs onClose from the close
    button; the Riffmill panel owns the window and deletes it then. Shown when made. Message thread only. */
class MelodyMakerWindow : public juce::DocumentWindow
{
public:
    MelodyMakerWindow();
    ~MelodyMakerWindow() override;

    std::function<void()> onClose;

    void closeButtonPressed() override;

    MelodyMakerPanel& getPanel() noexcept { return panel; }

private:
    MelodyMakerPanel panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MelodyMakerWindow)
};
