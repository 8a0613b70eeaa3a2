/*
 * Renders the built-in piano figures over a single chord and compares the notes with hand-written
 * ones. A test builds a ChordSlot and a style that names the figure, makePianoPart turns them into
 * events, and these are read back as PianoNote values of start, end, pitch, velocity and flag.
 * Times are ticks, 480 to a quarter note and 120 to a step. A second test turns looseness and
 * swing on to pin which timing offset a figure uses. The last one checks the index walk of
 * zigzagIndex by itself.
 */
#include "riffmill/engine/PianoFigures.h"
#include "riffmill/engine/PianoPart.h"

#include "PianoTestNotes.h"
#include "UserRegistryGuard.h"

#include <gtest/gtest.h>

namespace riffmill
{
namespace
{
using test::PianoNote;
using Notes = test::PianoNotes;
using test::chordOf;
using test::operator+;

// Gives the velocity expected for a base value at a step of the slot, so the tables can state the
// bases and leave the accents to one shared helper.
int hv (int base, int step)
{
    return test::plainVelocity (base, step);
}

// Makes a C major slot. Lengths count quarter notes in compound meters too: a 6/8 bar is 3 beats
// with compound set, which gives 1440 ticks or 12 steps.
ChordSlot cSlot (double beats, int beatsPerBar, bool compound)
{
    ChordSlot s;
    s.note = "C";
    s.quality = "maj";
    s.lengthBeats = beats;
    s.beatsPerBar = beatsPerBar;
    s.meterBeats = beatsPerBar;
    s.compound = compound;
    s.sectionId = "Verse";
    return s;
}

// Only the piano id is set. The feel keeps its defaults, on which the exact ticks and velocities
// in the table depend.
ResolvedStyle pianoStyle (const juce::String& id)
{
    ResolvedStyle style;
    style.songParts.piano = id;
    return style;
}

// Plays one slot as a whole timeline, so it starts at tick 0 and no earlier chord can influence
// its voicing. The last argument is the arranger switch, off here.
Notes render (const ChordSlot& slot, const ResolvedStyle& style)
{
    return test::pianoNotesOf (makePianoPart ({slot}, style, false));
}

// makePianoPart also looks among the user patterns, and one named like a figure plays in the
// figure's place, so these tests use the registry fixture.
class PianoFigures : public test::UserRegistryTest
{
};
} // namespace

// C major, voiced 60 64 67 with the bass note 48; no looseness, so every velocity is the base plus the accent of
// its step.
TEST_F (PianoFigures, EachFigureOnCMajor)
{
    // One held chord written in two parts because the flags differ: in these broken figures, notes
    // below middle C (60) carry 0 and those from 60 up carry 1. Start, length and velocity are the
    // same for the four notes.
    const Notes cMajorLH = chordOf (0, 1440, {48, 55}, hv (48, 0), 0) + chordOf (0, 1440, {60, 64}, hv (48, 0), 1);

    struct Case
    {
        const char* id;
        // The slot's length, which can be shorter than the bar: arpTriplet gets 2 beats of a
        // 4-beat bar.
        double beats;
        int beatsPerBar;
        bool compound;
        Notes expected;
    };

    // arpUp splits four beats into four notes of 480 ticks: 60, 64, 67, then the root an octave
    // up, 72. In other figures notes ring into the next: arp16 starts one every 120 ticks and
    // holds it for 276. Where starts fall between steps the accent still needs a whole one:
    // arpUpDown uses the nearest, so tick 320 (step 2.67) counts as step 3, while arpTriplet
    // simply counts its notes, 0 to 5.
    const Case cases[] = {
        {"arpUp",
         4,
         4,
         false,
         {{0, 480, 60, hv (70, 0), 1},
          {480, 960, 64, hv (70, 4), 1},
          {960, 1440, 67, hv (70, 8), 1},
          {1440, 1920, 72, hv (70, 12), 1}}},
        {"arpUpSlow", 4, 4, false, {{0, 960, 60, hv (70, 0), 1}, {960, 1920, 64, hv (70, 8), 1}}},
        {"arpTriplet",
         2,
         4,
         false,
         {{0, 960, 48, hv (50, 0), 0},
          {0, 368, 60, hv (66, 0), 1},
          {160, 528, 64, hv (54, 1), 1},
          {320, 688, 67, hv (54, 2), 1},
          {480, 848, 72, hv (66, 3), 1},
          {640, 1008, 76, hv (54, 4), 1},
          {800, 1168, 79, hv (54, 5), 1}}},
        {"arp16",
         1,
         4,
         false,
         {{0, 480, 48, hv (50, 0), 0},
          {0, 276, 60, hv (66, 0), 1},
          {120, 396, 64, hv (54, 1), 1},
          {240, 516, 67, hv (54, 2), 1},
          {360, 636, 72, hv (54, 3), 1}}},
        {"sixEightArp",
         3,
         3,
         true,
         {{0, 1440, 48, hv (52, 0), 0},
          {0, 276, 60, hv (66, 0), 1},
          {240, 516, 64, hv (54, 2), 1},
          {480, 756, 67, hv (54, 4), 1},
          {720, 996, 72, hv (66, 6), 1},
          {960, 1236, 76, hv (54, 8), 1},
          {1200, 1476, 79, hv (54, 10), 1}}},
        {"sixEightBroken", 3, 3, true,
         cMajorLH + Notes{{0, 288, 72, hv (60, 0), 1},
                          {240, 528, 76, hv (48, 2), 1},
                          {480, 768, 79, hv (48, 4), 1},
                          {720, 1008, 84, hv (60, 6), 1},
                          {960, 1248, 72, hv (48, 8), 1},
                          {1200, 1488, 76, hv (48, 10), 1}}},
        {"sixEightRoll", 3, 3, true,
         cMajorLH + Notes{{0, 288, 72, hv (60, 0), 1},
                          {240, 528, 76, hv (48, 2), 1},
                          {480, 768, 79, hv (48, 4), 1},
                          {720, 1008, 81, hv (60, 6), 1},
                          {960, 1248, 86, hv (48, 8), 1},
                          {1200, 1488, 81, hv (48, 10), 1}}},
        {"sixEightStab", 3, 3, true,
         Notes{{0, 312, 48, hv (58, 0), 0}} + chordOf (0, 312, {60, 64, 67}, hv (70, 0), 0) +
             Notes{{720, 1032, 48, hv (50, 6), 0}} + chordOf (720, 1032, {60, 64, 67}, hv (60, 6), 0)},
        {"sixEightAlberti",
         3,
         3,
         true,
         {{0, 1440, 48, hv (50, 0), 0},
          {0, 264, 60, hv (62, 0), 1},
          {240, 504, 67, hv (50, 2), 1},
          {480, 744, 64, hv (50, 4), 1},
          {720, 984, 67, hv (62, 6), 1},
          {960, 1224, 60, hv (50, 8), 1},
          {1200, 1464, 67, hv (50, 10), 1}}},
        {"comp", 4, 4, false,
         chordOf (0, 180, {60, 64, 67}, hv (66, 0), 0) + chordOf (720, 900, {60, 64, 67}, hv (74, 6), 0) +
             chordOf (1200, 1380, {60, 64, 67}, hv (74, 10), 0)},
        {"comp", // half a bar reaches steps 0 and 6 only
         2, 4, false, chordOf (0, 180, {60, 64, 67}, hv (66, 0), 0) + chordOf (720, 900, {60, 64, 67}, hv (74, 6), 0)},
        {"pulseStab", 4, 4, false,
         chordOf (0, 132, {60, 64, 67}, hv (74, 0), 0) + chordOf (360, 492, {60, 64, 67}, hv (60, 3), 0) +
             chordOf (720, 852, {60, 64, 67}, hv (60, 6), 0) + chordOf (1200, 1332, {60, 64, 67}, hv (60, 10), 0) +
             chordOf (1320, 1452, {60, 64, 67}, hv (60, 11), 0) + chordOf (1680, 1812, {60, 64, 67}, hv (60, 14), 0)},
        {"block", 4, 4, false, chordOf (0, 1920, {60, 64, 67}, hv (62, 0), 0)},
        {"rolledChord",
         4,
         4,
         false,
         {{0, 1920, 60, hv (56, 0), 0}, {40, 1920, 64, hv (59, 0), 0}, {80, 1920, 67, hv (62, 0), 0}}},
        {"broken",
         4,
         4,
         false,
         {{0, 408, 60, hv (56, 0), 1},
          {240, 648, 67, hv (56, 2), 1},
          {480, 888, 64, hv (56, 4), 1},
          {720, 1128, 67, hv (56, 6), 1},
          {960, 1368, 60, hv (56, 8), 1},
          {1200, 1608, 67, hv (56, 10), 1},
          {1440, 1848, 64, hv (56, 12), 1},
          {1680, 2088, 67, hv (56, 14), 1}}},
        {"flow",
         4,
         4,
         false,
         {{0, 1920, 60, hv (60, 0), 1},
          {480, 1920, 64, hv (60, 4), 1},
          {960, 1920, 67, hv (60, 8), 1},
          {1440, 1920, 72, hv (60, 12), 1}}},
        {"stride", 4, 4, false,
         Notes{{0, 312, 48, hv (64, 0), 0}} + chordOf (480, 792, {60, 64, 67}, hv (56, 4), 0) +
             Notes{{960, 1272, 48, hv (64, 8), 0}} + chordOf (1440, 1752, {60, 64, 67}, hv (56, 12), 0)},
        {"stride", // two beats: the bass on step 0, the chord on step 4
         2, 4, false, Notes{{0, 312, 48, hv (64, 0), 0}} + chordOf (480, 792, {60, 64, 67}, hv (56, 4), 0)},
        {"arpUpDown",
         4,
         4,
         false,
         {{0, 320, 60, hv (66, 0), 1},
          {320, 640, 64, hv (66, 3), 1},
          {640, 960, 67, hv (66, 5), 1},
          {960, 1280, 72, hv (66, 8), 1},
          {1280, 1600, 67, hv (66, 11), 1},
          {1600, 1920, 64, hv (66, 13), 1}}},
        {"ballad",
         4,
         4,
         false,
         {{0, 1920, 48, hv (60, 0), 0},
          {480, 1920, 64, hv (54, 4), 1},
          {960, 1920, 67, hv (54, 8), 1},
          {1440, 1920, 64, hv (54, 12), 1}}},
        {"twelveEightTriplets", 3, 3, true,
         chordOf (0, 216, {60, 64, 67}, hv (64, 0), 0) + Notes{{0, 720, 48, hv (60, 0), 0}} +
             chordOf (240, 456, {60, 64, 67}, hv (50, 2), 0) + chordOf (480, 696, {60, 64, 67}, hv (50, 4), 0) +
             chordOf (720, 936, {60, 64, 67}, hv (64, 6), 0) + Notes{{720, 1440, 48, hv (60, 6), 0}} +
             chordOf (960, 1176, {60, 64, 67}, hv (50, 8), 0) + chordOf (1200, 1416, {60, 64, 67}, hv (50, 10), 0)},
    };

    juce::StringArray covered;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " over " + juce::String (c.beats) + " beats");
        // The row is const, so a copy is sorted. Rows can then be written hand by hand without
        // following the order in which the rendered notes come back.
        auto expected = c.expected;
        test::sortNotes (expected);
        EXPECT_EQ (render (cSlot (c.beats, c.beatsPerBar, c.compound), pianoStyle (c.id)), expected);
        // comp and stride have two rows each. Adding an id once keeps the count comparable with
        // the number of figures.
        covered.addIfNotAlreadyThere (c.id);
    }

    // An equal count and the containment loop below together mean that the rows and the figures
    // are the same set. A new figure fails here until it gets a row.
    EXPECT_EQ (covered.size(), pianoFigureIds().size()); // every figure has its row
    for (const auto& id : pianoFigureIds())
        EXPECT_TRUE (covered.contains (id)) << id;
}

TEST_F (PianoFigures, BassFollowsTheSlashAndTimingFollowsItsLayer)
{
    auto slot = cSlot (4, 4, false);
    // The root C sits at 48. The E above it would be 52, which is too high, so the held bass must
    // be the E below, 40.
    slot.bass = "E";

    // The held bass of a slash chord is its bass note at or below r + 48, and counts as a chord note.
    const auto ballad = render (slot, pianoStyle ("ballad"));
    // Stops the test before front() is called on an empty vector.
    ASSERT_FALSE (ballad.empty());
    EXPECT_EQ (ballad.front(), (PianoNote{0, 1920, 40, hv (60, 0), 0}));

    // Stabs take the humanised step time (looseness and swing); stride, ballad and the arpeggios only the extra
    // looseness above the genre's.
    auto style = pianoStyle ("comp");
    // The looseness values differ and swing is on, so that the two timing functions can give
    // different offsets. Expected starts are computed with those same functions: what is pinned is
    // which one a figure calls and with which number.
    style.feel.timingLooseness = 20.0;
    style.feel.extraLooseness = 9.0;
    style.feel.swing = 0.5;

    const auto comp = render (cSlot (4, 4, false), style);
    // Three chords of three notes, so index 3 opens the chord on step 6 and index 6 the chord on
    // step 10.
    ASSERT_EQ (comp.size(), 9u);
    EXPECT_EQ (comp[3].start, 720 + humanTiming (6, pianoLane, style.feel));
    EXPECT_EQ (comp[6].start, 1200 + humanTiming (10, pianoLane, style.feel));

    style.songParts.piano = "stride";
    const auto stride = render (cSlot (4, 4, false), style);
    // Bass, chord, bass, chord: 1 + 3 + 1 + 3 notes. Index 1 is the lowest note of the first
    // chord, on step 4.
    ASSERT_EQ (stride.size(), 8u);
    EXPECT_EQ (stride[1].start, 480 + extraTiming (4, style.feel));
    // The end moves with the start, so a shifted chord keeps its 312 ticks.
    EXPECT_EQ (stride[1].end, stride[1].start + 312);

    style.songParts.piano = "arpUp";
    const auto arp = render (cSlot (4, 4, false), style);
    ASSERT_EQ (arp.size(), 4u);
    // The arpeggio passes the note's index, 2, and not its step, 8. Passing the step instead could
    // change the offset.
    EXPECT_EQ (arp[2].start, 960 + extraTiming (2, style.feel));
    // Only the start is shifted, so a late note gets shorter and an early one longer.
    EXPECT_EQ (arp[2].end, 1440); // ends stay on the grid
}

TEST (PianoFigureHelpers, ZigzagWalksUpAndBackWithoutRepeatingEnds)
{
    struct Case
    {
        int size;
        std::vector<int> indexes;
    };

    // The walk repeats after 2 * (size - 1) positions. For size 5 that is 8: position 5 gives 3,
    // position 8 is back at 0 and position 9 gives 1. Sizes below 2 are treated as 2, since a
    // period of 0 could not be used to wrap.
    const Case cases[] = {
        {5, {0, 1, 2, 3, 4, 3, 2, 1, 0, 1}},
        {6, {0, 1, 2, 3, 4, 5, 4, 3, 2, 1, 0}},
        {3, {0, 1, 2, 1, 0}},
        {2, {0, 1, 0, 1}},
        {1, {0, 1, 0, 1}}, // a short cell counts as two
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.size);
        std::vector<int> got;
        for (int k = 0; k < (int)c.indexes.size(); ++k)
            got.push_back (zigzagIndex (k, c.size));
        EXPECT_EQ (got, c.indexes);
    }
}
} // namespace riffmill
