#pragma once

#include "mixer/EffectEditorLook.h"
#include "plugins/LimiterPlugin.h"

/** The limiter's editor: Gain, Ceiling and Release with their help, a help paragraph, and a twenty-segment meter
    of the gain reduction beside them. Keeps the plugin alive. Message thread only. */
class LimiterEditor : public juce::Component, public juce::Timer
{
public:
    explicit LimiterEditor (zell::LimiterPlugin&);
    ~LimiterEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Sets the three sliders from the plugin's parameters, writing nothing back. */
    void refreshFromPlugin();

    /** Follows the plugin into the sliders not held and moves the meter. */
    void timerCallback() override;

    float getShownReductionDb() const noexcept { return shownReductionDb; }
    juce::Slider& getSlider (int row) noexcept { return rows[(size_t)row].slider; }

    /** The meter box: x width - 44, y 10, 30 wide, max(height - 52, 60) high. */
    juce::Rectangle<float> getMeterBox() const noexcept;

private:
    juce::ReferenceCountedObjectPtr<zell::LimiterPlugin> plugin;
    std::array<zell::editors::SliderRow, 3> rows;
    juce::Label help;
    float shownReductionDb = 0.0f;

    std::array<engine::AutomatableParameter*, 3> parameters() const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LimiterEditor)
};
