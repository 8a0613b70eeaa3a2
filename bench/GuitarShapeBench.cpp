#include "riffmill/engine/ChordVocabulary.h"
#include "riffmill/engine/GuitarPart.h"
#include "riffmill/engine/GuitarShape.h"

#include <benchmark/benchmark.h>

// The guitar fingers every chord of a render with an exhaustive search and caches nothing, so one search must
// stay far below a millisecond even for the seven-note thirteenth chord. Target: < 1 ms per search.
namespace
{
void guitarShapeOfEveryQuality (benchmark::State& state)
{
    const auto& table = riffmill::qualityIntervalTable();
    size_t row = 0;

    for (auto _ : state)
    {
        const auto& quality = table[row++ % table.size()];
        benchmark::DoNotOptimize (riffmill::guitarShape ((int)row % 12, quality.intervals, (int)(row * 5) % 12));
    }
}

void guitarShapeOfThirteenth (benchmark::State& state)
{
    const auto* intervals = riffmill::findQualityIntervals ("dom13");

    for (auto _ : state)
        benchmark::DoNotOptimize (riffmill::guitarShape (7, *intervals, 7));
}

// A 128-chord song through the whole guitar lane. Target: < 50 ms.
void guitarPartOfLongSong (benchmark::State& state)
{
    riffmill::ChordTimeline timeline;
    const char* roots[] = { "C", "A", "F", "G", "E", "D" };
    const char* qualities[] = { "maj", "min7", "maj7", "dom9", "sus4", "dom13" };

    for (int i = 0; i < 128; ++i)
    {
        riffmill::ChordSlot slot;
        slot.note = roots[i % 6];
        slot.quality = qualities[(i / 6) % 6];
        slot.lengthBeats = 4.0;
        slot.sectionId = "Verse";
        timeline.push_back (slot);
    }

    riffmill::ResolvedStyle style;
    style.songParts.guitar = "strum";

    for (auto _ : state)
        benchmark::DoNotOptimize (riffmill::makeGuitarPart (timeline, style, false, 0));
}
} // namespace

BENCHMARK (guitarShapeOfEveryQuality)->Unit (benchmark::kMicrosecond);
BENCHMARK (guitarShapeOfThirteenth)->Unit (benchmark::kMicrosecond);
BENCHMARK (guitarPartOfLongSong)->Unit (benchmark::kMillisecond);
