// The timeline's rows on the benchmark project of 200 tracks and 2,000 clips: TimelineRebuild makes every header
// and clip component again and lays them out (what a change of tracks or clips costs), TimelineLayout only lays
// them out (what every scroll, zoom and clip move costs); TimelineLayoutPeer moves the same children
// without working out where, the floor a layout pays. Run with --benchmark_repetitions and read the medians.

#include "EditBenchProject.h"
#include "timeline/TimelinePanel.h"
#include "tracks/AudioRecorder.h"

#include <benchmark/benchmark.h>

namespace
{
struct TimelineOnBenchProject
{
    TimelineOnBenchProject()
    {
        engine::Edit::Options options{editbench::getEngine(), engine::Edit::createEmptyEditState ("0.1.0"), {}};
        edit = engine::Edit::createEdit (options);
        editbench::fill (*edit);
        panel.setSize (1600, 900);
        panel.setEdit (edit.get());
    }

    ~TimelineOnBenchProject() { panel.setEdit (nullptr); }

    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<engine::Edit> edit;
    AudioRecorder recorder{editbench::getEngine()};
    TimelinePanel panel{editbench::getEngine(), recorder};
};

TimelineOnBenchProject& bench()
{
    static auto* shared = new TimelineOnBenchProject(); // left to the end of the process, as the engine is
    return *shared;
}

void timelineRebuild (benchmark::State& state)
{
    auto& panel = bench().panel;

    for (auto _ : state)
    {
        panel.rebuildComponents();
        panel.resized();
        benchmark::DoNotOptimize (panel.getClipComponents().size());
    }

    state.counters["clips"] = (double)panel.getClipComponents().size();
}

void timelineLayout (benchmark::State& state)
{
    auto& panel = bench().panel;

    for (auto _ : state)
    {
        panel.resized();
        benchmark::DoNotOptimize (panel.getClipComponents().getFirst()->getBounds());
    }
}

// The peer: the framework's own cost of moving the same 2,200 children, with no geometry worked out.
void timelineLayoutPeer (benchmark::State& state)
{
    auto& panel = bench().panel;
    int shift = 0;

    for (auto _ : state)
    {
        shift = 1 - shift;

        for (auto* header : panel.getTrackHeaders())
            header->setBounds (header->getBounds().withX (shift));

        for (auto* clip : panel.getClipComponents())
            clip->setBounds (clip->getBounds().translated (shift == 1 ? 1 : -1, 0));
    }

    panel.resized();
}
} // namespace

BENCHMARK (timelineRebuild)->Name ("TimelineRebuild")->Unit (benchmark::kMillisecond);
BENCHMARK (timelineLayout)->Name ("TimelineLayout")->Unit (benchmark::kMicrosecond);
BENCHMARK (timelineLayoutPeer)->Name ("TimelineLayoutPeer")->Unit (benchmark::kMicrosecond);
