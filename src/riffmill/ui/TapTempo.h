#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <vector>

namespace riffmill
{
/** Tap tempo: the taps of the last measurement and the tempo they give. A pause of more than two seconds starts a
    new measurement; only the last eight taps count. The clock is given, so tests can tap at set times.
    Message thread only. */
class TapTempo
{
public:
    /** The clock reads milliseconds; by default the high-resolution counter. */
    explicit TapTempo (std::function<double()> clockMs = {});

    /** What one tap gives: the status line, and the tempo once four taps are in. */
    struct Result
    {
        juce::String status;
        std::optional<int> bpm;
    };

    /** Takes a tap now and measures; in a compound meter the taps are dotted beats, in cut time half notes. The
        tempo is clamped to minBpm..maxBpm. Nothing is measured (an empty status) when the taps came at one time. */
    Result tap (bool compound, bool cutTime);

    static constexpr int tapsNeeded = 4, tapsKept = 8, minBpm = 40, maxBpm = 240;
    static constexpr double restartAfterMs = 2000.0;

private:
    std::function<double()> clock;
    std::vector<double> taps;
};
} // namespace riffmill
