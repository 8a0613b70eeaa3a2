#pragma once

#include "app/Palette.h"
#include "platform/CallSlot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A Riffmill tool window: it owns one panel, shown as its content (the window is not sized to fit it), with the
    three title-bar buttons, the native title bar and a resizable border; its close button runs onClose (the Riffmill
    panel deletes the window on a later turn of the message loop). Message thread only. */
template <typename Panel>
class RiffmillToolWindow : public juce::DocumentWindow
{
public:
    explicit RiffmillToolWindow (const juce::String& title)
        : juce::DocumentWindow (title, zell::palette::window, juce::DocumentWindow::allButtons, true)
    {
        setUsingNativeTitleBar (true);
        setResizable (true, false);
        setContentNonOwned (&panel, false);
    }

    ~RiffmillToolWindow() override { clearContentComponent(); }

    Panel& getPanel() noexcept { return panel; }

    /** Run when the close button is pressed; without one the window only hides. */
    std::function<void()> onClose;

    void closeButtonPressed() override
    {
        if (!onClose)
        {
            setVisible (false);
            return;
        }

        zell::callSlot (onClose);
    }

private:
    Panel panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RiffmillToolWindow)
};
