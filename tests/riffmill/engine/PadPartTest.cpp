/*
 * Checks the chords that makePadPart writes for a list of chord slots and a style. The tests make
 * slots and styles with slot and styleWith, or take a timeline from makeChordTimeline, and hitsOf
 * folds the resulting note events back into chords that can be compared whole. They cover each pad
 * style, punches, inversions, styles set per section, humanised timing and slots without a usable
 * length. A beat is 480 ticks, so a slot of four beats ends at 1920.
 */
#include "riffmill/engine/PadPart.h"

#include <gtest/gtest.h>

namespace riffmill
{
namespace
{
struct Hit
{
    double start = 0.0;
    double end = 0.0;
    int velocity = 0;
    std::vector<int> pitches;

    // Compares every field exactly, including the fractional ticks, so the expected values must
    // come out as the same doubles that the pad computes.
    bool operator== (const Hit&) const = default;
};

std::ostream& operator<< (std::ostream& os, const Hit& h)
{
    os << "{" << h.start << "-" << h.end << " v" << h.velocity << " [";
    for (const int p : h.pitches)
        os << p << " ";
    return os << "]}";
}

/** Groups the lane's note pairs into chords that share a start. */
std::vector<Hit> hitsOf (const LaneEvents& events)
{
    std::vector<Hit> hits;
    EXPECT_EQ (events.size() % 2, 0u);

    // Testing i + 1 keeps the loop inside the list even when the count is odd, so the failed check
    // above is reported without a read past the end.
    for (size_t i = 0; i + 1 < events.size(); i += 2)
    {
        EXPECT_TRUE (events[i].on && !events[i + 1].on);
        EXPECT_EQ (events[i].note, events[i + 1].note);

        // A new start opens a new chord, which takes its end and velocity from its first note.
        // Later notes of the chord must share that end, but their velocities are not compared.
        if (hits.empty() || hits.back().start != events[i].tick)
            hits.push_back ({events[i].tick, events[i + 1].tick, events[i].velocity, {}});

        EXPECT_EQ (hits.back().end, events[i + 1].tick);
        hits.back().pitches.push_back (events[i].note);
    }

    return hits;
}

// The length is in beats of 480 ticks, also for compound slots: three beats are 1440 ticks, which
// holds two dotted beats of 720.
ChordSlot slot (const char* note, const char* quality, double beats, int punch = 0, bool compound = false)
{
    ChordSlot s;
    s.note = note;
    s.quality = quality;
    s.lengthBeats = beats;
    s.punch = punch;
    s.compound = compound;
    s.sectionId = "Verse";
    return s;
}

ResolvedStyle styleWith (const juce::String& padId)
{
    ResolvedStyle style;
    style.songParts.pad = padId;
    return style;
}

// E, G and C with the root on top, the voicing expected for a C major slot whose inversion is left
// at its default.
const std::vector<int> cMajor{52, 55, 60};
} // namespace

TEST (PadPart, StylesOverOneSlot)
{
    // Steps are sixteenth notes of 120 ticks, so the pulse at 480 is step 4 and a dotted beat at
    // 720 is step 6. The default Feel is the one that styleWith leaves in the style.
    const auto pv = [] (int step) { return humanVelocity (58, step, 9, Feel()); };

    struct Case
    {
        const char* name;
        const char* id;
        ChordSlot chord;
        std::vector<Hit> hits;
    };

    // A pulse sounds for 92 percent of its beat: 441.6 of 480 ticks, or 662.4 of a dotted 720. A
    // slot of 1.5 beats ends at 720, so its second pulse stops there and not at 921.6. A swell
    // spans two beats, 960 ticks or 1440 when dotted, and is cut the same way. Punches override
    // the style, so a pulse with punch 1 becomes a single held chord.
    const Case cases[] = {
        {"sustain holds the chord", "sustain", slot ("C", "maj", 4), {{0, 1920, 64, cMajor}}},
        {"an empty or unknown id sustains", "", slot ("C", "maj", 2), {{0, 960, 64, cMajor}}},
        {"unknown", "shimmer", slot ("C", "maj", 2), {{0, 960, 64, cMajor}}},
        {"pulse on every beat",
         "pulse",
         slot ("C", "maj", 4),
         {{0, 441.6, pv (0), cMajor},
          {480, 921.6, pv (4), cMajor},
          {960, 1401.6, pv (8), cMajor},
          {1440, 1881.6, pv (12), cMajor}}},
        {"pulse on dotted beats in 6/8",
         "pulse",
         slot ("C", "maj", 3, 0, true),
         {{0, 662.4, pv (0), cMajor}, {720, 1382.4, pv (6), cMajor}}},
        {"pulse cut at the slot's end",
         "pulse",
         slot ("C", "maj", 1.5),
         {{0, 441.6, pv (0), cMajor}, {480, 720, pv (4), cMajor}}},
        {"swell every two beats", "swell", slot ("C", "maj", 4), {{0, 960, 50, cMajor}, {960, 1920, 50, cMajor}}},
        {"swell over three beats", "swell", slot ("C", "maj", 3), {{0, 960, 50, cMajor}, {960, 1440, 50, cMajor}}},
        {"swell in 6/8 uses dotted beats", "swell", slot ("C", "maj", 3, 0, true), {{0, 1440, 50, cMajor}}},
        {"punch 1 holds", "pulse", slot ("C", "maj", 4, 1), {{0, 1920, 92, cMajor}}},
        {"punch 2 is a shot", "sustain", slot ("C", "maj", 4, 2), {{0, 240, 92, cMajor}}},
        {"punch 3 rests", "sustain", slot ("C", "maj", 4, 3), {}},
        {"off", "off", slot ("C", "maj", 4), {}},
        {"minor", "sustain", slot ("A", "min", 4), {{0, 1920, 64, {52, 57, 60}}}},
        {"unknown quality plays a major triad", "sustain", slot ("D", "zzz", 4), {{0, 1920, 64, {54, 57, 62}}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (hitsOf (makePadPart ({c.chord}, styleWith (c.id), false)), c.hits);
    }
}

TEST (PadPart, InversionsAndSectionsAcrossTheTimeline)
{
    ResolvedStyle style = styleWith ("sustain");
    StyleParts chorus;
    chorus.pad = "swell";
    // The entry applies only to slots whose sectionId is Chorus. The two Verse slots find no entry
    // and keep the song's sustain.
    style.sections["Chorus"] = chorus;

    auto first = slot ("C", "maj", 2);
    first.inversion = 2;
    first.split = first.defaultLength = true;
    auto second = slot ("G", "maj", 2);
    second.inversion = 0;
    auto third = slot ("F", "maj", 4);
    third.sectionId = "Chorus";

    // Inversion 2 puts the fifth of C at the bottom (55, 60, 64), and inversion 0 puts the root of
    // G there (55, 59, 62). The split and defaultLength flags on the first slot leave its length
    // at 960 ticks.
    const std::vector<Hit> expected = {
        {0, 960, 64, {55, 60, 64}},
        {960, 1920, 64, {55, 59, 62}},
        {1920, 2880, 50, {53, 57, 60}},
        {2880, 3840, 50, {53, 57, 60}},
    };
    EXPECT_EQ (hitsOf (makePadPart ({first, second, third}, style, false)), expected);
}

TEST (PadPart, PulseStepsCountFromTheSlotAndFollowTheFeel)
{
    ResolvedStyle style = styleWith ("pulse");
    style.feel.timingLooseness = 20.0;
    style.feel.velocityLooseness = 10.0;
    style.feel.swing = 0.5;

    // The second slot starts mid-bar, yet its first pulse is humanised as step 0.
    const auto hits = hitsOf (makePadPart ({slot ("C", "maj", 2), slot ("G", "maj", 2)}, style, false));
    ASSERT_EQ (hits.size(), 4u);
    EXPECT_EQ (hits[2].start, std::max (0, 960 + humanTiming (0, 9, style.feel)));
    EXPECT_EQ (hits[2].velocity, humanVelocity (58, 0, 9, style.feel));
    EXPECT_EQ (hits[3].start, 1440 + humanTiming (4, 9, style.feel));
    // The length counts from the moved start, so a late pulse also ends later, but never beyond
    // the slot's end at 1920.
    EXPECT_EQ (hits[3].end, std::min (1920.0, hits[3].start + 441.6));

    for (const auto& h : hits)
        EXPECT_GE (h.end, h.start);
}

TEST (PadPart, PulseInTwelveEightPlaysFourDottedBeatsABar)
{
    // The slots come from makeChordTimeline here, so this also checks that pulses stay evenly
    // spaced through a bar of 2880 ticks however the timeline divides it.
    Song song;
    song.beatsPerBar = 6;
    song.compound = true;
    Section verse;
    verse.id = "Verse";
    verse.chords.add (Chord());
    song.sections.add (verse);

    const auto hits = hitsOf (makePadPart (makeChordTimeline (song), styleWith ("pulse"), false));
    ASSERT_EQ (hits.size(), 4u);
    for (size_t k = 0; k < hits.size(); ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_EQ (hits[k].start, 720.0 * (double)k);
        // Taking the start from a fractional end can leave a rounding error, as in 2822.4 - 2160,
        // so the length is compared with a tolerance.
        EXPECT_NEAR (hits[k].end - hits[k].start, 662.4, 1e-9);
        EXPECT_EQ (hits[k].pitches, cMajor);
    }
}

TEST (PadPart, BadTimelinesGiveNothingOrSensibleNotes)
{
    EXPECT_TRUE (makePadPart ({}, styleWith ("pulse"), false).empty());

    // The slots with negative and zero length make no sound and take no time, so the third one
    // starts at 0. Its single beat cuts the swell to 480 ticks.
    const auto hits = hitsOf (
        makePadPart ({slot ("C", "maj", -3), slot ("", "", 0), slot ("C", "maj", 1)}, styleWith ("swell"), false));
    EXPECT_EQ (hits, (std::vector<Hit>{{0, 480, 50, cMajor}}));
}
} // namespace riffmill
