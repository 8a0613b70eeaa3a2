#pragma once

#include "riffmill/ui/DrumPatternEditorPanel.h"

#include <functional>

/** The "Drum Pattern" window (720 x 680) holding the drum pattern editor. Its close button runs onClose and nothing
    else: the Riffmill panel, which owns the window, closes it. MIDI files dragged from the file manager onto it
    reach the editor's import. Message thread only. */
class DrumPatternEditorWindow : public juce::DocumentWindow
{
public:
    static constexpr int width = 720, height = 680;
    static constexpr const char* title = "Drum Pattern";

    DrumPatternEditorWindow();
    ~DrumPatternEditorWindow() override;

    void closeButtonPressed() override;

    DrumPatternEditorPanel& getPanel() noexcept { return panel; }

    /** Run by the close button; unset, the button does nothing. */
    std::function<void()> onClose;

private:
    DrumPatternEditorPanel panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumPatternEditorWindow)
};
