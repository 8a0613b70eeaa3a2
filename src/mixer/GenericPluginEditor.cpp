/*
 * Builds a plain editor from whatever parameters a plugin lists, one label and slider per row, in
 * the plugin's order. The rows are made once in the constructor, so parameters that appear later
 * get none. The window's height follows from the row count, and the layout squeezes the lower rows
 * when less is available.
 */
#include "mixer/GenericPluginEditor.h"

#include "engine/plugins/AutomatableParameter.h"
#include "mixer/EffectEditorLook.h"

GenericPluginEditor::GenericPluginEditor (engine::Plugin& pluginToEdit)
    : plugin (&pluginToEdit)
{
    for (auto* parameter : plugin->getAutomatableParameters())
    {
        auto* row = rows.add (new Row());
        row->parameter = parameter;
        row->label.setText (parameter->paramName, juce::dontSendNotification);
        row->label.setColour (juce::Label::textColourId, juce::Colour (0xffd3d3d3));

        const auto start = (double)parameter->valueRange.start;
        row->slider.setSliderStyle (juce::Slider::LinearHorizontal);
        row->slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 70, 18);
        // An end below the start is raised to the start, so the slider is not given a reversed
        // range.
        row->slider.setRange ({start, juce::jmax ((double)parameter->valueRange.end, start)}, 0.0);
        row->slider.setValue (parameter->getCurrentValue(), juce::dontSendNotification);
        // Capturing row is valid because the array owns heap objects, whose addresses stay the
        // same as it grows.
        row->slider.onValueChange = [row]
        { row->parameter->setParameter ((float)row->slider.getValue(), juce::sendNotification); };

        addAndMakeVisible (row->label);
        addAndMakeVisible (row->slider);
    }

    // 26 px is a 24 px row plus its 2 px gap: ten rows give 268, and none gives the minimum of 56.
    setSize (380, juce::jmax (26 * rows.size() + 8, 56));
    startTimer (66);
}

GenericPluginEditor::~GenericPluginEditor()
{
    stopTimer();
}

void GenericPluginEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff232323));
}

void GenericPluginEditor::resized()
{
    const auto inner = juce::jmax (getWidth() - 8, 0);
    const auto labelWidth = juce::jmin (inner, 120);
    auto y = 4, free = getHeight() - 8;

    for (auto* row : rows)
    {
        // With 30 px free, one row takes 24 + 2, the next gets the remaining 4, and later ones get
        // height 0.
        const auto h = juce::jmax (juce::jmin (free, 24), 0);
        row->label.setBounds (4, y, labelWidth, h);
        row->slider.setBounds (labelWidth + 4, y, inner - labelWidth, h);
        const auto step = h + juce::jmax (juce::jmin (free - h, 2), 0);
        y += step;
        free -= step;
    }
}

void GenericPluginEditor::timerCallback()
{
    for (auto* row : rows)
    {
        if (zell::editors::isHeld (row->slider))
            continue;

        const auto value = row->parameter->getCurrentValue();

        if (std::abs (row->slider.getValue() - value) > 0.0001)
            row->slider.setValue (value, juce::dontSendNotification);
    }
}
