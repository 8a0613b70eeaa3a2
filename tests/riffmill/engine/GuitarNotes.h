#pragma once

#include "LaneNotes.h"

#include <algorithm>
#include <cmath>

namespace riffmill::test
{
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
