/*
 * Turns a hand-written table of bass figures into a map keyed by pattern id. Table and map are
 * built together in the initializer of a function-local static, so the first call does the work
 * and later calls return a reference to the same map.
 */
#include "riffmill/engine/BassPatterns.h"

// The program's built-in bass vocabulary, written as step:code pairs.

namespace riffmill
{
const std::map<juce::String, juce::Array<BassStep>>& bassPatterns()
{
    // C++ runs this initializer once, even when several threads make the first call together, and
    // references into the map stay valid until static destruction.
    static const std::map<juce::String, juce::Array<BassStep>> patterns = []
    {
        // A temporary form for the table. An initializer_list does not own its steps, so they must
        // be copied into arrays before the lambda returns.
        struct Row
        {
            const char* id;
            // A negative code goes below the anchor: the -5 in twoStep over anchor 36 gives 31, an
            // octave under the 43 that code 7 would give.
            std::initializer_list<BassStep> steps;
        };

        // clang-format off
        const Row rows[] = {
            { "rootFifth",        { { 0, 0 }, { 8, 7 } } },
            { "rootHold",         { { 0, 0 } } },
            { "rootPulse",        { { 0, 0 }, { 4, 0 }, { 8, 0 }, { 12, 0 } } },
            { "boomChick",        { { 0, 0 }, { 4, 7 }, { 8, 0 }, { 12, 7 } } },
            { "twoStep",          { { 0, 0 }, { 8, -5 } } },
            { "driving",          { { 0, 0 }, { 2, 0 }, { 4, 0 }, { 6, 0 },
                                    { 8, 0 }, { 10, 0 }, { 12, 0 }, { 14, 0 } } },
            { "boogie",           { { 0, 0 }, { 2, 4 }, { 4, 7 }, { 6, 9 },
                                    { 8, 10 }, { 10, 9 }, { 12, 7 }, { 14, 4 } } },
            { "octave",           { { 0, 0 }, { 2, 12 }, { 4, 0 }, { 6, 12 },
                                    { 8, 0 }, { 10, 12 }, { 12, 0 }, { 14, 12 } } },
            { "synco",            { { 0, 0 }, { 6, 0 }, { 8, 7 }, { 14, 0 } } },
            { "reggae",           { { 0, 0 }, { 8, 0 }, { 11, 7 }, { 14, 0 } } },
            { "funkSynco",        { { 0, 0 }, { 3, 0 }, { 6, 0 }, { 8, 7 }, { 10, 0 }, { 14, 0 } } },
            { "bossaBass",        { { 0, 0 }, { 6, 7 }, { 8, 0 }, { 14, 7 } } },
            { "waltzBass",        { { 0, 0 }, { 4, 7 }, { 8, 7 } } },
            { "waltzRoot",        { { 0, 0 } } },
            { "marchBass",        { { 0, 0 }, { 4, 7 } } },
            { "marchRoot",        { { 0, 0 } } },
            { "sixEightBass",     { { 0, 0 }, { 6, 7 } } },
            { "sixEightRoot",     { { 0, 0 } } },
            { "sixEightDrive",    { { 0, 0 }, { 2, 0 }, { 4, 0 }, { 6, 0 }, { 8, 0 }, { 10, 0 } } },
            { "sixEightWalk",     { { 0, 0 }, { 6, 7 }, { 10, 12 } } },
            { "twelveEightBass",  { { 0, 0 }, { 4, 0 }, { 6, 4 }, { 10, 4 } } },
            { "twelveEightBassB", { { 0, 7 }, { 4, 7 }, { 6, 9 }, { 10, 9 } } },
            { "twelveEightWalk",  { { 0, 0 }, { 6, 7 } } },
            { "twelveEightWalkB", { { 0, 12 }, { 6, 7 } } },
        };
        // clang-format on

        std::map<juce::String, juce::Array<BassStep>> map;
        for (const auto& row : rows)
        {
            juce::Array<BassStep> steps;
            // Table order is kept, so steps stay ascending as written; step 8 falls 8 * 120 = 960
            // ticks into the slot.
            for (const auto& s : row.steps)
                steps.add (s);
            // emplace keeps the first entry for an id, so a second row with the same id would be
            // dropped silently.
            map.emplace (juce::String (row.id), std::move (steps));
        }
        return map;
    }();
    return patterns;
}
} // namespace riffmill
