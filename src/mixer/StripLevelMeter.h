#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One of the channel-strip editor's two level meters ("IN" or "OUT"): two bars, the left channel above the right,
    on a scale linear in dB from -60 to +6, a held-peak marker and its readout. The bars fall by 1.2 dB and the held
    peak stays for 45 readings before it falls by 1 dB a reading. Message thread only. */
class StripLevelMeter : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit StripLevelMeter (const juce::String& name);

    /** Takes two linear peak amplitudes, moves the bars and the held peak, and repaints. */
    void setLevels (float left, float right);

    void paint (juce::Graphics&) override;

    float getLeftDb() const noexcept { return leftDb; }
    float getRightDb() const noexcept { return rightDb; }
    float getHeldPeakDb() const noexcept { return heldPeakDb; }

    /** The readout for a held peak: "--" at -59.5 dB and below, else one decimal with "+" above 0.05 dB. */
    static juce::String readoutText (float heldPeakDb);

    /** The readout's colour: bright red above 0 dB, else the text colour. */
    static juce::Colour readoutColour (float heldPeakDb);

private:
    juce::String meterName;
    float leftDb = -60.0f, rightDb = -60.0f, heldPeakDb = -60.0f;
    int holdCounter = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StripLevelMeter)
};
