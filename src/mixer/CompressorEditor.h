#pragma once

#include "engine/plugins/CompressorPlugin.h"
#include "mixer/EffectEditorLook.h"
#include "mixer/EffectEditorRules.h"

/** The compressor's editor: its static transfer curve with a dot dragged across for the threshold and up and down
    for the ratio, a twenty-segment gain-reduction meter beside it, and sliders for threshold, ratio, attack,
    release and make-up. The host keeps the plugin alive. Message thread only. */
class CompressorEditor : public juce::Component, public juce::Timer
{
public:
    explicit CompressorEditor (engine::CompressorPlugin&);
    ~CompressorEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Follows the compressor into the sliders unless one is held, moves the meter and repaints. */
    void timerCallback() override;

    /** Sets the five sliders from the parameters, writing nothing back. */
    void refreshFromPlugin();

    /** The threshold in dB, the n:1 ratio and the make-up in dB the curve is drawn for. */
    float getThresholdDb() const;
    float getRatio() const;
    float getMakeUpDb() const;

    /** The heading over the curve. */
    juce::String getHeading() const;

    float getShownReductionDb() const noexcept { return shownReductionDb; }
    juce::Slider& getSlider (int row) noexcept { return rows[(size_t)row].slider; }
    zell::editors::CompressorPlot plot() const noexcept
    {
        return zell::editors::CompressorPlot::forEditorWidth (getWidth());
    }

private:
    engine::CompressorPlugin& compressor;
    std::array<zell::editors::SliderRow, 5> rows;
    bool dragging = false;
    float shownReductionDb = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompressorEditor)
};
