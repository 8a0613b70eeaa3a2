#pragma once

#include "engine/plugins/DelayPlugin.h"
#include "mixer/EffectEditorLook.h"

/** The delay's editor: a plot of the repeats that can still be heard within 2 s, dragged across for the delay
    time and up and down for the feedback, and a Mix slider. The plugin window keeps the delay alive. Message
    thread only. */
class DelayEditor : public juce::Component, public juce::Timer
{
public:
    explicit DelayEditor (engine::DelayPlugin&);
    ~DelayEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Follows the mix into its slider unless held, and repaints. */
    void timerCallback() override;

    /** Draws one bar of the plot: 6 px wide, centred on the time, standing on the plot's bottom edge. */
    void drawRepeatBar (juce::Graphics&, float timeMs, float level, juce::Colour) const;

    /** The heading: delay time, feedback and the number of audible repeats. */
    juce::String getHeading() const;

    float xOfTime (float ms) const noexcept;
    juce::Slider& getMixSlider() noexcept { return mixRow.slider; }

private:
    engine::DelayPlugin& delay;
    zell::editors::SliderRow mixRow;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayEditor)
};
