// The rubber band over the timeline's rows on the benchmark project of 200 tracks and 2,000 clip components:
// LassoDrag is one drag event of the band, which tests every clip component's bounds against it, selects what it
// touches and asks for a repaint of the components whose highlight changed; LassoDragFloor is the framework alone
// painting the same changed components, the floor such a drag event pays on the screen. Each event swaps the band between a small and a large
// rectangle, so every event changes the same components. Run with --benchmark_repetitions and read the medians.

#include "EditBenchProject.h"
#include "timeline/TimelinePanel.h"
#include "tracks/AudioRecorder.h"

#include <benchmark/benchmark.h>

namespace
{
struct LassoOnBenchProject
{
    LassoOnBenchProject()
    {
        engine::Edit::Options options{editbench::getEngine(), engine::Edit::createEmptyEditState ("0.1.0"), {}};
        edit = engine::Edit::createEdit (options);
        editbench::fill (*edit);
        panel.setSize (1600, 900);
        panel.setEdit (edit.get());
        anchor = {panel.getHeaderWidth() + 2, panel.getTopAreaHeight() + 2};
    }

    juce::MouseEvent mouse (juce::Point<int> at)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(),
                                 juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &panel,
                                 &panel, now, anchor.toFloat(), now, 1, false);
    }

    juce::Point<int> bandEnd (bool large) const { return anchor + (large ? juce::Point<int> (1300, 760) : juce::Point<int> (300, 150)); }

    /** The clip components the two bands select differently. */
    juce::Array<ClipComponent*> changedBetweenBands()
    {
        juce::Array<ClipComponent*> selectedBySmall, changed;
        panel.mouseDown (mouse (anchor));
        panel.mouseDrag (mouse (bandEnd (false)));

        for (auto* clip : panel.getClipComponents())
            if (clip->isSelected())
                selectedBySmall.add (clip);

        panel.mouseDrag (mouse (bandEnd (true)));

        for (auto* clip : panel.getClipComponents())
            if (clip->isSelected() != selectedBySmall.contains (clip))
                changed.add (clip);

        panel.mouseUp (mouse (bandEnd (true)));
        return changed;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<engine::Edit> edit;
    AudioRecorder recorder{editbench::getEngine()};
    TimelinePanel panel{editbench::getEngine(), recorder};
    juce::Point<int> anchor;
};

LassoOnBenchProject& bench()
{
    static auto* shared = new LassoOnBenchProject(); // left to the end of the process, as the engine is
    return *shared;
}

void lassoDrag (benchmark::State& state)
{
    auto& b = bench();
    const auto changed = b.changedBetweenBands().size();
    b.panel.mouseDown (b.mouse (b.anchor));
    bool large = false;

    for (auto _ : state)
    {
        large = !large;
        b.panel.mouseDrag (b.mouse (b.bandEnd (large)));
    }

    b.panel.mouseUp (b.mouse (b.bandEnd (large)));
    state.counters["components"] = (double)b.panel.getClipComponents().size();
    state.counters["changed"] = (double)changed;
}

// The floor: the framework repainting the components one drag event changes (each painted where it lies on the
// panel), with no band worked out.
void lassoDragFloor (benchmark::State& state)
{
    auto& b = bench();
    const auto changed = b.changedBetweenBands();
    juce::Image image (juce::Image::ARGB, b.panel.getWidth(), b.panel.getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);

        for (auto* clip : changed)
        {
            juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (clip->getPosition());

            if (g.reduceClipRegion (clip->getLocalBounds()))
                clip->paintEntireComponent (g, false);
        }
    }

    state.counters["changed"] = (double)changed.size();
}
} // namespace

BENCHMARK (lassoDrag)->Name ("LassoDrag")->Unit (benchmark::kMicrosecond);
BENCHMARK (lassoDragFloor)->Name ("LassoDragFloor")->Unit (benchmark::kMicrosecond);
