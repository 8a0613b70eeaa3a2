#pragma once

#include "mixer/EffectEditorLook.h"
#include "plugins/GatePlugin.h"

/** The noise gate's editor: a level bar of the gate's input with the threshold marker on it (dim below the
    marker, bright above), a lamp that says whether the gate is open, closed or off, and Threshold, Range and
    Release with their help. Keeps the plugin alive. Message thread only. */
class GateEditor : public juce::Component, public juce::Timer
{
public:
    explicit GateEditor (zell::GatePlugin&);
    ~GateEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Sets the three sliders from the plugin's parameters, writing nothing back. */
    void refreshFromPlugin();

    /** Follows the plugin into the sliders not held, takes the gate's peaks and repaints the bar and lamp. */
    void timerCallback() override;

    float getShownLevelDb() const noexcept { return shownLevelDb; }
    float getShownAttenuationDb() const noexcept { return shownAttenuationDb; }
    juce::Slider& getSlider (int row) noexcept { return rows[(size_t)row].slider; }

    /** Whether the gate works (not bypassed, threshold above Off), and the lamp's word. */
    bool isGateActive() const;
    juce::String getLampText() const;

    /** x on the level bar for a level: 10 px in, width - 74 long, -80 ... 0 dB. */
    float xOfLevel (float db) const noexcept;

private:
    juce::ReferenceCountedObjectPtr<zell::GatePlugin> plugin;
    std::array<zell::editors::SliderRow, 3> rows;
    juce::Label help;
    float shownLevelDb = -80.0f, shownAttenuationDb = 0.0f;

    std::array<engine::AutomatableParameter*, 3> parameters() const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GateEditor)
};
