/*
 * Times tempo map lookups in both directions, and the building of a map, with Google Benchmark.
 * The three lookup benchmarks share one fixture, which holds the map and the positions to read;
 * the build benchmark makes its own points and leaves the fixture alone.
 */
#include "engine/model/TempoMap.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// TempoMap lookups with 1,000 tempo points, a third of them glides (32 sub-ramps each) and a third straight ramps,
// read at random positions so the searches do not ride on the cache of the previous call. Target: < 100 ns a call.
namespace
{
struct TempoMapFixture
{
    std::unique_ptr<engine::TempoMap> map;
    std::vector<double> beats, seconds;

    TempoMapFixture()
    {
        // The fixed seed gives every run the same map and positions, so timings can be compared
        // between runs.
        juce::Random random (1234);
        std::vector<engine::TempoMap::TempoPoint> tempos;
        double beat = 0.0;

        for (int i = 0; i < 1000; ++i)
        {
            // The whole array is built on each pass, so a random number is drawn even when i % 3
            // picks a constant.
            const float curves[] = {1.0f, 0.0f, 0.2f + 0.7f * random.nextFloat()};
            tempos.push_back ({beat, 40.0 + 200.0 * random.nextDouble(), curves[i % 3]});
            // Steps of 1 to 16 beats keep the points strictly ascending, with no two on one beat.
            beat += 1.0 + random.nextInt (16);
        }

        std::vector<engine::TempoMap::TimeSigPoint> timeSigs{{0.0, 4, 4}, {64.0, 7, 8}, {512.0, 3, 4}};
        map = std::make_unique<engine::TempoMap> (std::move (tempos), std::move (timeSigs));

        const double lastBeat = beat + 64.0;
        // Needs the finished map: it turns the beat range into seconds, so both lists span the
        // same stretch.
        const double lastSecond = map->toTime (lastBeat);

        for (int i = 0; i < 4096; ++i)
        {
            beats.push_back (random.nextDouble() * lastBeat);
            seconds.push_back (random.nextDouble() * lastSecond);
        }
    }
};

const TempoMapFixture& getFixture()
{
    // Built on the first call, which each benchmark makes before its timed loop.
    static const TempoMapFixture fixture;
    return fixture;
}
} // namespace

static void tempoMapToTime (benchmark::State& state)
{
    const auto& f = getFixture();
    size_t i = 0;

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (f.map->toTime (f.beats[i]));
        // The mask wraps 4095 + 1 to 0; it must stay one less than the position count, a power of
        // two.
        i = (i + 1) & 4095;
    }

    state.counters["ramps"] = (double)f.map->getRamps().size();
}
BENCHMARK (tempoMapToTime)->Repetitions (5)->ReportAggregatesOnly (true);

static void tempoMapToBeats (benchmark::State& state)
{
    const auto& f = getFixture();
    size_t i = 0;

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (f.map->toBeats (f.seconds[i]));
        i = (i + 1) & 4095;
    }
}
BENCHMARK (tempoMapToBeats)->Repetitions (5)->ReportAggregatesOnly (true);

static void tempoMapToBarsAndBeats (benchmark::State& state)
{
    const auto& f = getFixture();
    size_t i = 0;

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (f.map->toBarsAndBeats (f.seconds[i]));
        i = (i + 1) & 4095;
    }
}
BENCHMARK (tempoMapToBarsAndBeats)->Repetitions (5)->ReportAggregatesOnly (true);

static void tempoMapBuild (benchmark::State& state)
{
    juce::Random random (99);
    std::vector<engine::TempoMap::TempoPoint> tempos;

    for (int i = 0; i < 1000; ++i)
        tempos.push_back ({i * 4.0, 40.0 + 200.0 * random.nextDouble(), i % 2 == 0 ? 0.5f : 1.0f});

    // The points are passed without a move, so they remain for the next iteration.
    for (auto _ : state)
        benchmark::DoNotOptimize (engine::TempoMap (tempos, {}));
}
BENCHMARK (tempoMapBuild)->Unit (benchmark::kMicrosecond)->Repetitions (5)->ReportAggregatesOnly (true);
