#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/engine/ResolvedStyle.h"

#include <benchmark/benchmark.h>

// Style resolution of a long song: 32 sections of 8 chords, a third in 3/4 and a third with their own lane choices
// and chord patterns. The chord editor asks for a section's lane pattern once per chord it shows, and each ask
// resolves the whole style, so this stays cheap. Target: < 200 us a resolution.
namespace
{
riffmill::Song makeLongSong()
{
    riffmill::Song song;
    song.genre = "jazz";
    song.variation = 2;
    song.songLanePatterns.fill = "tomRoll";

    for (int s = 0; s < 32; ++s)
    {
        riffmill::Section section;
        section.id = "Section " + juce::String (s);
        if (s % 3 == 1)
            section.beatsPerBar = 3;
        if (s % 3 == 2)
        {
            section.lanePatterns.drums = "rock";
            section.lanePatterns.piano = "stride";
        }
        for (int c = 0; c < 8; ++c)
        {
            riffmill::Chord chord;
            if (c == 7)
                chord.drumsPat = "funk";
            section.chords.add (chord);
        }
        song.sections.add (section);
    }
    return song;
}
} // namespace

static void resolveLongSong (benchmark::State& state)
{
    const auto song = makeLongSong();
    for (auto _ : state)
        benchmark::DoNotOptimize (riffmill::resolveStyle (song));
}
BENCHMARK (resolveLongSong)->Repetitions (5)->ReportAggregatesOnly (true);

static void sectionLanePattern (benchmark::State& state)
{
    const auto song = makeLongSong();
    for (auto _ : state)
        benchmark::DoNotOptimize (riffmill::styleLanePattern (song, "Section 17", "drums"));
}
BENCHMARK (sectionLanePattern)->Repetitions (5)->ReportAggregatesOnly (true);
