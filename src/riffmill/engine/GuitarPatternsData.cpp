/*
 * Holds the guitar's strum, fingerpick and travis figures as tables built on the first call and
 * then shared by reference. Each accessor fills a function-local static through a lambda, which
 * C++ runs once even when threads race to it, so callers may keep the reference but cannot change
 * the data. Steps within a row ascend.
 */
#include "riffmill/engine/GuitarPatterns.h"

#include <utility>

// The program's built-in guitar vocabulary: strum steps and the two picking orders.

namespace riffmill
{
const std::map<juce::String, juce::Array<int>>& guitarPatterns()
{
    static const std::map<juce::String, juce::Array<int>> patterns = []
    {
        struct Row
        {
            const char* id;
            std::initializer_list<int> steps;
        };

        // clang-format off
        const Row rows[] = {
            { "strum",            { 0, 4, 8, 12 } },
            { "eighths",          { 0, 2, 4, 6, 8, 10, 12, 14 } },
            { "chick",            { 4, 12 } },
            { "syncopated",       { 0, 6, 8, 14 } },
            { "offbeat",          { 2, 6, 10, 14 } },
            { "funkChank",        { 2, 3, 6, 10, 11, 14 } },
            { "popStrum",         { 0, 4, 6, 10, 12, 14 } },
            { "waltzStrum",       { 0, 4, 8 } },
            { "waltzChick",       { 4, 8 } },
            { "marchStrum",       { 0, 4 } },
            { "marchChick",       { 4 } },
            { "sixEightStrum",    { 0, 6 } },
            { "sixEightChick",    { 6 } },
            { "twelveEightStrum", { 0, 4, 6, 10 } },
        };
        // clang-format on

        std::map<juce::String, juce::Array<int>> map;
        // The juce::String keys compare by content, so lookups don't depend on the literals'
        // addresses; emplace would keep the first row if an id were repeated.
        for (const auto& row : rows)
            map.emplace (juce::String (row.id), juce::Array<int> (row.steps));
        return map;
    }();
    return patterns;
}

const juce::Array<FingerpickStep>& fingerpickSteps()
{
    static const juce::Array<FingerpickStep> steps = []
    {
        juce::Array<FingerpickStep> rows;
        // The first element spells out std::pair because the bare braces after it have no type to
        // deduce from; dropping it stops the loop compiling.
        for (const auto& [step, token] :
             {std::pair{0, "b0"}, {2, "t"}, {4, "b5"}, {6, "t"}, {8, "b0"}, {10, "t"}, {12, "b5"}, {14, "t"}})
            rows.add ({step, token});
        return rows;
    }();
    return steps;
}

const juce::Array<TravisStep>& travisSteps()
{
    static const juce::Array<TravisStep> steps = []
    {
        juce::Array<TravisStep> rows;
        // Bass falls on steps 0, 4, 8 and 12, alternating kinds 0 and 1, with a treble between.
        for (const auto& [step, kind] : {std::pair{0, 0}, {2, 2}, {4, 1}, {6, 2}, {8, 0}, {10, 2}, {12, 1}, {14, 2}})
            rows.add ({step, kind});
        return rows;
    }();
    return steps;
}
} // namespace riffmill
