#pragma once

#include "riffmill/ui/FillPatternEditorPanel.h"

#include <functional>

/** The "Drum Fill" window (700 x 500) holding the fill editor. Its close button runs onClose and nothing else: the
    Riffmill panel, which owns the window, closes it. MIDI files dragged from the file manager onto it reach the
    editor's deferred import. Message thread only. */
class FillPatternEditorWindow : public juce::DocumentWindow
{
public:
    static constexpr int width = 700, height = 500;
    static constexpr const char* title = "Drum Fill";

    FillPatternEditorWindow();
    ~FillPatternEditorWindow() override;

    void closeButtonPressed() override;

    FillPatternEditorPanel& getPanel() noexcept { return panel; }

    /** Run by the close button; unset, the button does nothing. */
    std::function<void()> onClose;

private:
    FillPatternEditorPanel panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FillPatternEditorWindow)
};
