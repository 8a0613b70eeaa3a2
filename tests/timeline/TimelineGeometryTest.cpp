#include "timeline/TimelineGeometry.h"

#include <gtest/gtest.h>

namespace
{
zell::TimelineGeometry rowsOf (std::initializer_list<int> stored)
{
    zell::TimelineGeometry geometry;

    for (const auto value : stored)
        geometry.ownHeights.add (zell::ownTrackHeightOf (juce::var (value)));

    return geometry;
}
} // namespace

// Rows of 100 (default), 40 (stored 20), 600 (stored 5000) and 100 (stored 0): heights, row lookup and boundaries.
TEST (TimelineGeometry, RowHeightsLookupsAndBoundaries)
{
    const auto geometry = rowsOf ({-1, 20, 5000, 0});
    EXPECT_EQ (geometry.getTrackHeight (0), 100);
    EXPECT_EQ (geometry.getTrackHeight (1), 40);
    EXPECT_EQ (geometry.getTrackHeight (2), 600);
    EXPECT_EQ (geometry.getTrackHeight (3), 100);
    EXPECT_EQ (geometry.getTrackHeight (9), 100);
    EXPECT_EQ (geometry.getRowsHeight(), 840);
    EXPECT_EQ (geometry.heightOfTracks (6), 1040); // rows past the last count the default
    EXPECT_EQ (geometry.heightOfTracks (-2), -200);

    struct Case
    {
        int y, row;
    };

    for (const auto& c :
         {Case{-1, 0}, Case{-150, -1}, Case{0, 0}, Case{99, 0}, Case{100, 1}, Case{139, 1}, Case{140, 2}, Case{739, 2},
          Case{740, 3}, Case{839, 3}, Case{840 + 30, 4}, Case{840 + 250, 6}})
    {
        SCOPED_TRACE (c.y);
        EXPECT_EQ (geometry.trackIndexAtY (c.y), c.row);
    }

    // Boundaries at 0, 100, 140, 740, 840; 120 lies exactly between 100 and 140 and takes the upper one.
    for (const auto& c : {Case{-40, 0}, Case{49, 0}, Case{50, 0}, Case{51, 1}, Case{120, 1}, Case{121, 2}, Case{440, 2},
                          Case{441, 3}, Case{2000, 4}})
    {
        SCOPED_TRACE (c.y);
        EXPECT_EQ (geometry.rowBoundaryNearestY (c.y), c.row);
    }

    auto fitted = geometry;
    fitted.zoomedToFit = true;
    EXPECT_EQ (fitted.getTrackHeight (2), 100);
    EXPECT_EQ (zell::ownTrackHeightOf (juce::var ("abc")), 0);
    EXPECT_EQ (zell::ownTrackHeightOf (juce::var()), 0);
}

// The area above the rows, the lanes in it, time <-> x and the vertical scroll limit.
TEST (TimelineGeometry, TopAreaLanesAndTimeMapping)
{
    zell::TimelineGeometry geometry;
    EXPECT_EQ (geometry.getTopAreaHeight(), 32);
    EXPECT_FALSE (geometry.isInKeyLane (40));

    geometry.keyLaneShown = true;
    EXPECT_TRUE (geometry.isInKeyLane (32));
    EXPECT_FALSE (geometry.isInKeyLane (56));
    geometry.tempoLaneShown = true;
    EXPECT_TRUE (geometry.isInKeyLane (64));
    EXPECT_FALSE (geometry.isInKeyLane (63));
    geometry.chordLaneShown = true;
    EXPECT_EQ (geometry.getTopAreaHeight(), 32 + 32 + 24 + 36);
    EXPECT_TRUE (geometry.isInChordLane (88));
    EXPECT_FALSE (geometry.isInChordLane (124));

    geometry.view.pixelsPerSecond = 50.0;
    geometry.view.scrollX = -10.0;
    EXPECT_EQ (geometry.timeToX (0.0), 185 + 10);
    EXPECT_EQ (geometry.timeToX (2.0), 185 + 110);
    EXPECT_DOUBLE_EQ (geometry.xToTime (185 + 110), 2.0);

    // No rows: nothing to scroll.
    EXPECT_EQ (geometry.getMaxScrollY (600), 0.0);
    geometry.ownHeights.addArray ({0, 0, 0, 0, 0, 0});
    EXPECT_EQ (geometry.getMaxScrollY (600), 600 - (600 - 124 - 12));
}

// The focus zoom's arithmetic: 70 % of the visible rows for the row, the clip over 90 % of the width, and a 0.01 s
// clip zoomed as if it lasted 0.05 s.
TEST (TimelineGeometry, FocusZoomArithmetic)
{
    zell::TimelineGeometry geometry;
    const auto zoom = zell::focusZoomOnto (geometry, 1200, 700, 4.0, 2.0, 300);
    const auto visible = 700 - 32 - 12;
    const auto wide = 1200.0 - 185 - 12;
    EXPECT_EQ (zoom.trackHeight, (int)(visible * 0.7));
    EXPECT_DOUBLE_EQ (zoom.pixelsPerSecond, wide * 0.9 / 2.0);
    EXPECT_DOUBLE_EQ (zoom.scrollX, 4.0 * zoom.pixelsPerSecond - wide * 0.05);
    EXPECT_DOUBLE_EQ (zoom.scrollY, 300 - visible * 0.1);

    // On a narrow panel (50 pixels of clip area at least) 0.05 s gives 900 pixels a second; 0.01 s would give 4500.
    const auto tiny = zell::focusZoomOnto (geometry, 200, 700, 0.0, 0.01, 0);
    EXPECT_DOUBLE_EQ (tiny.pixelsPerSecond, 50 * 0.9 / 0.05);
    EXPECT_DOUBLE_EQ (tiny.scrollX, -50 * 0.05);
    EXPECT_DOUBLE_EQ (tiny.scrollY, 0.0);

    const auto cramped = zell::focusZoomOnto (geometry, 100, 60, 1.0, 100.0, 0);
    EXPECT_EQ (cramped.trackHeight, 40);
    EXPECT_DOUBLE_EQ (cramped.pixelsPerSecond, 10.0);
}
