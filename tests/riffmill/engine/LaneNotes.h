#pragma once

#include "riffmill/engine/GeneratorFunctions.h"

#include <gtest/gtest.h>

#include <ostream>

/*  Notes of a lane whose notes carry no marks (every lane but the piano's): start, end, note and velocity. */

namespace riffmill::test
{
/** One note of a generated lane. */
struct Note
{
    double start = 0.0;
    double end = 0.0;
    int note = 0;
    int velocity = 0;

    bool operator== (const Note&) const = default;
};

inline std::ostream& operator<< (std::ostream& os, const Note& n)
{
    return os << "{" << n.start << "-" << n.end << " p" << n.note << " v" << n.velocity << "}";
}

/** Pairs every note-on with the note-off that follows it directly, checking that the lane is made of such pairs. */
inline std::vector<Note> notesOf (const LaneEvents& events)
{
    std::vector<Note> notes;

    for (size_t i = 0; i + 1 < events.size(); i += 2)
    {
        EXPECT_TRUE (events[i].on);
        EXPECT_FALSE (events[i + 1].on);
        EXPECT_EQ (events[i].note, events[i + 1].note);
        EXPECT_EQ (events[i].mark, -1);
        notes.push_back ({events[i].tick, events[i + 1].tick, events[i].note, events[i].velocity});
    }

    EXPECT_EQ (events.size() % 2, 0u);
    return notes;
}
} // namespace riffmill::test
