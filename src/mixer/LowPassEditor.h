#pragma once

#include "engine/plugins/LowPassPlugin.h"
#include "mixer/EffectEditorRules.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The low-pass / high-pass filter's editor: its 12 dB-per-octave curve on a three-decade plot, dragged across
    to move the cutoff, and a box for the mode. The plugin window keeps the filter alive. Message thread only. */
class LowPassEditor : public juce::Component, public juce::Timer
{
public:
    explicit LowPassEditor (engine::LowPassPlugin&);
    ~LowPassEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Follows the mode into its box and repaints. */
    void timerCallback() override;

    bool isHighPass() const;
    float frequencyToX (float hz) const noexcept { return plot().xOfFrequency (hz); }
    float xToFrequency (float x) const noexcept { return plot().frequencyOfX (x); }

    /** The cutoff, within 20 ... 20000 Hz. */
    float getCutoff() const;

    juce::ComboBox& getModeBox() noexcept { return modeBox; }

private:
    engine::LowPassPlugin& filter;
    juce::ComboBox modeBox;
    bool dragging = false;

    zell::editors::FilterPlot plot() const noexcept { return zell::editors::FilterPlot::forEditorWidth (getWidth()); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LowPassEditor)
};
