#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zell
{
/** The loudest level of a mixer strip since its last reset ("--" for nothing yet); a click resets it unless the
    owner takes the click over. Message thread only. */
class PeakReadout : public juce::Component, public juce::SettableTooltipClient
{
public:
    PeakReadout();
    ~PeakReadout() override;

    /** When set, takes over the click. */
    std::function<void (juce::ModifierKeys)> onClick;

    /** Loudest level in dB since the last reset; the owner writes it and repaints. */
    float peakDb = -100.0f;

    /** The text a peak reads as. */
    static juce::String textFor (float peakDb);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PeakReadout)
};
} // namespace zell
