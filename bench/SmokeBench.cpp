/*
 * Times building a JUCE string from one literal and appending another.
 */
#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

static void stringConcat (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (juce::String ("Zell") + "box");
}
BENCHMARK (stringConcat);
