// The timeline's rows on the benchmark project of 200 tracks and 2,000 clips: TimelineRebuild makes every header
// and clip component again and lays them out (what a change of tracks or clips costs), TimelineLayout only lays
// them out (what every scroll, zoom and clip move costs); TimelineLayoutPeer moves the same children
// without working out where, the floor a layout pays. TimelinePaint draws the visible area as the screen does,
// TimelinePaintPeer its children alone; TimelineTick is the refresh timer's tick while playing. Run with
// --benchmark_repetitions and read the medians.

#include "EditBenchProject.h"
#include "engine/playback/TransportControl.h"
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

// Both paint passes of the panel with its children, on the visible 1920 x 1080 area with the ruler, the tempo and
// key lanes, the grid and the volume lanes shown; the peer paints the children alone.
void paintVisibleArea (benchmark::State& state, bool withPanel)
{
    auto& panel = bench().panel;
    panel.setSize (1920, 1080);
    panel.setShowTempoTrack (true);
    panel.setShowKeyTrack (true);
    panel.setSnapToGrid (true);
    panel.setAutomationMode (true);
    juce::Image image (juce::Image::ARGB, 1920, 1080, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);

        if (withPanel)
        {
            panel.paintEntireComponent (g, false);
            continue;
        }

        for (auto* child : panel.getChildren())
        {
            if (!child->isVisible() || !child->getBounds().intersects (panel.getLocalBounds()))
                continue;

            juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (child->getPosition());

            if (g.reduceClipRegion (child->getLocalBounds()))
                child->paintEntireComponent (g, false);
        }
    }

    state.counters["fps"] = benchmark::Counter ((double)state.iterations(), benchmark::Counter::kIsRate);
    panel.setAutomationMode (false);
    panel.setSnapToGrid (false);
    panel.setShowKeyTrack (false);
    panel.setShowTempoTrack (false);
    panel.setSize (1600, 900);
}

void timelinePaint (benchmark::State& state)
{
    paintVisibleArea (state, true);
}

void timelinePaintPeer (benchmark::State& state)
{
    paintVisibleArea (state, false);
}

// One tick of the 33 ms timer while the transport plays: headers and meters, taps, follow, the playhead's strips.
void timelineTick (benchmark::State& state)
{
    auto& fixture = bench();
    auto& transport = fixture.edit->getTransport();
    transport.setPosition (1.0);
    transport.play();
    double seconds = 1.0;

    for (auto _ : state)
    {
        // A pixel of progress a tick, as playback at this zoom gives, without the device moving it.
        seconds += 0.011;
        transport.setPosition (seconds);
        fixture.panel.timerTick();
    }

    transport.stop();
    state.counters["shareOfPeriod"] = benchmark::Counter ((double)state.iterations() * 0.033,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (timelineRebuild)->Name ("TimelineRebuild")->Unit (benchmark::kMillisecond);
BENCHMARK (timelineLayout)->Name ("TimelineLayout")->Unit (benchmark::kMicrosecond);
BENCHMARK (timelineLayoutPeer)->Name ("TimelineLayoutPeer")->Unit (benchmark::kMicrosecond);
BENCHMARK (timelinePaint)->Name ("TimelinePaint")->Unit (benchmark::kMillisecond);
BENCHMARK (timelinePaintPeer)->Name ("TimelinePaintPeer")->Unit (benchmark::kMillisecond);
BENCHMARK (timelineTick)->Name ("TimelineTick")->Unit (benchmark::kMicrosecond);
