/*
 * Joins the fixed built-in presets and the replaceable user presets, built-in ones first; each
 * list sits in a function-local static created on first use.
 */
#include "riffmill/engine/StyleCatalogue.h"

#include "riffmill/engine/UserPatternRegistry.h"

namespace riffmill
{
const juce::Array<StylePreset>& builtInStylePresets()
{
    static const juce::Array<StylePreset> presets = makeBuiltInStylePresets();
    return presets;
}

namespace
{
juce::Array<StylePreset>& presetRegistry()
{
    static juce::Array<StylePreset> registry;
    return registry;
}
} // namespace

const juce::Array<StylePreset>& userStylePresets()
{
    return presetRegistry();
}

const juce::Array<StylePreset>& setUserStylePresets (const juce::Array<StylePreset>& presets)
{
    return detail::replaceRegistry (presetRegistry(), presets);
}

juce::Array<const StylePreset*> stylePresetsForGenre (const juce::String& genre)
{
    juce::Array<const StylePreset*> result;
    // Iterates by reference, so the stored addresses point into the registry arrays and not at
    // loop copies.
    for (const auto& preset : builtInStylePresets())
        if (preset.genre == genre)
            result.add (&preset);
    for (const auto& preset : userStylePresets())
        if (preset.genre == genre)
            result.add (&preset);
    return result;
}

juce::Array<StylePreset> allStylePresets()
{
    // Plain auto drops the const reference and copies the array, so appending leaves the shared
    // built-in list untouched.
    auto presets = builtInStylePresets();
    presets.addArray (userStylePresets());
    return presets;
}
} // namespace riffmill
