#pragma once

#include "riffmill/engine/GeneratorFunctions.h"

#include <gtest/gtest.h>

#include <ostream>

/*  Notes of a lane with no marks (bass, melody) for comparisons: start, end, pitch and velocity. */

namespace riffmill::test
{
struct LaneNote
{
    double start = 0.0;
    double end = 0.0;
    int pitch = 0;
    int velocity = 0;

    bool operator== (const LaneNote&) const = default;
};

inline std::ostream& operator<< (std::ostream& os, const LaneNote& n)
{
    return os << "{" << n.start << "-" << n.end << " p" << n.pitch << " v" << n.velocity << "}";
}

/** Pairs every note-on with the note-off that directly follows it; only the piano lane marks its notes. */
inline std::vector<LaneNote> laneNotesOf (const LaneEvents& events)
{
    std::vector<LaneNote> notes;

    for (size_t i = 0; i + 1 < events.size(); i += 2)
    {
        EXPECT_TRUE (events[i].on && !events[i + 1].on);
        EXPECT_EQ (events[i].note, events[i + 1].note);
        EXPECT_EQ (events[i].mark, -1);
        notes.push_back ({events[i].tick, events[i + 1].tick, events[i].note, events[i].velocity});
    }

    EXPECT_EQ (events.size() % 2, 0u);
    return notes;
}
} // namespace riffmill::test
