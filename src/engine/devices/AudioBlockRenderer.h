#pragma once

#include <juce_core/juce_core.h>

namespace engine
{

/** One device callback as the hub hands it on: the device's input channels, the output channels to add into
    (cleared by the hub before the first renderer runs), the block length and the stream it belongs to. */
struct DeviceBlock
{
    const float* const* inputs = nullptr;
    int numInputs = 0;
    float* const* outputs = nullptr;
    int numOutputs = 0;
    int numSamples = 0;
    double sampleRate = 0.0;
    juce::uint64 blockCounter = 0;
};

/** Something the device hub renders into the device on every block; an edit's playback context is one.

    The hub calls deviceAboutToStart and deviceStopped on the message thread while its callback is stopped, and
    renderBlock on the audio thread, which must not lock, allocate or touch a file.
*/
class AudioBlockRenderer
{
public:
    virtual ~AudioBlockRenderer() = default;

    /** A device starts, or restarts at a new rate or block size. Called before the first renderBlock of it. */
    virtual void deviceAboutToStart (double sampleRate, int maxBlockSize, int outputLatencySamples,
                                     int inputLatencySamples) = 0;

    /** The device stopped; renderBlock is not called until the next deviceAboutToStart. */
    virtual void deviceStopped() = 0;

    /** [audio] Adds this block's output into block.outputs. */
    virtual void renderBlock (const DeviceBlock& block) noexcept = 0;
};

} // namespace engine
