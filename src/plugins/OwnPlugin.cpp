/*
 * Supplies the parts the plugins share. addBoundParameter ties a parameter to a state property and
 * lists it, and restorePluginStateFromValueTree later walks that list, so a parameter added this
 * way is restored without further code. On the audio side, getBlock turns a render context into
 * checked channel pointers, and raisePeaks collects maxima until a reader takes them.
 */
#include "plugins/OwnPlugin.h"

#include <cmath>

namespace zell
{

void raisePeaks (PeakPair& peaks, const float* left, const float* right, int count) noexcept
{
    if (left == nullptr || count <= 0)
        return;

    float a = 0.0f;

    for (int i = 0; i < count; ++i)
        a = std::max (a, std::abs (left[i]));

    float b = a;

    if (right != nullptr)
    {
        b = 0.0f;

        for (int i = 0; i < count; ++i)
            b = std::max (b, std::abs (right[i]));
    }

    // If the reader takes the peak between this load and the store, the store just leaves this
    // block's peak for the next reading.
    if (a > peaks[0].load (std::memory_order_relaxed))
        peaks[0].store (a, std::memory_order_relaxed);

    if (b > peaks[1].load (std::memory_order_relaxed))
        peaks[1].store (b, std::memory_order_relaxed);
}

namespace ParameterText
{
juce::String decibels (float value)
{
    return juce::String (value, 1) + " dB";
}

juce::String threshold (float value)
{
    // The same limit as GateDsp::isActiveThreshold, so "Off" appears exactly when the threshold
    // leaves the gate idle.
    return value <= -79.95f ? juce::String ("Off") : decibels (value);
}

juce::String milliseconds (float value)
{
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    return juce::String ((juce::int64)std::nearbyint ((double)value)) + " ms";
}

float toValue (const juce::String& text)
{
    return text.getFloatValue();
}
} // namespace ParameterText

void OwnPlugin::addBoundParameter (BoundParameter& bound, const juce::String& paramID, const juce::String& name,
                                   const juce::Identifier& property, float minimum, float maximum, float defaultValue,
                                   std::function<juce::String (float)> valueToText)
{
    // The value is tied to its property first, because addParam is then given a pointer to it.
    bound.value.referTo (state, property, getUndoManager(), defaultValue);
    bound.parameter =
        addParam (paramID, name, juce::NormalisableRange<float> (minimum, maximum), defaultValue, &bound.value);
    bound.parameter->valueToStringFunction = std::move (valueToText);
    bound.parameter->stringToValueFunction = ParameterText::toValue;
    // The list keeps the address, so a BoundParameter must not move and must last as long as the
    // plugin uses the list.
    boundParameters.push_back (&bound);
}

void OwnPlugin::restorePluginStateFromValueTree (const juce::ValueTree& from)
{
    for (auto* bound : boundParameters)
    {
        const auto& property = bound->value.getPropertyID();

        if (from.hasProperty (property))
            bound->value.setValue ((float)from[property], getUndoManager());
        else
            state.removeProperty (property, getUndoManager());

        // Stands after both branches, since removing the property changes the value too.
        bound->parameter->backingPropertyChanged();
    }
}

OwnPlugin::Block OwnPlugin::getBlock (const engine::PluginRenderContext& context) noexcept
{
    auto* buffer = context.destBuffer;

    if (buffer == nullptr || context.bufferNumSamples <= 0 || buffer->getNumChannels() <= 0)
        return {};

    const auto start = context.bufferStartSample;
    // Cut at the buffer's end: 512 samples asked from position 100 of a 512-sample buffer give
    // 412. A start beyond the end gives no samples and is turned away below.
    const auto n = std::min (context.bufferNumSamples, buffer->getNumSamples() - start);

    if (start < 0 || n <= 0)
        return {};

    Block block;
    block.numSamples = n;
    block.numChannels = buffer->getNumChannels();
    block.left = buffer->getWritePointer (0, start);
    block.right = block.numChannels >= 2 ? buffer->getWritePointer (1, start) : nullptr;
    return block;
}

} // namespace zell
