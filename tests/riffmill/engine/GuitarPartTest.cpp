/*
 * Tests makeGuitarPart by rendering short chord timelines and comparing exact pitches, ticks and
 * lengths. A test builds slots with slotOf, picks a pattern with styleOf, renders, and passes the
 * events through notesOf to get notes with a start, end and velocity; strokesOf then groups those
 * into strums where the step grid matters. A beat is 480 ticks and a step 120, so the expected
 * numbers can be worked out by hand. User patterns are the exception to this flow: they go through
 * setUserGuitarPatterns, which has to run before the render that should use them.
 */
#include "riffmill/engine/GuitarPart.h"

#include "riffmill/engine/GuitarShape.h"
#include "GuitarNotes.h"
#include "UserRegistryGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace riffmill;
using riffmill::test::notesOf;
using riffmill::test::strokesOf;

namespace
{
// Sets meterBeats equal to beatsPerBar, which suits simple meters only. Compound cases overwrite
// compound and meterBeats afterwards, as the 12/8 half does with 3 beats per bar but 6 meter
// beats.
ChordSlot slotOf (const juce::String& note, const juce::String& quality, double beats, int beatsPerBar = 4)
{
    ChordSlot slot;
    slot.note = note;
    slot.quality = quality;
    slot.lengthBeats = beats;
    slot.beatsPerBar = beatsPerBar;
    slot.meterBeats = beatsPerBar;
    slot.sectionId = "Verse";
    return slot;
}

// The guitar string is the pattern id that the render looks up; the rest of the style keeps its
// defaults.
ResolvedStyle styleOf (const juce::String& guitar)
{
    ResolvedStyle style;
    style.songParts.guitar = guitar;
    return style;
}

// Open C chord from the lowest sounding string up. Downstroke checks compare against it in order,
// so the sequence matters as well as the pitches.
const std::vector<int> cShape{48, 52, 55, 60, 64};

class GuitarPart : public test::UserRegistryTest
{
};
} // namespace

TEST_F (GuitarPart, StrumStepsAndStrokeDirectionsPerMeter)
{
    struct Case
    {
        const char* name;
        const char* pattern;
        double beats;
        int beatsPerBar;
        bool compound;
        int meterBeats;
        // Expected stroke positions in steps of 120 ticks from the slot's start. down runs
        // parallel to it and must have the same length, since both are indexed by stroke.
        std::vector<int> steps;
        std::vector<bool> down;
    };

    // A slot shorter than the bar cuts the pattern: 2 beats are 960 ticks or 8 steps, so only
    // strokes 0 and 4 remain. An unknown id is expected to play just like "strum". The 6/8 and
    // 12/8 rows both last 3 beats and differ in pattern and meterBeats.
    const Case cases[] = {
        {"4/4 bar", "strum", 4.0, 4, false, 4, {0, 4, 8, 12}, {true, true, true, true}},
        {"half bar", "strum", 2.0, 4, false, 4, {0, 4}, {true, true}},
        {"unknown id", "noSuchPattern", 4.0, 4, false, 4, {0, 4, 8, 12}, {true, true, true, true}},
        {"offbeats", "offbeat", 4.0, 4, false, 4, {2, 6, 10, 14}, {false, false, false, false}},
        {"3/4", "waltzStrum", 3.0, 3, false, 3, {0, 4, 8}, {true, true, true}},
        {"6/8", "sixEightStrum", 3.0, 3, true, 3, {0, 6}, {true, false}},
        {"12/8 half", "twelveEightStrum", 3.0, 3, true, 6, {0, 4, 6, 10}, {true, false, true, false}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto slot = slotOf ("C", "maj", c.beats, c.beatsPerBar);
        slot.compound = c.compound;
        slot.meterBeats = c.meterBeats;

        const auto notes = notesOf (makeGuitarPart ({slot}, styleOf (c.pattern), false, 0));
        const auto strokes = strokesOf (notes);
        // Has to be fatal, because the loop below indexes steps and down by stroke number.
        ASSERT_EQ (strokes.size(), c.steps.size());

        for (size_t i = 0; i < strokes.size(); ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_EQ (strokes[i].step, c.steps[i]);

            if (c.down[i])
            {
                EXPECT_EQ (strokes[i].notes, cShape);
            }
            else
            {
                // Upstrokes run downwards, never reach the bass and may skip the top string.
                EXPECT_GE (strokes[i].notes.size(), cShape.size() - 2);
                EXPECT_LE (strokes[i].notes.size(), cShape.size() - 1);
                // Sorted when read backwards means the pitches fall in playing order.
                EXPECT_TRUE (std::is_sorted (strokes[i].notes.rbegin(), strokes[i].notes.rend()));
                EXPECT_EQ (std::count (strokes[i].notes.begin(), strokes[i].notes.end(), 48), 0);
            }
        }

        for (const auto& n : notes)
        {
            // Each note is measured from its own start, so strings struck later in a strum also
            // end later and still sound for three steps.
            EXPECT_EQ (n.end - n.start, 360.0);
            EXPECT_GE (n.velocity, 1);
        }
    }
}

// Slots that make no sound must still advance time. Punch 3 is silent, 2 is a short shot and 1
// holds for the full slot.
TEST_F (GuitarPart, OffSlotsAndPunchesKeepTheirTime)
{
    auto off = slotOf ("C", "maj", 4.0);
    off.guitarPat = "off";
    auto rest = slotOf ("F", "maj", 2.0);
    rest.punch = 3;
    auto shot = slotOf ("C", "maj", 0.25);
    shot.punch = 2;
    auto hold = slotOf ("G", "maj", 1.0);
    hold.punch = 1;
    auto longShot = slotOf ("C", "maj", 2.0);
    longShot.punch = 2;

    const auto notes = notesOf (makeGuitarPart ({off, rest, shot, hold, longShot}, styleOf ("strum"), false, 0));

    // 1920 off + 960 rest: the shot starts at 2880 and lasts the chord's 120 ticks, the hold its whole beat.
    std::vector<int> expected = cShape;
    // The open G shape uses six strings, so the hold covers indices 5 to 10 and the last shot
    // begins at 11.
    expected.insert (expected.end(), {43, 47, 50, 55, 59, 67});
    expected.insert (expected.end(), cShape.begin(), cShape.end());
    ASSERT_EQ (notes.size(), expected.size());

    for (size_t i = 0; i < notes.size(); ++i)
    {
        SCOPED_TRACE (i);
        const bool first = i < 5, second = i >= 5 && i < 11;
        EXPECT_EQ (notes[i].note, expected[i]);
        EXPECT_EQ (notes[i].velocity, 90);
        // Notes of one punch share a single start, with no strum spread between strings. The last
        // shot is cut to 240 ticks, from 3480 to 3720, though its slot lasts 960.
        EXPECT_EQ (notes[i].start, first ? 2880.0 : second ? 3000.0 : 3480.0);
        EXPECT_EQ (notes[i].end, first ? 3000.0 : second ? 3480.0 : 3720.0);
    }
}

TEST_F (GuitarPart, PickingFiguresFollowTheirTables)
{
    // C is fingered x-3-2-0-1-0: bass 48, alternate bass a fourth below at 43, top notes 55, 60, 64.
    struct Case
    {
        const char* pattern;
        std::vector<std::pair<int, int>> stepNotes;
        double length;
    };

    const std::vector<std::pair<int, int>> picked{{0, 48}, {2, 55},  {4, 43},  {6, 60},
                                                  {8, 48}, {10, 64}, {12, 43}, {14, 55}};
    // Arpeggio notes sit 240 ticks apart but last 264, so each overlaps the next by 24.
    const Case cases[] = {
        {"fingerpick", picked, 360.0},
        {"travis", picked, 360.0},
        {"arpeggio", {{0, 48}, {2, 52}, {4, 55}, {6, 60}, {8, 64}, {10, 48}, {12, 52}, {14, 55}}, 264.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pattern);
        const auto notes = notesOf (makeGuitarPart ({slotOf ("C", "maj", 4.0)}, styleOf (c.pattern), false, 0));
        ASSERT_EQ (notes.size(), c.stepNotes.size());

        for (size_t i = 0; i < notes.size(); ++i)
        {
            EXPECT_EQ (notes[i].start, 120.0 * c.stepNotes[i].first);
            EXPECT_EQ (notes[i].note, c.stepNotes[i].second);
            EXPECT_EQ (notes[i].end - notes[i].start, c.length);
        }
    }

    // A 3/4 bar gets round(3 x 8 / 3) = 8 arpeggio notes as well, spread over its 1440 ticks.
    const auto waltz = notesOf (makeGuitarPart ({slotOf ("C", "maj", 3.0, 3)}, styleOf ("arpeggio"), false, 0));
    ASSERT_EQ (waltz.size(), 8u);
    // 1440 ticks divided by 8 notes gives 180, which is off the 120-tick step grid.
    EXPECT_EQ (waltz[1].start, 180.0);
}

TEST_F (GuitarPart, PalmMutedPowerChords)
{
    const auto notes = notesOf (makeGuitarPart ({slotOf ("C", "maj", 1.0)}, styleOf ("palmMute"), false, 0));
    ASSERT_EQ (notes.size(), 6u);

    // Two chugs of root, fifth and octave, half a beat apart. Strings enter 4 ticks after one
    // another but stop together, and the first chug must be the louder.
    const double starts[] = {0, 4, 8, 240, 244, 248};
    const double ends[] = {150, 150, 150, 336, 336, 336};
    const int pitches[] = {48, 55, 60, 48, 55, 60};

    for (size_t i = 0; i < notes.size(); ++i)
    {
        EXPECT_EQ (notes[i].start, starts[i]);
        EXPECT_EQ (notes[i].end, ends[i]);
        EXPECT_EQ (notes[i].note, pitches[i]);
    }

    EXPECT_GT (notes[0].velocity, notes[3].velocity);
}

// The treble G starts at 240 and would ring 360 ticks to 600, while the chord changes at 480. It
// is cut there only if the next chord lacks its pitch class; a slash bass counts as part of the
// chord, and with no next chord it rings out.
TEST_F (GuitarPart, PickedNotesStopAtAChordChangeThatLacksThem)
{
    // One beat of fingerpick: the bass at 0 (ends 360) and the treble G at step 2, ringing to 600 past the change.
    struct Case
    {
        const char* name;
        std::vector<ChordSlot> timeline;
        double trebleEnd;
    };

    auto withSlash = slotOf ("F", "maj", 1.0);
    withSlash.bass = "G";

    const Case cases[] = {
        {"next chord lacks G", {slotOf ("C", "maj", 1.0), slotOf ("F", "maj", 1.0)}, 480.0},
        {"next chord holds G", {slotOf ("C", "maj", 1.0), slotOf ("G", "maj", 1.0)}, 600.0},
        {"slash bass G", {slotOf ("C", "maj", 1.0), withSlash}, 600.0},
        {"last slot", {slotOf ("C", "maj", 1.0)}, 600.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto notes = notesOf (makeGuitarPart (c.timeline, styleOf ("fingerpick"), false, 0));
        // Later slots add notes of their own, so only the first two, which belong to the first
        // chord, are checked.
        ASSERT_GE (notes.size(), 2u);
        EXPECT_EQ (notes[0].end, 360.0);
        EXPECT_EQ (notes[1].note, 55);
        EXPECT_EQ (notes[1].end, c.trebleEnd);
    }
}

TEST_F (GuitarPart, UserPatternsWinOverBuiltInIds)
{
    // Shares its name with the built-in "strum" and must replace it. Voices count from 1 at the
    // bass of the shape, so 1, 3 and 5 pick 48, 55 and 64.
    UserGuitarPattern pattern;
    pattern.name = "strum";
    pattern.steps = {0, 2, 5, 12};
    pattern.voices = {1, 3, 5}; // step 12 has no voice and strums
    setUserGuitarPatterns ({pattern});

    const auto notes = notesOf (makeGuitarPart ({slotOf ("C", "maj", 4.0)}, styleOf ("strum"), false, 0));
    ASSERT_EQ (notes.size(), 3u + cShape.size());
    EXPECT_EQ (notes[0].start, 0.0);
    EXPECT_EQ (notes[0].note, 48);
    EXPECT_EQ (notes[1].start, 240.0);
    EXPECT_EQ (notes[1].note, 55);
    EXPECT_EQ (notes[2].start, 600.0);
    EXPECT_EQ (notes[2].note, 64);

    // The three picked notes are skipped. Steps still count from tick 0, so the strum keeps its
    // step of 12.
    const auto strokes = strokesOf ({notes.begin() + 3, notes.end()});
    ASSERT_EQ (strokes.size(), 1u);
    EXPECT_EQ (strokes[0].step, 12);
    EXPECT_EQ (strokes[0].notes, cShape);

    // On the second half of a 12/8 bar only the steps from 12 on play, moved to the half's start.
    UserGuitarPattern compound;
    compound.name = "mine";
    compound.steps = {0, 14};
    compound.voices = {2, 1};
    setUserGuitarPatterns ({compound});

    auto half = slotOf ("C", "maj", 3.0, 3);
    half.compound = true;
    half.meterBeats = 6;
    // Selects the second half, counting from 0. Step 14 becomes 14 - 12 = 2, or tick 240, and its
    // voice 1 gives 48; step 0 belongs to the first half and is dropped.
    half.halfOfBar = 1;
    const auto cut = notesOf (makeGuitarPart ({half}, styleOf ("mine"), false, 0));
    ASSERT_EQ (cut.size(), 1u);
    EXPECT_EQ (cut[0].start, 240.0);
    EXPECT_EQ (cut[0].note, 48);
}

TEST_F (GuitarPart, CapoShapesSoundAtPitchAndRendersRepeat)
{
    ResolvedStyle style = styleOf ("strum");
    // Looseness and swing are switched on so that the comparison covers humanised timing and
    // velocity: equal input must give equal events.
    style.feel.timingLooseness = 12.0;
    style.feel.velocityLooseness = 9.0;
    style.feel.swing = 0.3;

    const ChordTimeline timeline{slotOf ("A", "maj", 4.0), slotOf ("D", "min7", 2.0), slotOf ("E", "dom7", 2.0)};
    const auto first = makeGuitarPart (timeline, style, false, 2);
    EXPECT_EQ (first, makeGuitarPart (timeline, style, false, 2));

    const auto strokes = strokesOf (notesOf (makeGuitarPart ({slotOf ("A", "maj", 1.0)}, styleOf ("strum"), false, 2)));
    ASSERT_EQ (strokes.size(), 1u);
    // With the capo at 2, A is played as the open G shape 43, 47, 50, 55, 59, 67, and each string
    // sounds two semitones higher.
    EXPECT_EQ (strokes[0].notes, (std::vector<int>{45, 49, 52, 57, 61, 69}));
}

TEST_F (GuitarPart, BadTimelinesGiveSensibleParts)
{
    EXPECT_TRUE (makeGuitarPart ({}, styleOf ("strum"), false, 0).empty());

    // Zero, NaN and negative lengths, an unknown chord and a capo of 99 go in together. The
    // pattern may yield no events, but those it does yield must be valid.
    auto empty = slotOf ("C", "maj", 0.0);
    auto broken = slotOf ("C", "maj", std::numeric_limits<double>::quiet_NaN());
    auto unknown = slotOf ("H", "noSuchQuality", -3.0);

    for (const char* pattern : {"strum", "fingerpick", "arpeggio", "travis", "palmMute"})
    {
        SCOPED_TRACE (pattern);
        const auto events = makeGuitarPart ({empty, broken, unknown}, styleOf (pattern), false, 99);

        for (const auto& e : events)
        {
            // Also rejects a NaN tick, since any comparison with NaN is false.
            EXPECT_GE (e.tick, 0.0);
            EXPECT_GE (e.note, 0);
            EXPECT_LE (e.note, 127);
        }
    }
}
