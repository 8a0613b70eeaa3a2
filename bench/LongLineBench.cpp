#include "riffmill/model/ChartImport.h"
#include "riffmill/model/ChordPro.h"

#include <benchmark/benchmark.h>

// A pasted chart or lyric can hold one very long line; each is walked once, so the time grows with the line's
// length, not its square. Target: 160,000 characters well under 100 ms in either.
namespace
{
/** A chord line and the lyric line under it, each about `characters` long. */
std::pair<juce::String, juce::String> longChartLines (int characters)
{
    juce::String chords, lyric;
    const char* names[] = {"C", "G", "Am", "F"};

    for (int i = 0; chords.length() < characters; ++i)
        chords << juce::String (names[i % 4]).paddedRight (' ', 8);

    for (int i = 0; lyric.length() < characters; ++i)
        lyric << juce::String (juce::CharPointer_UTF8 ("w\xc3\xb6rd ")) << "and ";

    return {chords, lyric};
}
} // namespace

static void chartImportLongLine (benchmark::State& state)
{
    const auto [chords, lyric] = longChartLines ((int)state.range (0));
    const auto chart = "Verse\n" + chords + "\n" + lyric + "\n";

    for (auto _ : state)
        benchmark::DoNotOptimize (riffmill::readChart (chart));

    state.SetComplexityN (state.range (0));
}
BENCHMARK (chartImportLongLine)
    ->RangeMultiplier (2)
    ->Range (10000, 160000)
    ->Unit (benchmark::kMillisecond)
    ->Complexity();

static void chordProLongLine (benchmark::State& state)
{
    const auto lyric = longChartLines ((int)state.range (0)).second;
    juce::StringArray names;

    for (int i = 0; i < state.range (0) / 20; ++i)
        names.add (i % 2 == 0 ? "Am7" : "G/B");

    for (auto _ : state)
        benchmark::DoNotOptimize (riffmill::placeChordsInLine (lyric, names));

    state.SetComplexityN (state.range (0));
}
BENCHMARK (chordProLongLine)->RangeMultiplier (2)->Range (10000, 160000)->Unit (benchmark::kMillisecond)->Complexity();
