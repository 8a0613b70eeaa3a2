#include "engine/model/TempoSequence.h"
#include "engine/model/TimeSigSetting.h"
#include "timeline/TimelineGeometry.h"

#include <gtest/gtest.h>

namespace
{
zell::TimelineView viewOf (double pixelsPerSecond, double scrollX)
{
    zell::TimelineView view;
    view.pixelsPerSecond = pixelsPerSecond;
    view.scrollX = scrollX;
    return view;
}

/** The time at a panel x of a view, as the geometry maps it. */
double timeAt (const zell::TimelineView& view, int x)
{
    zell::TimelineGeometry geometry;
    geometry.view = view;
    return geometry.xToTime (x);
}

struct TempoFixture : public ::testing::Test
{
    juce::ValueTree tree = engine::TempoSequence::createDefaultState(); // 120 BPM, 4/4
    engine::TempoSequence tempo{tree, nullptr};
};
} // namespace

// Zooming about x keeps the time under x, holds the zoom to 10..1000 (doing nothing when that leaves it as it is)
// and never scrolls below -10; at the header's right edge the clip area's left edge stays.
TEST (TimelineNavigation, ZoomAroundXKeepsTheTimeUnderTheMouse)
{
    struct Case
    {
        const char* what;
        double zoom, scroll;
        int x;
        double factor;
        std::optional<double> newZoom;
        bool timeKept;
    };

    for (const auto& c : {Case{"zoom in mid-view", 100.0, 300.0, 185 + 400, 1.2, 120.0, true},
                          Case{"zoom out mid-view", 100.0, 300.0, 185 + 400, 0.8, 80.0, true},
                          Case{"900 by 1.2 is held to 1000", 900.0, 5000.0, 185 + 100, 1.2, 1000.0, true},
                          Case{"at 1000 nothing happens", 1000.0, 5000.0, 185 + 100, 1.2, std::nullopt, true},
                          Case{"at 10 zooming out does nothing", 10.0, 0.0, 500, 0.5, std::nullopt, true},
                          Case{"20 by 0.1 is held to 10", 20.0, 200.0, 185 + 50, 0.1, 10.0, true},
                          Case{"the header's right edge", 100.0, 250.0, 185, 1.2, 120.0, true},
                          Case{"over the header counts as its edge", 100.0, 250.0, 20, 1.2, 120.0, false},
                          Case{"the -10 limit wins", 100.0, -10.0, 185 + 200, 0.5, 50.0, false}})
    {
        SCOPED_TRACE (c.what);
        const auto before = viewOf (c.zoom, c.scroll);
        const auto after = zell::zoomedAroundX (before, c.x, c.factor);
        ASSERT_EQ (after.has_value(), c.newZoom.has_value());

        if (!after)
            continue;

        EXPECT_DOUBLE_EQ (after->pixelsPerSecond, *c.newZoom);
        EXPECT_GE (after->scrollX, -10.0);

        if (c.timeKept)
            EXPECT_NEAR (timeAt (*after, c.x), timeAt (before, c.x), 1e-9);
    }

    EXPECT_NEAR (timeAt (*zell::zoomedAroundX (viewOf (100.0, 250.0), 20, 1.2), 185), 2.5, 1e-9);
    EXPECT_DOUBLE_EQ (zell::zoomedAroundX (viewOf (100.0, -10.0), 185 + 200, 0.5)->scrollX, -10.0);
}

// ensureTimeVisible's arithmetic on a view of 0..10 s (1000 pixels at 100 a second): inside the 10 % margins
// nothing moves; near or past an edge the time lands a quarter into the view, never before -10 pixels.
TEST (TimelineNavigation, ATimeNearOrPastAnEdgeIsScrolledAQuarterIn)
{
    const auto view = viewOf (100.0, 0.0);
    const auto width = view.headerWidth + 1000;

    struct Case
    {
        double seconds;
        std::optional<double> scroll;
    };

    for (const auto& c : {Case{5.0, std::nullopt}, Case{1.0, std::nullopt}, Case{9.0, std::nullopt}, Case{9.5, 700.0},
                          Case{14.0, 1150.0}, Case{0.5, -10.0}, Case{-3.0, -10.0}})
    {
        SCOPED_TRACE (c.seconds);
        EXPECT_EQ (zell::scrollShowingTime (view, width, c.seconds), c.scroll);
    }

    // Scrolled to 20..30 s, a time before the view comes back a quarter in.
    EXPECT_EQ (zell::scrollShowingTime (viewOf (100.0, 2000.0), width, 12.0), 950.0);
    EXPECT_FALSE (zell::scrollShowingTime (view, view.headerWidth, 50.0).has_value()) << "no clip area";
}

// The scroll to the song's end puts it at 80 % of the view; a short song, or none, leaves the view at -10. Zoom to
// fit spreads the song (at least 1 s) over the clip area less 22 pixels with 4 % to spare and shares the visible
// height among the rows.
TEST (TimelineNavigation, SongEndScrollAndZoomToFit)
{
    const auto view = viewOf (100.0, 500.0);
    const auto width = view.headerWidth + 1000; // 10 s visible

    EXPECT_DOUBLE_EQ (zell::scrollShowingSongEnd (view, width, 30.0), (30.0 - 8.0) * 100.0);
    EXPECT_DOUBLE_EQ (zell::scrollShowingSongEnd (view, width, 7.0), -10.0);
    EXPECT_DOUBLE_EQ (zell::scrollShowingSongEnd (view, width, 0.0), -10.0);
    EXPECT_DOUBLE_EQ (zell::scrollShowingSongEnd (view, view.headerWidth, 30.0), (30.0 - 0.8) * 100.0)
        << "at least one second counts as visible";

    auto tall = view;
    tall.scrollY = 240.0;
    tall.defaultTrackHeight = 64;
    const auto fitted = zell::fitSongIntoView (tall, width, 400, 32, 3, 60.0);
    EXPECT_DOUBLE_EQ (fitted.pixelsPerSecond, (1000.0 - 22.0) / (60.0 * 1.04));
    EXPECT_EQ (fitted.defaultTrackHeight, (400 - 32 - 12) / 3);
    EXPECT_EQ (fitted.scrollX, -10.0);
    EXPECT_EQ (fitted.scrollY, 0.0);

    struct Case
    {
        const char* what;
        int width, height, rows;
        double songEnd;
        double zoom;
        int trackHeight;
    };

    for (const auto& c : {Case{"an empty song counts one second", width, 600, 3, 0.0, 978.0 / 1.04, 160},
                          Case{"a wide panel is held to 1000", 185 + 22 + 1100, 600, 3, 0.5, 1000.0, 160},
                          Case{"a long song is held to 10", width, 600, 3, 3600.0, 10.0, 160},
                          Case{"a narrow panel uses 50 pixels", 200, 600, 3, 2.0, 50.0 / 2.08, 160},
                          Case{"many rows are held to 40", width, 600, 30, 60.0, 978.0 / 62.4, 40},
                          Case{"no rows keep the height", width, 600, 0, 60.0, 978.0 / 62.4, 64}})
    {
        SCOPED_TRACE (c.what);
        const auto fit = zell::fitSongIntoView (tall, c.width, c.height, 32, c.rows, c.songEnd);
        EXPECT_NEAR (fit.pixelsPerSecond, c.zoom, 1e-9);
        EXPECT_EQ (fit.defaultTrackHeight, c.trackHeight);
    }
}

// The typed positions of the go-to window at 120 BPM in 4/4 (a bar is 2 s, a beat 0.5 s).
TEST_F (TempoFixture, GoToTextsInFourFour)
{
    struct Case
    {
        const char* text;
        double seconds;
    };

    for (const auto& c :
         {Case{"1:30", 90.0}, Case{"1:30.5", 90.5}, Case{"1:", 60.0}, Case{":45", 45.0}, Case{":", 0.0},
          Case{"0:-5", 0.0}, Case{"5", 8.0}, Case{" 17 ", 32.0}, Case{"5.3", 9.0}, Case{"0", 0.0}, Case{"1", 0.0},
          Case{"-5", 0.0}, Case{"0.1", 0.0}, Case{"abc", 0.0}, Case{"   ", 0.0}, Case{"", 0.0}, Case{"3.0", 4.0}})
    {
        SCOPED_TRACE (c.text);
        EXPECT_NEAR (zell::parseGoToPosition (c.text, tempo), c.seconds, 1e-9);
    }
}

// In 6/8 a typed beat is an eighth note, and a later signature does not change that length.
TEST_F (TempoFixture, GoToBeatsAreTheFirstSignaturesNoteValue)
{
    ASSERT_TRUE (tempo.getTimeSig (0)->setStringTimeSig ("6/8"));
    const auto barTwo = tempo.toBeats (tempo.getBarStartTime (1));
    EXPECT_DOUBLE_EQ (barTwo, 3.0);
    EXPECT_NEAR (zell::parseGoToPosition ("2.2", tempo), tempo.toTime (barTwo + 0.5), 1e-9);

    auto later = tempo.insertTimeSig (tempo.getBarStartTime (2));
    ASSERT_NE (later, nullptr);
    ASSERT_TRUE (later->setStringTimeSig ("4/4"));
    const auto barFour = tempo.toBeats (tempo.getBarStartTime (3));
    EXPECT_NEAR (zell::parseGoToPosition ("4.3", tempo), tempo.toTime (barFour + 1.0), 1e-9);
}

// The grid at 120 BPM with a step of one beat: halves go forward, times at or below 0 give 0; a half-beat step.
TEST_F (TempoFixture, SnapToTheGrid)
{
    struct Case
    {
        double seconds, step, snapped;
    };

    for (const auto& c : {Case{0.26, 1.0, 0.5}, Case{0.24, 1.0, 0.0}, Case{0.25, 1.0, 0.5}, Case{-1.0, 1.0, 0.0},
                          Case{0.0, 1.0, 0.0}, Case{1.1, 1.0, 1.0}, Case{0.13, 0.5, 0.25}, Case{0.12, 0.5, 0.0}})
    {
        SCOPED_TRACE (juce::String (c.seconds) + " by " + juce::String (c.step));
        EXPECT_NEAR (zell::snapTimeToGrid (tempo, c.seconds, c.step), c.snapped, 1e-9);
    }
}

// Chord edges at 100 pixels a second reach 8 pixels (0.08 s): with the grid off an edge 0.07 s away wins and one
// 0.09 s away does not; with the grid on an edge wins only when nearer than the grid point.
TEST (TimelineNavigation, ChordEdgesWithinEightPixels)
{
    struct Case
    {
        const char* what;
        double seconds, gridResult;
        bool gridOn;
        juce::Array<double> edges;
        double snapped;
    };

    for (const auto& c : {Case{"grid off, 0.07 s away", 1.0, 1.0, false, {1.07}, 1.07},
                          Case{"grid off, 0.09 s away", 1.0, 1.0, false, {1.09}, 1.0},
                          Case{"grid off, the nearer of two", 1.0, 1.0, false, {0.95, 1.03}, 1.03},
                          Case{"grid on, the edge is nearer", 1.2, 1.0, true, {1.25}, 1.25},
                          Case{"grid on, the grid is nearer", 1.04, 1.0, true, {1.1}, 1.0},
                          Case{"grid on with Shift: the grid result is the time", 1.04, 1.04, true, {1.1}, 1.04},
                          Case{"never below 0", -0.03, 0.0, false, {-0.05}, 0.0}})
    {
        SCOPED_TRACE (c.what);
        EXPECT_NEAR (zell::snapToNearestEdge (c.seconds, c.gridResult, c.gridOn, 100.0, c.edges), c.snapped, 1e-9);
    }
}

// A song ending at 30 s viewed with 10 s visible gives a horizontal range of 0..40 s; with no clips the range is
// one view; the vertical range is the rows' height or the visible height.
TEST (TimelineNavigation, ScrollBarRanges)
{
    zell::TimelineGeometry geometry;
    geometry.view = viewOf (100.0, 500.0);
    geometry.ownHeights.addArray ({0, 0, 0, 0, 0, 0, 0, 0});
    const auto width = geometry.view.headerWidth + 1012, height = 32 + 500 + 12;

    auto ranges = zell::scrollBarRangesFor (geometry, width, height, 30.0);
    EXPECT_DOUBLE_EQ (ranges.horizontalSize, 10.0);
    EXPECT_DOUBLE_EQ (ranges.horizontalTotal, 40.0);
    EXPECT_DOUBLE_EQ (ranges.horizontalStart, 5.0);
    EXPECT_DOUBLE_EQ (ranges.verticalSize, 500.0);
    EXPECT_DOUBLE_EQ (ranges.verticalTotal, 800.0);

    geometry.view.scrollX = -10.0;
    geometry.ownHeights.clearQuick();
    ranges = zell::scrollBarRangesFor (geometry, width, height, 0.0);
    EXPECT_DOUBLE_EQ (ranges.horizontalTotal, 10.0);
    EXPECT_DOUBLE_EQ (ranges.horizontalStart, 0.0);
    EXPECT_DOUBLE_EQ (ranges.verticalTotal, 500.0);
}
