#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The on-screen keyboard pane of the main window. For now it paints its own fill; the keys come with the
    keyboard itself. Message thread only. */
class KeyboardPanel : public juce::Component
{
public:
    KeyboardPanel();
    ~KeyboardPanel() override;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardPanel)
};
