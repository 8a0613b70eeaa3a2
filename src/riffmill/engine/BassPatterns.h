#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace riffmill
{
/** One note of a built-in bass pattern: where it starts and which pitch it plays. */
struct BassStep
{
    int step = 0; ///< sixteenths from the start of the chord slot (120 ticks each)
    int code = 0; ///< 0 the anchor, 4 the chord's third, 7 its fifth, 12 the anchor's octave, else semitones

    bool operator== (const BassStep&) const = default;
};

/** The built-in bass patterns by id (24 entries: the chooser's ids but "walk", plus "twoStep" and the 12/8 second
    halves "twelveEightBassB" and "twelveEightWalkB"). Built on first use, read-only afterwards. */
const std::map<juce::String, juce::Array<BassStep>>& bassPatterns();
} // namespace riffmill
