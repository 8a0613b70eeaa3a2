#pragma once

#include "riffmill/engine/GeneratorFunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace riffmill::test
{
/** One note of a generated guitar lane. */
struct Note
{
    double start;
    double end;
    int note;
    int velocity;
};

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

/** One strum or picked group: the step it starts on and its notes in playing order. */
struct Stroke
{
    int step;
    std::vector<int> notes;
};

/** Groups notes whose starts lie within a strum's spread of each other; steps count from origin. */
inline std::vector<Stroke> strokesOf (std::vector<Note> notes, double origin = 0.0)
{
    std::stable_sort (notes.begin(), notes.end(), [] (const Note& a, const Note& b) { return a.start < b.start; });
    std::vector<Stroke> strokes;
    double last = -1000.0;

    for (const auto& n : notes)
    {
        if (n.start - last > 25.0)
            strokes.push_back ({(int)std::lround ((n.start - origin) / 120.0), {}});

        strokes.back().notes.push_back (n.note);
        last = n.start;
    }

    return strokes;
}
} // namespace riffmill::test
