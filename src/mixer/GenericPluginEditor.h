#pragma once

#include "engine/plugins/Plugin.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A slider for every automatable parameter of a plugin that has no editor of its own: each change goes straight
    to its parameter, and the 66 ms timer copies the parameters back into the sliders not held by the mouse.
    Keeps the plugin alive. Message thread only. */
class GenericPluginEditor : public juce::Component, public juce::Timer
{
public:
    explicit GenericPluginEditor (engine::Plugin&);
    ~GenericPluginEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** One parameter's label and slider. */
    struct Row
    {
        juce::Label label;
        juce::Slider slider;
        engine::AutomatableParameter* parameter = nullptr;
    };

    const juce::OwnedArray<Row>& getRows() const noexcept { return rows; }

    /** Copies the parameters into the sliders not held by the mouse. */
    void timerCallback() override;

private:
    engine::Plugin::Ptr plugin;
    juce::OwnedArray<Row> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericPluginEditor)
};
