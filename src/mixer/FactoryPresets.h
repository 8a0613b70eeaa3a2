#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace zell
{

/** One value a factory preset sets: a parameter ID or a state property name, and the value in that parameter's or
    property's own units. When text is present it is the value and value is ignored. The name "lengthBeats" is a
    delay length in beats, turned into the "length" property by the song tempo. */
struct PresetValue
{
    juce::String name;
    double value = 0.0;
    std::optional<juce::String> text;
};

/** A named list of values applied to a plugin as one undoable step. */
struct FactoryPreset
{
    juce::String name;
    std::vector<PresetValue> values;
};

/** The factory presets of a plugin type, in menu order; empty for a type without any. Built once, on first use, and
    shared for the run. Any thread once built; the first call builds it. */
const std::vector<FactoryPreset>& factoryPresetsFor (const juce::String& pluginType);

/** Every plugin type that has factory presets. */
juce::StringArray typesWithFactoryPresets();

} // namespace zell
