#pragma once

#include <juce_core/juce_core.h>

namespace engine
{

/** When a stopped edit's graph may rest: while the transport is stopped and nothing is to be heard, rendering every
    track each block only makes silence, so the device's block is left silent instead. The graph goes on rendering
    until its output has been quiet for the longest plugin tail (at least restAfterSeconds), so a reverb or a
    released note rings out first; something waiting for it (a monitored input, queued live MIDI, a play or a
    jump, a new graph) wakes it for the block at hand.

    The audio thread's own. */
class GraphRest
{
public:
    static constexpr double restAfterSeconds = 1.0;
    /** Output below this (-120 dB) counts as quiet. */
    static constexpr float quietLevel = 1.0e-6f;

    /** [message] The longest tail the graph's plugins report; an endless one (or none that is finite) keeps the
        graph awake. */
    static double quietSecondsFor (double longestTailSeconds) noexcept
    {
        return std::isfinite (longestTailSeconds) ? std::max (restAfterSeconds, longestTailSeconds)
                                                  : std::numeric_limits<double>::infinity();
    }

    /** Whether this block may be left silent. needed: something waits for the graph now (see above). */
    bool mayRest (bool stopped, bool needed, double quietSeconds, double sampleRate) const noexcept
    {
        return stopped && !needed && (double)quietSamples >= quietSeconds * sampleRate;
    }

    /** After a rendered block: how long it was and whether it made any sound. */
    void rendered (int numSamples, bool sounded) noexcept { quietSamples = sounded ? 0 : quietSamples + numSamples; }

    /** Play, a jump or a new graph: the quiet is counted again from now. */
    void wake() noexcept { quietSamples = 0; }

private:
    juce::int64 quietSamples = 0;
};

} // namespace engine
