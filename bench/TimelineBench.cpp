// The timeline's rows on the benchmark project of 200 tracks and 2,000 clips: TimelineRebuild makes every header
// and clip component again and lays them out (what a change of tracks or clips costs), TimelineLayout only lays
// them out (what every scroll, zoom and clip move costs); TimelineLayoutPeer moves the same children
// without working out where, the floor a layout pays. TimelinePaint draws the visible area as the screen does,
// TimelinePaintPeer its children alone, and TimelinePaintPlain is a plain JUCE paint of the same rectangles (the
// rows, the headers and the controls on them, each clip's shaded body and outline and the automation lanes' tint)
// with no project or components behind them: the goal is TimelinePaint at most 1.2 times it. TimelineTick is the
// refresh timer's tick while playing. Run with --benchmark_repetitions and read the medians.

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

/** The panel on the visible 1920 x 1080 area with the ruler, the tempo and key lanes, the grid and the volume lanes
    shown, for as long as it lives; then back to the rows alone at 1600 x 900. */
struct EveryLaneShown
{
    explicit EveryLaneShown (TimelinePanel& p)
        : panel (p)
    {
        panel.setSize (1920, 1080);
        panel.setShowTempoTrack (true);
        panel.setShowKeyTrack (true);
        panel.setSnapToGrid (true);
        panel.setAutomationMode (true);
    }

    ~EveryLaneShown()
    {
        panel.setAutomationMode (false);
        panel.setSnapToGrid (false);
        panel.setShowKeyTrack (false);
        panel.setShowTempoTrack (false);
        panel.setSize (1600, 900);
    }

    TimelinePanel& panel;
};

// Both paint passes of the panel with its children, on the visible 1920 x 1080 area with the ruler, the tempo and
// key lanes, the grid and the volume lanes shown; the peer paints the children alone.
void paintVisibleArea (benchmark::State& state, bool withPanel)
{
    auto& panel = bench().panel;
    const EveryLaneShown shown (panel);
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
}

// The same picture's rectangles drawn with the framework alone: taken from the panel's layout once, then only
// filled, as a program that kept them ready would.
void timelinePaintPlain (benchmark::State& state)
{
    auto& panel = bench().panel;
    const EveryLaneShown shown (panel);

    struct ClipBox
    {
        juce::Rectangle<float> body;
        juce::Colour top, bottom, strip;
    };

    std::vector<juce::Rectangle<int>> rows, headers, controls;
    std::vector<ClipBox> clips;
    const auto area = panel.getLocalBounds();
    const auto header = panel.getHeaderWidth();

    for (auto* h : panel.getTrackHeaders())
        if (h->getBounds().intersects (area))
        {
            headers.push_back (h->getBounds());
            rows.push_back (h->getBounds().withX (header).withRight (area.getRight()));

            for (auto* control : h->getChildren())
                if (control->isVisible())
                    controls.push_back (control->getBounds() + h->getPosition());
        }

    for (auto* clip : panel.getClipComponents())
        if (clip->getBounds().intersects (area))
        {
            const auto base = clip->getClipColour();
            const auto shade = base.withMultipliedSaturation (0.85f).withBrightness (0.55f);
            clips.push_back (
                {clip->getBounds().toFloat().reduced (0.5f), shade.brighter (0.14f), shade.darker (0.3f), base});
        }

    juce::Image image (juce::Image::ARGB, 1920, 1080, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff15171c));

        for (size_t i = 0; i < rows.size(); ++i)
        {
            g.setColour (i % 2 == 0 ? juce::Colour (0xff20232a) : juce::Colour (0xff1d2026));
            g.fillRect (rows[i]);
        }

        for (const auto& h : headers)
        {
            g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff4b525f), (float)h.getY(),
                                                               juce::Colour (0xff3f4551), (float)h.getBottom()));
            g.fillRect (h);
        }

        g.setColour (juce::Colour (0xff3b414d));

        for (const auto& control : controls)
            g.fillRect (control);

        for (const auto& clip : clips)
        {
            g.setGradientFill (
                juce::ColourGradient::vertical (clip.top, clip.body.getY(), clip.bottom, clip.body.getBottom()));
            g.fillRoundedRectangle (clip.body, 4.0f);
            g.setColour (clip.strip);
            g.fillRoundedRectangle (clip.body.getX() + 1.5f, clip.body.getY() + 1.5f, clip.body.getWidth() - 3.0f, 2.5f,
                                    1.0f);
            g.setColour (juce::Colour (0xff121317));
            g.drawRoundedRectangle (clip.body, 4.0f, 1.0f);
        }

        g.setColour (juce::Colour (0x223affc0));

        for (const auto& row : rows)
            g.fillRect (row);
    }

    state.counters["fps"] = benchmark::Counter ((double)state.iterations(), benchmark::Counter::kIsRate);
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
BENCHMARK (timelinePaintPlain)->Name ("TimelinePaintPlain")->Unit (benchmark::kMillisecond);
BENCHMARK (timelineTick)->Name ("TimelineTick")->Unit (benchmark::kMicrosecond);
