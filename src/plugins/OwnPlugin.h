#pragma once

#include "engine/plugins/MidiMessageArray.h"
#include "engine/plugins/Plugin.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace zell
{

/** A pair of peak levels (left, right) raised by the audio thread and taken by an editor's timer. */
using PeakPair = std::array<std::atomic<float>, 2>;

/** [audio] Raises each peak to the block's largest absolute sample when that is higher. right may be null, in
    which case the right peak follows the left channel. The audio thread is the only writer apart from the reader's
    reset, so a plain load and store suffice. */
void raisePeaks (PeakPair& peaks, const float* left, const float* right, int count) noexcept;

/** [any] The peak since the last call, leaving 0 behind. */
inline float takePeak (std::atomic<float>& peak) noexcept
{
    return peak.exchange (0.0f);
}

/** Value texts shared by the program's own plugins. */
namespace ParameterText
{
/** One decimal and " dB" ("-12.3 dB"). */
juce::String decibels (float value);

/** "Off" at -79.95 dB or less, otherwise as decibels. */
juce::String threshold (float value);

/** Whole milliseconds, an exact half going to the even neighbour ("150 ms"). */
juce::String milliseconds (float value);

/** The number at the start of the text; the unit is ignored and text without a number gives 0. */
float toValue (const juce::String& text);
} // namespace ParameterText

/** The shape the program's own plugins share: automatable parameters that are one value with a stored property
    (through the edit's undo manager), their restore from another state tree, and the guard every block passes.
    Message thread only unless marked. */
class OwnPlugin : public engine::Plugin
{
public:
    using engine::Plugin::Plugin;

    /** The restore used by the gate and the limiter: each parameter whose property the tree has takes its value;
        a missing property is removed, so the parameter falls back to its default. */
    void restorePluginStateFromValueTree (const juce::ValueTree&) override;

protected:
    /** A parameter and the cached value that stores it. */
    struct BoundParameter
    {
        engine::AutomatableParameter* parameter = nullptr;
        juce::CachedValue<float> value;

        /** [audio] The value now, automation included. */
        float current() const noexcept { return parameter->getCurrentValue(); }
    };

    /** Makes a parameter with a linear, continuous range, bound to property with the edit's undo manager. */
    void addBoundParameter (BoundParameter&, const juce::String& paramID, const juce::String& name,
                            const juce::Identifier& property, float minimum, float maximum, float defaultValue,
                            std::function<juce::String (float)> valueToText);

    /** The channels of one block: null left means there is nothing to do. right is null for a one-channel buffer. */
    struct Block
    {
        float* left = nullptr;
        float* right = nullptr;
        int numSamples = 0;
        int numChannels = 0;
    };

    /** [audio] The common guard: no buffer, no samples or no channels give an empty Block. Writing through the
        pointers marks the buffer as not clear. */
    static Block getBlock (const engine::PluginRenderContext&) noexcept;

private:
    std::vector<BoundParameter*> boundParameters;
};

} // namespace zell
