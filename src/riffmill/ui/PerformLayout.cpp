/*
 * Computes the Perform screen's rectangles by cutting strips off one shrinking area, so the order
 * of the cuts is the order on screen. layoutPerform() places the top row, then either returns
 * early with the big chart or goes on through the live controls to the chart or the part blocks
 * and mutes. Rectangles of controls that an arrangement leaves out stay empty, and the shown flags
 * tell which groups apply. layoutPartBlocks() does the wrapping of the blocks on its own, without
 * changing the area.
 */
#include "riffmill/ui/PerformLayout.h"

#include <cmath>

namespace riffmill
{
namespace
{
constexpr int gap = 8;

/** Takes a row of height h from the top of the area, and the gap below it. */
juce::Rectangle<int> takeRow (juce::Rectangle<int>& area, int h)
{
    const auto row = area.removeFromTop (h);
    area.removeFromTop (gap);
    return row;
}

/** Splits a row into columns 8 apart, each max (minimum, (w - 8 (n - 1)) / n) wide, the last taking the rest. */
void splitIntoColumns (juce::Rectangle<int> row, int minimum, std::initializer_list<juce::Rectangle<int>*> columns)
{
    const auto n = (int)columns.size();
    // For three columns in a row 401 wide, (401 - 16) / 3 = 128, and the last takes 129. If the
    // minimum makes the columns too wide for the row, the later ones get what is left, down to
    // nothing.
    const auto col = juce::jmax (minimum, (row.getWidth() - gap * (n - 1)) / n);
    auto index = 0;

    for (auto* column : columns)
    {
        if (++index == n)
        {
            *column = row;
            break;
        }

        *column = row.removeFromLeft (col);
        row.removeFromLeft (gap);
    }
}

/** The set-list row of height h, which takes no space while it is hidden. */
void layoutSetListRow (juce::Rectangle<int>& area, int h, PerformLayout& layout)
{
    if (!layout.setListRowShown)
        return;

    auto row = takeRow (area, h);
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

    // Starts at 1 because entry 0 belongs to the whole song, whose block has a fixed width.
    for (int j = 1; j < weights.size(); ++j)
        total += juce::jmax (0.5, weights[j]);

    // The section blocks share the row after the whole song's block and every gap, so that blocks weighed to fill
    // it stay on one row; each edge is rounded from the running sum, so the widths add up to the row exactly.
    const auto gaps = 6 * juce::jmax (0, blockCount - 2);
    // 66 is the whole song's block (60) and the gap after it (6). With W = 178 and four blocks,
    // 178 - 66 - 12 leaves 100 for three sections.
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
                // Three equal weights over 100 pixels have edges at 33, 67 and 100, so the widths
                // are 33, 34 and 33.
                const auto edgeBefore = std::lround (weightBefore / total * avail);
                weightBefore += v;
                width = (int)(std::lround (weightBefore / total * avail) - edgeBefore);
                // The floor of 46 is tested first, so it holds even in a region narrower than
                // that. The running weight is untouched by the clamping; blocks widened here can
                // push later ones onto the next row.
                width = width < 46 ? 46 : juce::jmin (width, W);
            }
            else
            {
                // Reached only when there are no weights past the first, since any other entry
                // adds at least 0.5 to the total.
                width = juce::jmin (90, W);
            }
        }

        // A block already at the left edge never wraps, so one wider than the region can't leave
        // an empty row above it.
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
        // The right-hand buttons are cut from the outer edge inwards and the title takes the
        // remainder, which is 194 pixels less while the chart's four buttons show.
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
    // Big alone has no effect: it is a remembered choice that counts only while Chart is on.
    layout.bigChart = input.chartOn && input.bigOn;
    layout.liveControlsShown = !layout.bigChart;
    layout.setListRowShown = input.hasSetList;

    if (layout.bigChart)
    {
        auto row = takeRow (area, 40);
        // Each share is taken from what is left at that point. A row of 1000 gives Panic 142, SET
        // LIST 850 / 7 = 121, SONG 356 and Stop the last 357.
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
        auto row = takeRow (area, 46);
        layout.setList = row.removeFromRight (juce::jmax (110, row.getWidth() / 5));
        row.removeFromRight (gap);
        layout.song = row;
    }

    layoutSetListRow (area, 34, layout);

    {
        // Stop and Panic share the third column: a slot of 328 gives Panic 131 and, after a gap of
        // 6, Stop 191.
        juce::Rectangle<int> stopSlot;
        splitIntoColumns (takeRow (area, 46), 40, {&layout.liveChords, &layout.freeRun, &stopSlot});
        layout.panic = stopSlot.removeFromRight (juce::jmax (56, 2 * stopSlot.getWidth() / 5));
        stopSlot.removeFromRight (6);
        layout.stop = stopSlot;
    }

    splitIntoColumns (takeRow (area, 38), 30, {&layout.oneFinger, &layout.momentary, &layout.onBar, &layout.record});
    layout.scope = takeRow (area, 40);
    splitIntoColumns (takeRow (area, 40), 40, {&layout.intro, &layout.fill, &layout.ending});

    layout.chartShown = input.chartOn;
    layout.surfaceShown = !input.chartOn;

    if (input.chartOn)
    {
        layout.chart = area;
        return layout;
    }

    layout.splitLabel = takeRow (area, 18);
    splitIntoColumns (takeRow (area, 30), 50, {&layout.split, &layout.lead, &layout.bass, &layout.recordMode});
    layout.partsLabel = takeRow (area, 18);
    // A height of 90 holds two rows of blocks, 40 + 6 + 40 = 86.
    layout.blockRegion = takeRow (area, 90);
    layout.blocks = layoutPartBlocks (layout.blockRegion, input.weights, input.blockCount);

    layout.muteLabel = takeRow (area, 18);

    {
        auto row = takeRow (area, 36);
        // At least 1, so that a panel without mutes doesn't divide by zero. Six mutes across 1000
        // pixels get (1000 - 30) / 6 = 161 each.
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
