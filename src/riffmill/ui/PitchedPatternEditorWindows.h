#pragma once

#include "app/Palette.h"
#include "riffmill/ui/MelodyPatternEditorPanel.h"
#include "riffmill/ui/PianoPatternEditorPanel.h"
#include "riffmill/ui/PitchedPatternEditorPanel.h"

#include <functional>

/** A pitched pattern editor's window: its kind's title and size, the editor as content it does not delete. Its
    close button runs onClose and nothing else: the Riffmill panel, which owns the window, closes it. Message
    thread only. */
template <typename Panel, const riffmill::PitchedEditorKind& (*kindOf)()>
class PitchedPatternEditorWindow : public juce::DocumentWindow
{
public:
    PitchedPatternEditorWindow()
        : juce::DocumentWindow (kindOf().title, zell::palette::window, juce::DocumentWindow::allButtons, true)
    {
        setUsingNativeTitleBar (true);
        setResizable (true, false);
        setContentNonOwned (&panel, false);
        centreWithSize (kindOf().windowWidth, kindOf().windowHeight);
        setVisible (true);
    }

    ~PitchedPatternEditorWindow() override { clearContentComponent(); }

    void closeButtonPressed() override
    {
        if (onClose)
            onClose();
    }

    Panel& getPanel() noexcept { return panel; }

    /** Run by the close button; unset, the button does nothing. */
    std::function<void()> onClose;

private:
    Panel panel;
};

class GuitarPatternEditorWindow
    : public PitchedPatternEditorWindow<GuitarPatternEditorPanel, riffmill::guitarEditorKind>
{
};

class BassPatternEditorWindow : public PitchedPatternEditorWindow<BassPatternEditorPanel, riffmill::bassEditorKind>
{
};

class PianoPatternEditorWindow : public PitchedPatternEditorWindow<PianoPatternEditorPanel, riffmill::pianoEditorKind>
{
};

class MelodyPatternEditorWindow
    : public PitchedPatternEditorWindow<MelodyPatternEditorPanel, riffmill::melodyEditorKind>
{
};
