#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A label that can be clicked: a left click without a drag calls onClick. The Riffmill lane names use it.
    Message thread only. */
class ClickLabel : public juce::Label
{
public:
    ClickLabel() = default;

    /** Called with the release of a left click that did not drag; empty at construction. */
    std::function<void (const juce::MouseEvent&)> onClick;

    void mouseUp (const juce::MouseEvent& event) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClickLabel)
};
