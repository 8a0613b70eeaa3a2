#pragma once

#include "riffmill/engine/GeneratorFunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <tuple>

/*  Notes of a piano lane for comparisons: start, end, pitch, velocity and figure flag. */

namespace riffmill::test
{
struct PianoNote
{
    double start = 0.0;
    double end = 0.0;
    int pitch = 0;
    int velocity = 0;
    int flag = 0;

    bool operator== (const PianoNote&) const = default;
};

using PianoNotes = std::vector<PianoNote>;

inline std::ostream& operator<< (std::ostream& os, const PianoNote& n)
{
    return os << "{" << n.start << "-" << n.end << " p" << n.pitch << " v" << n.velocity << " f" << n.flag << "}";
}

inline void sortNotes (std::vector<PianoNote>& notes)
{
    std::stable_sort (notes.begin(), notes.end(),
                      [] (const PianoNote& a, const PianoNote& b)
                      { return std::tie (a.start, a.pitch, a.end) < std::tie (b.start, b.pitch, b.end); });
}

/** The notes in the order pianoNotesOf gives them, for comparing with its result. */
inline PianoNotes sorted (PianoNotes notes)
{
    sortNotes (notes);
    return notes;
}

/** One chord: a note of each pitch over the same span. */
inline PianoNotes chordOf (double start, double end, std::initializer_list<int> pitches, int velocity, int flag)
{
    PianoNotes notes;
    for (const int p : pitches)
        notes.push_back ({start, end, p, velocity, flag});
    return notes;
}

/** The notes of a followed by those of b. */
inline PianoNotes operator+ (PianoNotes a, const PianoNotes& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

/** Pairs every note-on with the note-off that directly follows it, sorted by start and pitch. */
inline std::vector<PianoNote> pianoNotesOf (const LaneEvents& events)
{
    std::vector<PianoNote> notes;
    EXPECT_EQ (events.size() % 2, 0u);

    for (size_t i = 0; i + 1 < events.size(); i += 2)
    {
        EXPECT_TRUE (events[i].on && !events[i + 1].on);
        EXPECT_EQ (events[i].note, events[i + 1].note);
        EXPECT_EQ (events[i].mark, events[i + 1].mark);
        notes.push_back ({events[i].tick, events[i + 1].tick, events[i].note, events[i].velocity, events[i].mark});
    }

    sortNotes (notes);
    return notes;
}

/** The notes written as a lane, each note-on followed by its note-off. */
inline LaneEvents laneOf (const std::vector<PianoNote>& notes)
{
    LaneEvents events;
    for (const auto& n : notes)
    {
        events.push_back ({n.start, true, n.pitch, n.velocity, n.flag});
        events.push_back ({n.end, false, n.pitch, 0, n.flag});
    }
    return events;
}

/** The notes that start in [from, to). */
inline std::vector<PianoNote> notesBetween (const std::vector<PianoNote>& notes, double from, double to)
{
    std::vector<PianoNote> result;
    for (const auto& n : notes)
        if (n.start >= from && n.start < to)
            result.push_back (n);
    return result;
}

/** The velocity the piano gives a base at a step with no looseness and the plain accent. */
inline int plainVelocity (int base, int step)
{
    return humanVelocity (base, step, 5, Feel());
}
} // namespace riffmill::test
