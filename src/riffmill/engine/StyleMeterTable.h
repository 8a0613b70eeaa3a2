#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace riffmill
{
/** The meters that have their own lane patterns. */
enum class StyleMeter
{
    twelveEight,
    sixEight,
    twoFour,
    threeFour
};

/** The lanes whose patterns the meter table swaps. */
enum class MeterLane
{
    drums,
    bass,
    guitar,
    piano
};

/** The map from a 4/4 pattern id to its counterpart in the meter, for one lane. Each map is built on the first
    call that needs it and read-only afterwards. */
const std::map<juce::String, juce::String>& meterCounterparts (StyleMeter meter, MeterLane lane);
} // namespace riffmill
