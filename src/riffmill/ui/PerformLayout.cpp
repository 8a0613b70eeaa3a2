#include "riffmill/ui/PerformLayout.h"

#include <cmath>

namespace riffmill
{
namespace
{
constexpr int gap = 8;

/** The set-list row of height h, which takes no space while it is hidden. */
void layoutSetListRow (juce::Rectangle<int>& area, int h, PerformLayout& layout)
{
    if (!layout.setListRowShown)
        return;

    auto row = area.removeFromTop (h);
    area.removeFromTop (gap);
    layout.prev = row.removeFromLeft (90);
    row.removeFromLeft (gap);
    layout.next = row.removeFromRight (90);
    row.removeFromRight (gap);
    layout.setListStatus = row;
}
} // namespace

std::vector<juce::Rectangle<int>> layoutPartBlocks (juce::Rectangle<int> region, const juce::Array<double>& weights,
                                                    int blockCount)
{
    const auto x0 = region.getX(), W = region.getWidth();
    double total = 0.0;

    for (int j = 1; j < weights.size(); ++j)
        total += juce::jmax (0.5, weights[j]);

    // The section blocks share the row after the whole song's block and every gap, so that blocks weighed to fill
    // it stay on one row; each edge is rounded from the running sum, so the widths add up to the row exactly.
    const auto gaps = 6 * juce::jmax (0, blockCount - 2);
    const auto avail = juce::jmax (1, W - 66 - gaps);
    std::vector<juce::Rectangle<int>> blocks;
    int x = x0, y = region.getY();
    double weightBefore = 0.0;

    for (int j = 0; j < blockCount; ++j)
    {
        int width = 60;

        if (j > 0)
        {
            if (total > 0.0)
            {
                const auto v = j < weights.size() ? juce::jmax (0.5, weights[j]) : 1.0;
                const auto edgeBefore = std::lround (weightBefore / total * avail);
                weightBefore += v;
                width = (int)(std::lround (weightBefore / total * avail) - edgeBefore);
                width = width < 46 ? 46 : juce::jmin (width, W);
            }
            else
            {
                width = juce::jmin (90, W);
            }
        }

        if (x + width > x0 + W && x > x0)
        {
            x = x0;
            y += 46;
        }

        blocks.emplace_back (x, y, width, 40);
        x += width + 6;
    }

    return blocks;
}

PerformLayout layoutPerform (const PerformLayoutInput& input)
{
    PerformLayout layout;
    // reduced() leaves no negative size on a panel smaller than 32.
    auto area = juce::Rectangle<int> (input.width, input.height).reduced (16);

    // The top row.
    {
        auto row = area.removeFromTop (30);
        layout.back = row.removeFromLeft (140);
        row.removeFromLeft (10);
        layout.chartButton = row.removeFromRight (100);
        row.removeFromRight (6);
        layout.help = row.removeFromRight (30);
        row.removeFromRight (gap);
        layout.capo = row.removeFromRight (130);
        layout.chartButtonsShown = input.chartOn;
        row.removeFromRight (gap);

        if (input.chartOn)
        {
            layout.sun = row.removeFromRight (50);
            row.removeFromRight (6);
            layout.big = row.removeFromRight (50);
            row.removeFromRight (6);
            layout.aPlus = row.removeFromRight (34);
            row.removeFromRight (4);
            layout.aMinus = row.removeFromRight (34);
            row.removeFromRight (10);
        }

        layout.title = row;
    }

    area.removeFromTop (gap);
    layout.bigChart = input.chartOn && input.bigOn;
    layout.liveControlsShown = !layout.bigChart;
    layout.setListRowShown = input.hasSetList;

    if (layout.bigChart)
    {
        auto row = area.removeFromTop (40);
        area.removeFromTop (gap);
        layout.panic = row.removeFromRight (juce::jmax (70, row.getWidth() / 7));
        row.removeFromRight (gap);
        layout.setList = row.removeFromRight (juce::jmax (90, row.getWidth() / 7));
        row.removeFromRight (gap);
        layout.song = row.removeFromLeft ((row.getWidth() - gap) / 2);
        row.removeFromLeft (gap);
        layout.stop = row;

        layoutSetListRow (area, 32, layout);
        layout.chartShown = true;
        layout.surfaceShown = false;
        layout.chart = area;
        return layout;
    }

    {
        auto row = area.removeFromTop (46);
        area.removeFromTop (gap);
        layout.setList = row.removeFromRight (juce::jmax (110, row.getWidth() / 5));
        row.removeFromRight (gap);
        layout.song = row;
    }

    layoutSetListRow (area, 34, layout);

    {
        auto row = area.removeFromTop (46);
        area.removeFromTop (gap);
        const auto col = juce::jmax (40, (row.getWidth() - 16) / 3);
        layout.liveChords = row.removeFromLeft (col);
        row.removeFromLeft (gap);
        layout.freeRun = row.removeFromLeft (col);
        row.removeFromLeft (gap);
        layout.panic = row.removeFromRight (juce::jmax (56, 2 * row.getWidth() / 5));
        row.removeFromRight (6);
        layout.stop = row;
    }

    {
        auto row = area.removeFromTop (38);
        area.removeFromTop (gap);
        const auto col = juce::jmax (30, (row.getWidth() - 24) / 4);
        layout.oneFinger = row.removeFromLeft (col);
        row.removeFromLeft (gap);
        layout.momentary = row.removeFromLeft (col);
        row.removeFromLeft (gap);
        layout.onBar = row.removeFromLeft (col);
        row.removeFromLeft (gap);
        layout.record = row;
    }

    layout.scope = area.removeFromTop (40);
    area.removeFromTop (gap);

    {
        auto row = area.removeFromTop (40);
        area.removeFromTop (gap);
        const auto col = juce::jmax (40, (row.getWidth() - 16) / 3);
        layout.intro = row.removeFromLeft (col);
        row.removeFromLeft (gap);
        layout.fill = row.removeFromLeft (col);
        row.removeFromLeft (gap);
        layout.ending = row;
    }

    layout.chartShown = input.chartOn;
    layout.surfaceShown = !input.chartOn;

    if (input.chartOn)
    {
        layout.chart = area;
        return layout;
    }

    layout.splitLabel = area.removeFromTop (18);
    area.removeFromTop (gap);

    {
        auto row = area.removeFromTop (30);
        area.removeFromTop (gap);
        const auto col = juce::jmax (50, (row.getWidth() - 24) / 4);
        layout.split = row.removeFromLeft (col);
        row.removeFromLeft (gap);
        layout.lead = row.removeFromLeft (col);
        row.removeFromLeft (gap);
        layout.bass = row.removeFromLeft (col);
        row.removeFromLeft (gap);
        layout.recordMode = row;
    }

    layout.partsLabel = area.removeFromTop (18);
    area.removeFromTop (gap);
    layout.blockRegion = area.removeFromTop (90);
    area.removeFromTop (gap);
    layout.blocks = layoutPartBlocks (layout.blockRegion, input.weights, input.blockCount);

    layout.muteLabel = area.removeFromTop (18);
    area.removeFromTop (gap);

    {
        auto row = area.removeFromTop (36);
        area.removeFromTop (gap);
        const auto n = juce::jmax (1, input.muteCount);
        const auto width = juce::jmax (36, (layout.blockRegion.getWidth() - 6 * (n - 1)) / n);

        for (int i = 0; i < input.muteCount; ++i)
        {
            layout.mutes.push_back (row.removeFromLeft (width));
            row.removeFromLeft (6);
        }
    }

    return layout;
}
} // namespace riffmill
