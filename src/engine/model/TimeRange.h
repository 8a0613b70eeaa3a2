#pragma once

#include <algorithm>

namespace engine
{

/** A stretch of edit time in seconds, half-open: start is inside, end is not.

    A plain value with constexpr arithmetic. It never converts to or from a BeatRange: going between the two always
    takes a TempoMap. Usable on any thread.
*/
struct TimeRange
{
    double start = 0.0;
    double end = 0.0;

    /** The range between two times given in either order. */
    static constexpr TimeRange between (double a, double b) noexcept
    {
        return a <= b ? TimeRange{a, b} : TimeRange{b, a};
    }

    constexpr double getLength() const noexcept { return end - start; }
    constexpr bool isEmpty() const noexcept { return end <= start; }
    constexpr bool contains (double seconds) const noexcept { return start <= seconds && seconds < end; }
    constexpr bool contains (TimeRange other) const noexcept { return start <= other.start && other.end <= end; }

    /** True when the two share some time; ranges that only touch do not overlap. */
    constexpr bool overlaps (TimeRange other) const noexcept { return start < other.end && other.start < end; }

    /** The shared part, or an empty range at the later start when there is none. */
    constexpr TimeRange getIntersectionWith (TimeRange other) const noexcept
    {
        const auto s = std::max (start, other.start);
        return {s, std::max (s, std::min (end, other.end))};
    }

    constexpr bool operator== (const TimeRange&) const noexcept = default;
};

/** A stretch of beats (quarter notes), half-open, the twin of TimeRange. Usable on any thread. */
struct BeatRange
{
    double start = 0.0;
    double end = 0.0;

    /** The range between two beats given in either order. */
    static constexpr BeatRange between (double a, double b) noexcept
    {
        return a <= b ? BeatRange{a, b} : BeatRange{b, a};
    }

    constexpr double getLength() const noexcept { return end - start; }
    constexpr bool isEmpty() const noexcept { return end <= start; }
    constexpr bool contains (double beat) const noexcept { return start <= beat && beat < end; }
    constexpr bool contains (BeatRange other) const noexcept { return start <= other.start && other.end <= end; }

    /** True when the two share some beats; ranges that only touch do not overlap. */
    constexpr bool overlaps (BeatRange other) const noexcept { return start < other.end && other.start < end; }

    /** The shared part, or an empty range at the later start when there is none. */
    constexpr BeatRange getIntersectionWith (BeatRange other) const noexcept
    {
        const auto s = std::max (start, other.start);
        return {s, std::max (s, std::min (end, other.end))};
    }

    constexpr bool operator== (const BeatRange&) const noexcept = default;
};

} // namespace engine
