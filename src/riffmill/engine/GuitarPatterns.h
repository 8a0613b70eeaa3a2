#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace riffmill
{
/** The built-in strum patterns by id (the fourteen strum ids of the guitar); each step is one strum of the whole
    chord shape, counted in sixteenths from the chord's start. "twelveEightStrum" covers half a 12/8 bar. Built on
    first use, read-only afterwards. */
const std::map<juce::String, juce::Array<int>>& guitarPatterns();

/** One row of the fingerpick figure: a step and what it plucks ("b0" bass root, "b5" bass fifth, "t" treble). */
struct FingerpickStep
{
    int step = 0;
    juce::String token;
};

/** The fingerpick picking order, eight rows. */
const juce::Array<FingerpickStep>& fingerpickSteps();

/** One row of the travis figure: a step and its kind (0 bass root, 1 alternate bass, 2 treble). */
struct TravisStep
{
    int step = 0;
    int kind = 0;
};

/** The travis picking order, eight rows. */
const juce::Array<TravisStep>& travisSteps();
} // namespace riffmill
