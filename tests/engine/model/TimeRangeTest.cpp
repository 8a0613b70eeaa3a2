/*
 * Checks the half-open arithmetic of time and beat ranges, with the start included and the end
 * left out. A table tries overlap and intersection in both argument orders, and compile-time
 * assertions cover ranges built from reversed ends.
 */
#include "engine/model/ClipPosition.h"
#include "engine/model/TimeRange.h"

#include <gtest/gtest.h>

using engine::BeatRange;
using engine::TimeRange;

TEST (TimeRangeTest, RangesAreHalfOpen)
{
    struct Case
    {
        TimeRange a, b;
        bool overlaps;
        TimeRange intersection;
    };
    // Ranges that don't overlap give an empty intersection at the later of the two starts: {5, 6}
    // and {0, 1} give {5, 5} in either order.
    const Case cases[] = {
        {{0.0, 2.0}, {1.0, 3.0}, true, {1.0, 2.0}},
        {{0.0, 2.0}, {2.0, 3.0}, false, {2.0, 2.0}}, // touching only
        {{0.0, 4.0}, {1.0, 2.0}, true, {1.0, 2.0}},
        {{5.0, 6.0}, {0.0, 1.0}, false, {5.0, 5.0}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.a.start);
        EXPECT_EQ (c.a.overlaps (c.b), c.overlaps);
        EXPECT_EQ (c.b.overlaps (c.a), c.overlaps);
        EXPECT_EQ (c.a.getIntersectionWith (c.b), c.intersection);
        EXPECT_EQ (c.b.getIntersectionWith (c.a), c.intersection);
    }

    constexpr auto r = TimeRange::between (3.0, 1.0);
    static_assert (r.start == 1.0 && r.end == 3.0 && r.getLength() == 2.0);
    EXPECT_TRUE (r.contains (1.0));
    EXPECT_FALSE (r.contains (3.0));
    // An inner range may end at the outer end, though the time 3.0 itself lies outside.
    EXPECT_TRUE (r.contains (TimeRange{1.5, 3.0}));
    EXPECT_TRUE ((TimeRange{2.0, 2.0}).isEmpty());

    constexpr auto beats = BeatRange::between (8.0, 4.0);
    static_assert (beats.getLength() == 4.0 && beats.contains (4.0) && !beats.contains (8.0));
}
