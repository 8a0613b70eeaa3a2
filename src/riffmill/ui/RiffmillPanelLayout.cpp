/*
 * Computes the rectangles of the Riffmill panel from its size, lane count and wanted rows, keeping
 * nothing between calls. layoutPanel splits the height into header, toolbar and viewport, then
 * cuts items one after another from a shrinking row rectangle. A cut never takes more than is
 * left, so in a narrow panel the items cut last become narrow or empty first, and the order of the
 * cuts is their order of priority. The strip beside the lanes is placed after them, because its
 * height is the height they took. wantedFeatureRows works out from a song which feature rows
 * should ask for a place.
 */
#include "riffmill/ui/RiffmillPanelLayout.h"

namespace riffmill
{
namespace
{
constexpr int drumLane = 5;

using Rect = juce::Rectangle<int>;

/** Buttons sit a pixel lower and two shorter than their row. */
Rect inset (Rect r)
{
    // A 28 pixel row gives a 26 pixel button. A row of height 1 would come out at -1 after both
    // trims, so anything below 2 gets height 0.
    return r.getHeight() >= 2 ? r.withTrimmedTop (1).withTrimmedBottom (1) : r.withHeight (0);
}

StripRowBounds stripRow (Rect row, int width)
{
    StripRowBounds bounds;
    bounds.visible = true;

    if (width - stripLeft - 12 < 168)
    {
        bounds.button = inset (row);
        return bounds;
    }

    bounds.button = inset (row.withWidth (168));
    const auto sliderWidth = juce::jlimit (0, 150, width - 874);
    bounds.level = {862, row.getY(), sliderWidth, row.getHeight()};
    bounds.mute = inset (Rect (bounds.level.getRight() + 6, row.getY(), 28, row.getHeight()));
    return bounds;
}
} // namespace

int PanelLayout::visibleStripRows() const
{
    int count = 0;

    for (const auto& row : features)
        count += row.visible ? 1 : 0;

    for (const auto& row : blocks)
        count += row.visible ? 1 : 0;

    return count;
}

PanelLayout layoutPanel (const PanelLayoutInput& input)
{
    PanelLayout layout;
    const auto width = juce::jmax (0, input.width), height = juce::jmax (0, input.height);
    const auto laneCount = juce::jmax (0, input.laneCount);

    // Six lanes give 31 * 6 + 97 = 283 pixels. At least five lanes are counted, so the header asks
    // for 252 even with fewer, and it is cut to the panel's height before the toolbar gets up to
    // 52 of the rest.
    const auto headerHeight = juce::jmin (height, (laneRowHeight + laneRowGap) * juce::jmax (5, laneCount) + 97);
    const auto toolbarHeight = juce::jmin (height - headerHeight, 52);
    layout.header = {0, 0, width, headerHeight};
    layout.toolbar = {0, headerHeight, width, toolbarHeight};
    layout.viewport = {10, headerHeight + toolbarHeight + 6, juce::jmax (0, width - 20),
                       juce::jmax (0, height - headerHeight - toolbarHeight - 12)};

    Rect inner (12, 10, juce::jmax (0, width - 24), juce::jmax (0, headerHeight - 20));

    // Title row: the status line takes what the title, the chord button and the starter leave.
    auto row = inner.removeFromTop (26);
    // At width 1000 the row is 976 wide; title and chord button leave 656 for the status line, or
    // 408 when the starter takes its 240 and the gap of 8.
    layout.title = row.removeFromLeft (200);
    layout.biab = row.removeFromRight (120);

    if (input.starterVisible)
    {
        layout.starter = inset (row.removeFromLeft (240));
        row.removeFromLeft (8);
    }

    layout.status = row;

    inner.removeFromTop (8);
    row = inner.removeFromTop (28);
    // Holds row by reference: after row is set to a lane's rectangle below, the same helper cuts
    // from that lane.
    const auto take = [&row] (int amount, int gapAfter = 0)
    {
        const auto taken = row.removeFromLeft (amount);
        row.removeFromLeft (gapAfter);
        return taken;
    };
    layout.genre = take (132, 8);
    layout.variation = take (140, 8);
    layout.key = take (66, 8);
    layout.mode = take (86, 8);
    layout.meter = take (70, 8);
    layout.feel = take (120, 8);
    layout.tempoLabel = take (46);
    layout.tempo = take (116, 4);
    layout.tap = take (40, 8);
    layout.player = take (118, 8);

    // The items above use 1002 pixels with their gaps, and 124 is the two labels (62 and 58) plus
    // one gap of 4. At width 1400 the row has 374 left, so each slider gets (374 - 124) / 2 = 125.
    const auto feelSlider = juce::jlimit (52, 150, (row.getWidth() - 124) / 2);
    const auto sliderPlace = [] (Rect r) { return r.getHeight() >= 8 ? r.reduced (0, 4) : r.withHeight (0); };
    layout.loosenessLabel = take (62);
    layout.looseness = sliderPlace (take (feelSlider, 4));
    layout.dynamicsLabel = take (58);
    layout.dynamics = sliderPlace (take (feelSlider));

    inner.removeFromTop (8);
    const auto laneTop = inner.getY();

    for (int lane = 0; lane < laneCount; ++lane)
    {
        row = inner.removeFromTop (laneRowHeight);
        inner.removeFromTop (laneRowGap);

        LaneRowBounds bounds;
        bounds.name = take (62, 4);
        bounds.solo = inset (take (28, 3));
        bounds.mute = inset (take (28, 6));
        bounds.pattern = take (156, 6);
        const auto instrument = take (168, 10);

        // The instrument place is cut from each lane, used or not, so that the level sliders stay
        // in one column. From drumLane on it is left empty.
        if (lane < drumLane)
            bounds.instrument = inset (instrument);

        bounds.level = take (150);
        layout.lanes.push_back (bounds);
    }

    // The strip beside the lanes: one label, then as many rows as the lanes' height holds.
    const auto stripWidth = width - 696;
    auto block = Rect (stripLeft, laneTop, juce::jmax (0, stripWidth), inner.getY() - laneTop);
    // The test governs the rows as well as the label. The strip needs 362 pixels, so it appears
    // from width 1058: there the level slider is 150 wide and the mute button ends at 1046, 12
    // short of the panel's edge.
    layout.stripLabelVisible = stripWidth >= stripMinWidth;

    if (layout.stripLabelVisible)
    {
        layout.stripLabel = block.removeFromTop (18);

        const auto placeRow = [&] (StripRowBounds& bounds)
        {
            // A row without room keeps its default state, hidden with empty rectangles. With six
            // lanes the strip is 186 high; the label leaves 168, which holds five rows at 31 each,
            // and the 13 left over are too few for a sixth. Feature rows are placed first, so the
            // block rows are the ones to drop out.
            if (block.getHeight() < laneRowHeight)
                return;

            bounds = stripRow (block.removeFromTop (laneRowHeight), width);
            block.removeFromTop (laneRowGap);
        };

        for (size_t i = 0; i < layout.features.size(); ++i)
            if (input.featureRowsWanted[i])
                placeRow (layout.features[i]);

        for (auto& bounds : layout.blocks)
            placeRow (bounds);
    }

    // Toolbar: three commands from the left, the play group and Send from the right.
    const auto top = layout.toolbar.getY();
    row = Rect (12, top + 10, juce::jmax (0, width - 24), juce::jmax (0, toolbarHeight - 20));
    layout.addSection = take (120, 6);
    layout.perform = take (90, 6);
    layout.syncPlay = take (96);

    // Cuts from the right edge inwards, after the three left commands have taken theirs; the part
    // box comes last and is the first to shrink.
    const auto takeRight = [&row] (int amount, int gapBefore = 0)
    {
        const auto taken = row.removeFromRight (amount);
        row.removeFromRight (gapBefore);
        return taken;
    };
    // The row starts 10 below the toolbar's top, so taking 10 off measures from the top again. In
    // a 52 pixel toolbar, 16 gives a height of 20 and 13 gives 26.
    const auto lowered = [toolbarHeight] (Rect r, int down)
    { return r.withY (r.getY() - 10 + down).withHeight (juce::jmax (0, toolbarHeight - 2 * down)); };
    layout.send = takeRight (140, 10);
    layout.masterLabel = takeRight (90);
    layout.masterSlider = lowered (takeRight (110, 8), 16);
    layout.fx = lowered (takeRight (56, 12), 16);
    layout.play = takeRight (80, 6);
    layout.stop = takeRight (80, 6);
    layout.loop = takeRight (60, 6);
    layout.partBox = lowered (takeRight (128), 13);

    return layout;
}

std::array<bool, Song::numFeatureTracks> wantedFeatureRows (const Song& song)
{
    std::array<bool, Song::numFeatureTracks> wanted{};
    bool emptyOffered = false;

    // With tracks used, empty, empty, used the result is true, true, false, true: only the first
    // empty track is offered.
    for (int i = 0; i < Song::numFeatureTracks; ++i)
    {
        if (song.features[i].isUsed())
            wanted[(size_t)i] = true;
        else if (!emptyOffered)
            wanted[(size_t)i] = emptyOffered = true;
    }

    return wanted;
}
} // namespace riffmill
