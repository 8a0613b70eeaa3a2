#include "timeline/TimelineRulerGesture.h"

#include <gtest/gtest.h>

// The ruler's press, drag and release as plain rules: the header column is 185 pixels wide, the loop's marks lie at
// x 300 and 500 (2 s to 4 s), the playhead at x 700 and the grid snaps to whole seconds.
namespace
{
using Gesture = zell::TimelineRulerGesture;
using Started = Gesture::Started;

const auto snap = [] (double t) { return std::round (t); };

Gesture::Press pressAt (int x, int y, double time, bool right = false, bool loop = true)
{
    Gesture::Press p;
    p.x = x;
    p.y = y;
    p.rightClick = right;
    p.time = time;
    p.headerWidth = 185;
    p.playheadX = 700;

    if (loop)
        p.loopMarks = zell::LoopRangeMarks{300, 500};

    p.loopStart = 4.0; // given in either order
    p.loopEnd = 2.0;
    return p;
}
} // namespace

TEST (TimelineRulerGesture, APressStartsWhatLiesUnderIt)
{
    struct Case
    {
        const char* what;
        Gesture::Press press;
        Started started;
    };

    const Case cases[] = {
        {"right click on the loop", pressAt (400, 20, 3.0, true), Started::clearLoop},
        {"right click just past its end", pressAt (503, 20, 4.0, true), Started::clearLoop},
        {"right click away from it", pressAt (600, 20, 5.0, true), Started::nothing},
        {"right click on the playhead", pressAt (700, 5, 7.0, true), Started::nothing},
        {"playhead handle", pressAt (712, 20, 7.1), Started::playhead},
        {"left edge", pressAt (305, 12, 2.1), Started::loopEdge},
        {"right edge", pressAt (494, 2, 3.9), Started::loopEdge},
        {"edge too low", pressAt (300, 13, 2.0), Started::newLoop},
        {"inside the range", pressAt (400, 10, 3.0), Started::wholeLoop},
        {"inside, below the bar", pressAt (400, 11, 3.0), Started::newLoop},
        {"no loop", pressAt (400, 5, 3.0, false, false), Started::newLoop},
        {"right click without a loop", pressAt (400, 5, 3.0, true, false), Started::nothing},
    };

    for (const auto& c : cases)
    {
        Gesture gesture;
        EXPECT_EQ (gesture.press (c.press, snap), c.started) << c.what;
    }
}

// The playhead handle is never narrower than 24 pixels at the header column's edge.
TEST (TimelineRulerGesture, ThePlayheadHandleKeepsItsWidthAtTheStart)
{
    auto p = pressAt (205, 20, 0.2, false, false);
    p.playheadX = 185;
    Gesture gesture;
    EXPECT_EQ (gesture.press (p, snap), Started::playhead);
    EXPECT_EQ (gesture.drag (2.6, snap).position, 3.0);
    EXPECT_FALSE (gesture.release()); // the drag put the playhead where it is

    p.x = 210;
    EXPECT_EQ (gesture.press (p, snap), Started::newLoop);
}

// A new loop spans the anchor and the snapped time, smaller first; a click that never moved places the playhead.
TEST (TimelineRulerGesture, ANewLoopSpansTheAnchorAndAClickPlacesThePlayhead)
{
    Gesture gesture;
    ASSERT_EQ (gesture.press (pressAt (600, 20, 5.3, false, false), snap), Started::newLoop);
    EXPECT_EQ (gesture.drag (2.4, snap).loop, juce::Range<double> (2.0, 5.0));
    EXPECT_EQ (gesture.drag (8.6, snap).loop, juce::Range<double> (5.0, 9.0));
    EXPECT_FALSE (gesture.release());
    EXPECT_FALSE (gesture.isActive());

    ASSERT_EQ (gesture.press (pressAt (600, 20, 5.3, false, false), snap), Started::newLoop);
    EXPECT_EQ (gesture.release(), 5.0);
}

// An edge drag keeps the other end; the whole loop keeps its length and where it was grabbed, never before 0.
TEST (TimelineRulerGesture, EdgesAndTheWholeLoopDrag)
{
    Gesture gesture;
    ASSERT_EQ (gesture.press (pressAt (300, 5, 2.0), snap), Started::loopEdge);
    EXPECT_EQ (gesture.drag (0.8, snap).loop, juce::Range<double> (1.0, 4.0));
    EXPECT_EQ (gesture.drag (6.2, snap).loop, juce::Range<double> (4.0, 6.0)); // dragged past the other end
    EXPECT_FALSE (gesture.release());

    ASSERT_EQ (gesture.press (pressAt (500, 5, 4.0), snap), Started::loopEdge);
    EXPECT_EQ (gesture.drag (7.0, snap).loop, juce::Range<double> (2.0, 7.0));
    gesture.release();

    ASSERT_EQ (gesture.press (pressAt (400, 5, 3.0), snap), Started::wholeLoop);
    EXPECT_EQ (gesture.drag (6.2, snap).loop, juce::Range<double> (5.0, 7.0));
    EXPECT_EQ (gesture.drag (0.1, snap).loop, juce::Range<double> (0.0, 2.0));
    EXPECT_EQ (gesture.loopAtEdge (9.0, snap), juce::Range<double> (8.0, 10.0));
    EXPECT_FALSE (gesture.release());
    EXPECT_FALSE (gesture.loopAtEdge (9.0, snap)); // no loop drag runs
}

TEST (TimelineRulerGesture, LoopMarksNeedTwoDistinctPoints)
{
    const auto toX = [] (double t) { return 185 + (int)(t * 100.0); };
    EXPECT_FALSE (zell::loopRangeMarks (2.0, 2.00005, toX));
    const auto marks = zell::loopRangeMarks (4.0, 2.0, toX);
    ASSERT_TRUE (marks);
    EXPECT_EQ (marks->x1, 385);
    EXPECT_EQ (marks->x2, 585);
    EXPECT_EQ (marks->clearBox(), juce::Rectangle<int> (588, 0, 12, 12));
}
