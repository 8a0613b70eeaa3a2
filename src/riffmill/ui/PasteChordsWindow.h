#pragma once

#include "riffmill/ui/PasteChordsPanel.h"

#include <functional>

/** The "Paste Chords" window (500 x 414): owns a PasteChordsPanel and runs its close action when the close button is
    pressed (the Riffmill panel deletes the window). Shown when made. Message thread only. */
class PasteChordsWindow : public juce::DocumentWindow
{
public:
    PasteChordsWindow();
    ~PasteChordsWindow() override;

    PasteChordsPanel& getPanel() noexcept { return panel; }

    /** Run when the close button is pressed; without one the window only hides. */
    std::function<void()> onClose;

    void closeButtonPressed() override;

private:
    PasteChordsPanel panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PasteChordsWindow)
};
