#include "SixtyFourBarSong.h"

#include "riffmill/engine/SongRenderer.h"

#include <benchmark/benchmark.h>

// A whole render runs the six generators, the Natural passes, the tidy pass and the MIDI writer on the message
// thread, each time the user previews the band. A 64-bar song (intro, verses, choruses, bridge, with an ending
// and a lead-in fill) should render well within a tenth of a second. Target: at most 5 ms.
namespace
{
void renderSixtyFourBars (benchmark::State& state)
{
    const auto song = benchsupport::sixtyFourBarSong();

    for (auto _ : state)
        benchmark::DoNotOptimize (riffmill::renderSong (song));
}
} // namespace

BENCHMARK (renderSixtyFourBars)->Unit (benchmark::kMillisecond);
