#pragma once

#include "mixer/EffectEditorLook.h"

#include <functional>
#include <vector>

/** The chorus's and the phaser's editor: an animated wave of the modulation over 4 s, dragged across for the
    rate and away from the centre line for the depth, and a slider per further setting. What it edits comes
    entirely through its configuration. Message thread only. */
class ModulationEditor : public juce::Component, public juce::Timer
{
public:
    /** A further setting: its label, how to read and store it, its range and step, its unit. */
    struct ExtraRow
    {
        juce::String label;
        std::function<float()> get;
        std::function<void (float)> set;
        double minimum = 0.0, maximum = 1.0, step = 0.01;
        juce::String unit;
    };

    /** The effect the editor shows. */
    struct Config
    {
        juce::String title;
        std::function<double()> getRate;
        std::function<void (double)> setRate;
        double rateMin = 0.0, rateMax = 1.0;
        std::function<double()> getDepth;
        std::function<void (double)> setDepth;
        double depthMin = 0.0, depthMax = 1.0;
        juce::String depthUnit;
        std::vector<ExtraRow> extraRows;
    };

    explicit ModulationEditor (Config);
    ~ModulationEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Moves the wave on, follows the further settings and repaints. */
    void timerCallback() override;

    /** Sets each further slider from its setting, leaving a held one alone. */
    void refreshExtraSliders();

    /** The heading: title, rate and depth. */
    juce::String getHeading() const;

    juce::Slider& getExtraSlider (int index) noexcept { return rows[(size_t)index]->slider; }
    int getNumExtraSliders() const noexcept { return (int)rows.size(); }

private:
    Config config;
    std::vector<std::unique_ptr<zell::editors::SliderRow>> rows;
    bool dragging = false;
    float phase = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationEditor)
};
