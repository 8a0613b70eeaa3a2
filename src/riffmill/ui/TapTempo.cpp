/*
 * Averages the gaps between recent taps into a tempo and scales it by the kind of beat tapped.
 */
#include "riffmill/ui/TapTempo.h"

namespace riffmill
{
TapTempo::TapTempo (std::function<double()> clockMs)
    : clock (clockMs ? std::move (clockMs) : [] { return juce::Time::getMillisecondCounterHiRes(); })
{
}

TapTempo::Result TapTempo::tap (bool compound, bool cutTime)
{
    const auto now = clock();

    if (!taps.empty() && now - taps.back() > restartAfterMs)
        taps.clear();

    taps.push_back (now);

    // One tap is added per call, so dropping the oldest one is enough to keep the limit.
    if ((int)taps.size() > tapsKept)
        taps.erase (taps.begin());

    const auto count = (int)taps.size();

    if (count < tapsNeeded)
        return {"Tap tempo: keep tapping (" + juce::String (count) + " of " + juce::String (tapsNeeded) + ")", {}};

    // Dividing the whole span by the number of gaps averages them: taps at 0, 500, 1000 and 1500
    // ms give 500 ms, so 120 a minute, or 180 BPM when compound.
    const auto interval = (taps.back() - taps.front()) / (count - 1);

    if (!(interval > 0.0))
        return {};

    const auto tapped = 60000.0 / interval;
    const auto factor = compound ? 1.5 : (cutTime ? 2.0 : 1.0);
    const auto bpm = juce::jlimit (minBpm, maxBpm, juce::roundToInt (tapped * factor));

    juce::String status ("Tap tempo: " + juce::String (bpm) + " BPM");

    if (factor != 1.0)
        status << " (" << juce::roundToInt (tapped) << (compound ? " dotted beats" : " half notes") << " a minute)";

    return {status, bpm};
}
} // namespace riffmill
