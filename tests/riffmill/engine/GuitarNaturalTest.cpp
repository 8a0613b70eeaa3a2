/*
 * Checks the playing that makeGuitarPart adds when it is handed the song as well as the timeline.
 * Most tests build a small song, render it twice, with the song and without, and use the plain
 * render as the reference for what may change. The helpers rebuild the slot boundaries in ticks,
 * so that a test can cut out one bar and compare its notes, strokes or start times. The overlap
 * test works on hand-made events instead, and the last two tests cover repeatability and malformed
 * songs.
 */
#include "riffmill/engine/GuitarNatural.h"

#include "riffmill/engine/GuitarPart.h"
#include "riffmill/model/ChordText.h"
#include "GuitarNotes.h"
#include "UserRegistryGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace riffmill;
using riffmill::test::Note;
using riffmill::test::notesOf;
using riffmill::test::Stroke;
using riffmill::test::strokesOf;

namespace
{
/** A song meter with the strum pattern the styles give it. In 12/8 every chord is written as half a bar, which
    the timeline plays as one slot of its own bar. */
struct Meter
{
    const char* name;
    // Counted in quarter notes, so 6/8 is 3 and 12/8 is 6; just the compound flag tells 6/8 from
    // 3/4.
    int beatsPerBar;
    bool compound;
    const char* strum;
};

const Meter fourFour{"4/4", 4, false, "strum"};
const Meter threeFour{"3/4", 3, false, "waltzStrum"};
const Meter sixEight{"6/8", 3, true, "sixEightStrum"};
const Meter twelveEight{"12/8", 6, true, "twelveEightStrum"};

Section sectionOf (const juce::String& id, const juce::String& chords, int repeats = 1)
{
    Section section;
    section.id = id;
    section.chords = parseChordText (chords);
    section.repeats = repeats;
    return section;
}

// The default ending matters: with "hold" the song has an ending, so its last chord does not ring
// out and disturb tests about other bars.
Song songOf (const Meter& meter, std::initializer_list<Section> sections, const juce::String& ending = "hold")
{
    Song song;
    song.beatsPerBar = meter.beatsPerBar;
    song.compound = meter.compound;
    song.endingStyle = ending;
    song.player = 1;

    // The sections are taken by value because the elements of an initializer list are const and
    // the chords may have to be changed.
    for (auto section : sections)
    {
        // Of the four meters, just 12/8 has 6 beats and is compound.
        if (meter.beatsPerBar == 6 && meter.compound)
            for (auto& chord : section.chords)
                chord.split = true;

        song.sections.add (section);
    }

    return song;
}

/** One guitar render with the slot boundaries, so a test can look at one slot's notes. */
struct Render
{
    ChordTimeline timeline;
    std::vector<double> starts; ///< one per slot, and the end of the last
    std::vector<Note> notes;
    double early = 5.0; ///< how far before its step a note may start: the strum's spread and the timing spread

    double start (size_t slot) const { return starts[slot]; }
    double end (size_t slot) const { return starts[slot + 1]; }

    /** The notes written for a slot: a strum may start a few ticks before its slot. */
    std::vector<Note> inSlot (size_t slot) const
    {
        // The window is moved early by the same amount at both ends, so a note just ahead of a bar
        // line belongs to the slot it opens, and no note falls into two slots.
        std::vector<Note> found;

        for (const auto& n : notes)
            if (n.start >= start (slot) - early && n.start < end (slot) - early)
                found.push_back (n);

        return found;
    }
};

// Both variants get the same timeline, style and feel; they differ in whether the song pointer is
// passed. That makes a render with natural set to false the reference for the same song.
Render render (const Song& song, const juce::String& pattern, bool natural = true, const Feel& feel = {})
{
    Render result;
    result.timeline = makeChordTimeline (song);
    // Loose timing can pull a note ahead by up to the looseness, on top of the strum's spread, so
    // the slot window has to grow with it.
    result.early = 5.0 + feel.timingLooseness;

    ResolvedStyle style;
    style.songParts.guitar = pattern;
    style.feel = feel;

    // One quarter note is 480 ticks, and each slot is rounded to whole ticks before it is added,
    // so a 4/4 bar advances by 1920. The tests compare ends exactly, so these boundaries must
    // match the ones the part is generated with.
    double tick = 0.0;
    for (const auto& slot : result.timeline)
    {
        result.starts.push_back (tick);
        tick += std::lround (slot.lengthBeats * 480.0);
    }
    // The extra entry lets end() work for the last slot.
    result.starts.push_back (tick);

    result.notes = notesOf (makeGuitarPart (result.timeline, style, false, 0, natural ? &song : nullptr));
    return result;
}

// Sorted, so that two renders can be compared by time even if their notes were generated in a
// different order.
std::vector<double> startsOf (const std::vector<Note>& notes)
{
    std::vector<double> starts;
    for (const auto& n : notes)
        starts.push_back (n.start);
    std::sort (starts.begin(), starts.end());
    return starts;
}

std::vector<int> stepsOf (const std::vector<Stroke>& strokes)
{
    std::vector<int> steps;
    for (const auto& s : strokes)
        steps.push_back (s.step);
    return steps;
}

// The hammer-on test registers user patterns that renders then find by name, so this state lives
// outside the song and the style.
class GuitarNatural : public test::UserRegistryTest
{
};
} // namespace

TEST_F (GuitarNatural, StringsRingUntilStruckAgainOrTheChordEnds)
{
    struct Case
    {
        const Meter& meter;
        const char* pattern;
        // False means that the notes keep the ends of the plain render.
        bool ring;
        bool punchInSecondHalf = false;
    };

    const Case cases[] = {
        {fourFour, "strum", true},         {threeFour, "waltzStrum", true},
        {sixEight, "sixEightStrum", true}, {twelveEight, "twelveEightStrum", true},
        {fourFour, "fingerpick", true},    {fourFour, "chick", false},
        {threeFour, "waltzChick", false},  {fourFour, "palmMute", false},
        {fourFour, "strum", false, true}, // a punch anywhere in the bar: played as written
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.meter.name) + " " + c.pattern + (c.punchInSecondHalf ? " punch" : ""));
        // The bar lines put both chords into one bar. The punch on the second must then keep the
        // first as written too, while "C C" makes two separate bars.
        auto song = songOf (c.meter, {sectionOf ("Verse", c.punchInSecondHalf ? "| C C |" : "C C")});

        if (c.punchInSecondHalf)
            song.sections.getReference (0).chords.getReference (1).punch = 2;

        const auto natural = render (song, c.pattern);
        const auto steady = render (song, c.pattern, false);
        // Notes are paired by index below, which works only if the natural render adds and removes
        // nothing here. Repeating one chord in a single verse with an ending keeps the other
        // changes out.
        ASSERT_EQ (natural.notes.size(), steady.notes.size());
        ASSERT_FALSE (natural.notes.empty());

        for (size_t i = 0; i < natural.notes.size(); ++i)
        {
            SCOPED_TRACE (i);
            const auto& n = natural.notes[i];
            const auto& s = steady.notes[i];
            EXPECT_EQ (n.start, s.start);
            EXPECT_EQ (n.note, s.note);
            EXPECT_EQ (n.velocity, s.velocity);

            if (!c.ring)
            {
                EXPECT_EQ (n.end, s.end);
                continue;
            }

            // Rings up to 960 ticks but not past the chord, and stops 2 ticks before the string sounds again.
            size_t slot = 0;
            // The 5 ticks allow for a strum whose first string starts ahead of its slot. The
            // search stops at the last slot, which has no following start to test.
            while (slot + 1 < natural.timeline.size() && n.start >= natural.start (slot + 1) - 5.0)
                ++slot;

            // A ring can lengthen a note but not cut it below its written end. In a 4/4 bar of
            // 1920 ticks, a note at 0 may ring to 960, and one at 1440 stops at 1920 instead of
            // 2400.
            double expected = std::max (s.end, std::min (n.start + 960.0, natural.end (slot)));

            // Each later strike of the same pitch can pull the end in further, so the nearest one
            // decides: a note from 0 struck again at 480 ends at 478. At least 10 ticks remain.
            for (const auto& other : natural.notes)
                if (other.note == n.note && other.start > n.start && other.start - 2.0 < expected)
                    expected = std::max (other.start - 2.0, n.start + 10.0);

            EXPECT_EQ (n.end, expected);
        }
    }
}

TEST_F (GuitarNatural, FinalChordRingsOutWhenTheSongHasNoEnding)
{
    struct Case
    {
        const Meter& meter;
        const char* pattern;
        const char* ending;
        bool addEnding;
        bool ringsOut;
    };

    // An empty style without the flag and "none" with the flag both mean no ending, so both ring
    // out. The chick and the picking pattern do not, even without an ending.
    const Case cases[] = {
        {fourFour, "strum", "", false, true},
        {fourFour, "strum", "hold", false, false},
        {fourFour, "strum", "none", true, true},
        {fourFour, "strum", "", true, false},
        {threeFour, "waltzStrum", "", false, true},
        {sixEight, "sixEightStrum", "", false, true},
        {twelveEight, "twelveEightStrum", "", false, true},
        {fourFour, "chick", "", false, false},
        {fourFour, "fingerpick", "", false, false},
    };

    // The open G chord from the lowest string up. The order counts, because the stroke's notes are
    // compared as a sequence.
    const std::vector<int> gShape{43, 47, 50, 55, 59, 67};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.meter.name) + " " + c.pattern + " ending '" + c.ending + "'");
        auto song = songOf (c.meter, {sectionOf ("Verse", "C G")}, c.ending);
        song.addEnding = c.addEnding;

        const auto natural = render (song, c.pattern);
        const size_t last = natural.timeline.size() - 1;
        const auto notes = natural.inSlot (last);
        const auto strokes = strokesOf (notes, natural.start (last));

        if (c.ringsOut)
        {
            // The whole pattern of the last bar gives way to a single stroke on its first step,
            // held to the end of the slot.
            ASSERT_EQ (strokes.size(), 1u);
            EXPECT_EQ (strokes[0].step, 0);
            EXPECT_EQ (strokes[0].notes, gShape);

            for (const auto& n : notes)
                EXPECT_EQ (n.end, natural.end (last));
        }
        else
        {
            // Just the starts are compared: ringing strings may still change the ends in a bar
            // that is otherwise played as written.
            EXPECT_EQ (startsOf (notes), startsOf (render (song, c.pattern, false).inSlot (last)));
        }
    }
}

TEST_F (GuitarNatural, SecondBarOfARepeatGetsASusChordInTheStrums)
{
    // Sections "C X C C" played twice; X is the chord under test in the second bar of a pass.
    struct Case
    {
        const char* name;
        const Meter& meter;
        const char* section;
        const char* chord;
        const char* pattern;
        int pass;
        int susStep; ///< -1: played as written
        // The pitch class of the chord's third and how far it moves. In C the third E is class 4
        // and drops 2 to D; in A minor the third C is class 0 and rises 2 to D. Both are unused
        // when susStep is -1.
        int thirdClass;
        int offset;
    };

    const Case cases[] = {
        {"major becomes sus2", fourFour, "Verse", "C", "strum", 1, 4, 4, -2},
        {"minor becomes sus4", fourFour, "Verse", "Am", "strum", 1, 4, 0, 2},
        {"first pass as written", fourFour, "Verse", "C", "strum", 0, -1, 0, 0},
        {"seventh chord as written", fourFour, "Verse", "C7", "strum", 1, -1, 0, 0},
        {"a chorus counts as a repeat", fourFour, "Chorus", "C", "strum", 0, 4, 4, -2},
        {"chick pattern as written", fourFour, "Verse", "C", "chick", 1, -1, 0, 0},
        {"palm mute as written", fourFour, "Verse", "C", "palmMute", 1, -1, 0, 0},
        {"waltz", threeFour, "Verse", "C", "waltzStrum", 1, 4, 4, -2},
        {"6/8 with no strum inside the window", sixEight, "Verse", "C", "sixEightStrum", 1, -1, 0, 0},
        {"6/8 strum", sixEight, "Verse", "C", "strum", 1, 4, 4, -2},
        {"12/8 upstroke", twelveEight, "Verse", "C", "twelveEightStrum", 1, 4, 4, -2},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto song = songOf (c.meter, {sectionOf (c.section, juce::String ("C ") + c.chord + " C C", 2)});
        // Each pass has four slots, so the second bar is slot 1 in the first pass and slot 5 in
        // the second.
        const size_t slot = 4 * (size_t)c.pass + 1;
        const auto natural = render (song, c.pattern);
        const auto steady = render (song, c.pattern, false);
        auto played = strokesOf (natural.inSlot (slot), natural.start (slot));
        const auto written = strokesOf (steady.inSlot (slot), steady.start (slot));

        // A chorus adds its upstroke on step 14 as well.
        if (juce::String (c.section) == "Chorus")
        {
            // The extra upstroke is missing from the plain render, so it has to come off before
            // the strokes are paired by index.
            ASSERT_EQ (played.back().step, 14);
            played.pop_back();
        }

        ASSERT_EQ (played.size(), written.size());

        // The bass is taken from the bar's first stroke, which starts on the lowest string. It
        // keeps its pitch when the chord is altered.
        const int lowest = written.front().notes.front();
        bool susPlayed = false;

        for (size_t i = 0; i < played.size(); ++i)
        {
            SCOPED_TRACE (played[i].step);
            ASSERT_EQ (played[i].step, written[i].step);
            auto expected = written[i].notes;

            if (played[i].step == c.susStep)
            {
                susPlayed = true;

                // The third moves in each octave where it is played: in C, an E at 64 is expected
                // as the D at 62.
                for (auto& note : expected)
                    if (note != lowest && note % 12 == c.thirdClass)
                        note += c.offset;
            }

            EXPECT_EQ (played[i].notes, expected);
        }

        // Without this check a case would pass unnoticed if no stroke fell on susStep, since the
        // comparison above would then expect the written chord throughout.
        EXPECT_EQ (susPlayed, c.susStep >= 0);
    }
}

TEST_F (GuitarNatural, SecondBarOfARepeatHammersOnToTheThirdWhenPicking)
{
    struct Case
    {
        const char* pattern;
        const char* chord;
        int pass;
        int step; ///< -1: no hammer-on
        // The grace lies two semitones from the third, below it for G (57 to 59) and above it for
        // E minor (57 to 55).
        int grace;
        int note;
        double looseness = 0.0;
    };

    // G (43 47 50 55 59 67) picks its third B as the second treble note on step 6; E minor (40 47 52 55 59 64)
    // arpeggiates its third G on step 6.
    const Case cases[] = {
        {"fingerpick", "G", 1, 6, 57, 59},
        {"travis", "G", 1, 6, 57, 59},
        {"arpeggio", "Em", 1, 6, 57, 55},
        {"fingerpick", "G", 0, -1, 0, 0},
        {"fingerpick", "G7", 1, -1, 0, 0},
        // The loose feel moves step 4 5 ticks ahead of the window, which still takes it; step 6 is not hammered.
        {"middlePicks", "G", 1, 4, 57, 59, 8.0},
        // A user pattern that strums is no picking pattern: its strums get the sus chord instead.
        {"strumAndPick", "G", 1, -1, 0, 0},
    };

    UserGuitarPattern middlePicks;
    middlePicks.name = "middlePicks";
    // Both steps play voice 4, so the third sounds on step 4 and again on step 6. That shows that
    // one pick is hammered and the repeat is left alone.
    middlePicks.steps = {4, 6};
    middlePicks.voices = {4, 4};
    UserGuitarPattern strumAndPick;
    strumAndPick.name = "strumAndPick";
    strumAndPick.steps = {0, 6};
    strumAndPick.voices = {6, 4};
    // This has to come before the first render, since the cases refer to these patterns by name.
    setUserGuitarPatterns ({middlePicks, strumAndPick});

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pattern) + " " + c.chord + " pass " + juce::String (c.pass));
        const auto song = songOf (fourFour, {sectionOf ("Verse", juce::String ("C ") + c.chord + " C C", 2)});
        const size_t slot = 4 * (size_t)c.pass + 1;
        Feel feel;
        feel.timingLooseness = c.looseness;
        const auto natural = render (song, c.pattern, true, feel);
        auto played = natural.inSlot (slot);
        const auto written = render (song, c.pattern, false, feel).inSlot (slot);

        if (c.step < 0)
        {
            // Starts alone are compared, because the strumming pattern may still get changed
            // pitches from the sus chord.
            EXPECT_EQ (startsOf (played), startsOf (written));
            continue;
        }

        // The grace is one note more; the written pick itself stays in the count and just starts
        // later.
        ASSERT_EQ (played.size(), written.size() + 1);
        const double stepStart = natural.start (slot) + 120.0 * c.step;
        // The pick is looked up in the plain render, as loose timing moves it off the grid. Step 6
        // is expected 720 ticks into the slot, give or take the looseness.
        const auto pick = std::find_if (written.begin(), written.end(),
                                        [&] (const Note& n)
                                        { return std::abs (n.start - stepStart) <= c.looseness && n.note == c.note; });
        ASSERT_NE (pick, written.end());
        const double at = pick->start;

        const auto grace = std::find_if (played.begin(), played.end(), [&] (const Note& n) { return n.start == at; });
        ASSERT_NE (grace, played.end());
        EXPECT_EQ (grace->note, c.grace);
        // The grace stops 5 ticks before the hammered note, which comes 60 ticks after the pick's
        // written start.
        EXPECT_EQ (grace->end, at + 55.0);
        EXPECT_EQ (grace->velocity, pick->velocity);

        const auto hammered =
            std::find_if (played.begin(), played.end(), [&] (const Note& n) { return n.start == at + 60.0; });
        ASSERT_NE (hammered, played.end());
        EXPECT_EQ (hammered->note, c.note);
        EXPECT_EQ (hammered->velocity, pick->velocity - 6);
        // However soon the string is struck again, the hammered note lasts at least 30 ticks.
        EXPECT_GE (hammered->end, at + 90.0);

        // Only the first pick on the third is hammered; everything else starts as written.
        played.erase (grace);
        auto moved = startsOf (played);
        auto expected = startsOf (written);
        // Moving the start by 60 ticks can carry it past a neighbouring note, so the list is
        // sorted again before it is compared.
        std::replace (expected.begin(), expected.end(), at, at + 60.0);
        std::sort (expected.begin(), expected.end());
        EXPECT_EQ (moved, expected);
    }
}

TEST_F (GuitarNatural, FourthBarRunsIntoTheNextPhraseOnRepeatsOrChokesItsLastStrum)
{
    // Sections "X X X X Y Y Y Y" played twice; the fourth bar X leads into Y.
    struct Case
    {
        const char* name;
        const Meter& meter;
        const char* section;
        const char* from;
        const char* to;
        const char* pattern;
        int pass;
        std::vector<int> run; ///< the two run notes, or none
        int chokeStep;        ///< -1: nothing choked
        double looseness = 0.0;
    };

    // A run starts two beats' worth of eighths before the next phrase: C to G plays 48 and 45 on
    // its way to 43. Runs belong to repeats and choruses. A first verse pass chokes its last strum
    // instead, if the chord changes and the stroke lies late enough in the bar.
    const Case cases[] = {
        {"first verse chokes", fourFour, "Verse", "C", "G", "strum", 0, {}, 12},
        {"repeat runs down to G", fourFour, "Verse", "C", "G", "strum", 1, {48, 45}, -1},
        // The loose feel moves the strum on step 12 7 ticks early; it still gives way to the run.
        {"a strum a little early gives way", fourFour, "Verse", "C", "G", "strum", 1, {48, 45}, -1, 8.0},
        {"chorus runs on its first pass", fourFour, "Chorus", "C", "G", "strum", 0, {48, 45}, -1},
        {"run up to C", fourFour, "Verse", "G", "C", "strum", 1, {43, 45}, -1},
        {"run below the low E comes from above", fourFour, "Verse", "E", "F", "strum", 1, {47, 44}, -1},
        {"same lowest note: no run", fourFour, "Verse", "C", "C7", "strum", 1, {}, -1},
        {"quality change chokes", fourFour, "Verse", "C", "C7", "strum", 0, {}, 12},
        {"same chord: no choke", fourFour, "Verse", "C", "C", "strum", 0, {}, -1},
        {"picked repeat runs and keeps the treble", fourFour, "Verse", "C", "G", "fingerpick", 1, {48, 45}, -1},
        {"picking is never choked", fourFour, "Verse", "C", "G", "fingerpick", 0, {}, -1},
        {"chick: no run", fourFour, "Verse", "C", "G", "chick", 1, {}, -1},
        {"chick: no choke", fourFour, "Verse", "C", "G", "chick", 0, {}, -1},
        {"palm mute: no run", fourFour, "Verse", "C", "G", "palmMute", 1, {}, -1},
        {"palm mute: no choke", fourFour, "Verse", "C", "G", "palmMute", 0, {}, -1},
        {"waltz chokes", threeFour, "Verse", "C", "G", "waltzStrum", 0, {}, 8},
        {"waltz runs", threeFour, "Verse", "C", "G", "waltzStrum", 1, {48, 45}, -1},
        {"6/8 last strum too early to choke", sixEight, "Verse", "C", "G", "sixEightStrum", 0, {}, -1},
        {"6/8 strum chokes", sixEight, "Verse", "C", "G", "strum", 0, {}, 8},
        {"6/8 runs", sixEight, "Verse", "C", "G", "sixEightStrum", 1, {48, 45}, -1},
        {"12/8 chokes", twelveEight, "Verse", "C", "G", "twelveEightStrum", 0, {}, 10},
        {"12/8 runs", twelveEight, "Verse", "C", "G", "twelveEightStrum", 1, {48, 45}, -1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name + juce::String (" ") + c.meter.name);
        const auto chords = juce::String (c.from) + " " + c.from + " " + c.from + " " + c.from + " " + c.to + " " +
                            c.to + " " + c.to + " " + c.to;
        const auto song = songOf (c.meter, {sectionOf (c.section, chords, 2)});
        // Each pass has eight slots, so the fourth bar is slot 3 in the first pass and slot 11 in
        // the second.
        const size_t slot = 8 * (size_t)c.pass + 3;
        Feel feel;
        feel.timingLooseness = c.looseness;
        const auto natural = render (song, c.pattern, true, feel);
        const auto steady = render (song, c.pattern, false, feel);
        auto played = natural.inSlot (slot);
        const auto written = steady.inSlot (slot);
        const double end = natural.end (slot);

        if (!c.run.empty())
        {
            // The note is found by its start and velocity, not its pitch, so a wrong pitch is
            // reported as such. The start is exact even in the loose case: the run stays on the
            // grid.
            const auto first =
                std::find_if (played.begin(), played.end(),
                              [&] (const Note& n) { return n.start == end - 480.0 && n.velocity == 60; });
            ASSERT_NE (first, played.end());
            EXPECT_EQ (first->note, c.run[0]);
            // The note lasts 232 ticks and leaves a gap of 8 before the second one, which leaves
            // the same gap before the bar line.
            EXPECT_EQ (first->end, end - 248.0);
            played.erase (first);

            // Searched for after the first note is erased, because erasing would invalidate an
            // iterator found earlier.
            const auto second =
                std::find_if (played.begin(), played.end(),
                              [&] (const Note& n) { return n.start == end - 240.0 && n.velocity == 64; });
            ASSERT_NE (second, played.end());
            EXPECT_EQ (second->note, c.run[1]);
            EXPECT_EQ (second->end, end - 8.0);
            played.erase (second);

            // The run takes the last beat; picked treble notes (all at 55 and above here) go on over it.
            const bool picked = juce::String (c.pattern) == "fingerpick";
            // The limit lies 10 ticks before the run so that an early strum is dropped too: 7
            // ticks early, the one on step 12 starts at 487 before the end and still gives way.
            std::vector<Note> kept;
            for (const auto& n : written)
                if (n.start < end - 490.0 || (picked && n.note >= 55))
                    kept.push_back (n);

            EXPECT_EQ (startsOf (played), startsOf (kept));
            continue;
        }

        // Choking shortens and softens notes but adds and removes none, so the two renders can be
        // paired by index.
        ASSERT_EQ (played.size(), written.size());
        EXPECT_EQ (startsOf (played), startsOf (written));
        int choked = 0;

        // The strokes of these patterns lie at least two sixteenths apart.
        const double chokedAt = natural.start (slot) + 120.0 * c.chokeStep;

        for (size_t i = 0; i < played.size(); ++i)
        {
            // The window reaches from 5 ticks before the step to 200 after it. That takes in the
            // whole spread of one stroke and stays clear of the next, at least 240 ticks later.
            const bool onChokedStep =
                c.chokeStep >= 0 && written[i].start >= chokedAt - 5.0 && written[i].start < chokedAt + 200.0;
            // Checked in both directions: a choked string sounds for exactly 30 ticks, and no
            // other note in the bar may have that length.
            EXPECT_EQ (played[i].end - played[i].start == 30.0, onChokedStep);

            if (onChokedStep)
            {
                // The division drops the remainder, so 81 becomes 40, and the floor of 1 keeps the
                // note from turning silent.
                EXPECT_EQ (played[i].velocity, std::max (1, written[i].velocity / 2));
                ++choked;
            }
        }

        // Catches a case whose stroke is missing from the chosen step, where the loop would find
        // nothing to choke.
        EXPECT_EQ (choked > 0, c.chokeStep >= 0);
    }
}

TEST_F (GuitarNatural, LastBarOfAPassPushesTheNextChordAnEighthEarly)
{
    enum class Next
    {
        plays,
        silent,
        punched,
        // The underscore is needed because short is a C++ keyword.
        short_
    };

    struct Case
    {
        const char* name;
        const Meter& meter;
        const char* pattern;
        const char* nextChord;
        Next next;
        bool pushes;
        // False where no strings are expected to follow the bass shortly after the bar line, as in
        // picking and palm mute.
        bool strums = true;
    };

    const Case cases[] = {
        {"strum", fourFour, "strum", "G", Next::plays, true},
        {"waltz", threeFour, "waltzStrum", "G", Next::plays, true},
        {"6/8", sixEight, "sixEightStrum", "G", Next::plays, true},
        {"12/8", twelveEight, "twelveEightStrum", "G", Next::plays, true},
        {"picked", fourFour, "fingerpick", "G", Next::plays, true, false},
        {"palm mute", fourFour, "palmMute", "G", Next::plays, true, false},
        {"rings on over a silent next chord", fourFour, "strum", "G", Next::silent, true},
        {"chick does not push", fourFour, "chick", "G", Next::plays, false},
        {"same chord next", fourFour, "strum", "C", Next::plays, false},
        {"next chord punched", fourFour, "strum", "G", Next::punched, false},
        {"next chord shorter than a beat", fourFour, "strum", "G", Next::short_, false},
    };

    // G is fingered 43 47 50 55 59 67: the push plays its notes from 55 up.
    const std::vector<int> pushed{55, 59, 67};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The verse has two bars and one pass, so slot 1 is the last bar of the pass and the chord
        // under test opens the chorus.
        auto song =
            songOf (c.meter, {sectionOf ("Verse", "C C"), sectionOf ("Chorus", juce::String (c.nextChord) + " G")});
        auto& nextChord = song.sections.getReference (1).chords.getReference (0);

        // A silent next chord still allows the push, since nothing else would sound there. A
        // punched one prevents it, and so does a short one: 0.2 of a 4/4 bar is 0.8 beats.
        if (c.next == Next::silent)
            nextChord.guitarPat = "off";
        else if (c.next == Next::punched)
            nextChord.punch = 1;
        else if (c.next == Next::short_)
            nextChord.barFraction = 0.2;

        const auto natural = render (song, c.pattern);
        const auto steady = render (song, c.pattern, false);
        const double bar = natural.end (1);

        // The range takes in its start but not its end, so the two neighbouring windows below
        // share no note at bar - 5.
        const auto startingIn = [] (const std::vector<Note>& notes, double from, double to)
        {
            std::vector<Note> found;
            for (const auto& n : notes)
                if (n.start >= from && n.start < to)
                    found.push_back (n);
            return found;
        };

        // The eighth before the bar line: the pushed chord only (the next chord's first string may come 3 early).
        const auto lastEighth = startingIn (natural.notes, bar - 250.0, bar - 5.0);
        const auto nextOpening = startingIn (natural.notes, bar - 5.0, bar + 30.0);

        if (!c.pushes)
        {
            // Without a push both sides of the bar line must start their notes as in the plain
            // render.
            EXPECT_EQ (startsOf (lastEighth), startsOf (startingIn (steady.notes, bar - 250.0, bar - 5.0)));
            EXPECT_EQ (startsOf (nextOpening), startsOf (startingIn (steady.notes, bar - 5.0, bar + 30.0)));
            continue;
        }

        ASSERT_EQ (lastEighth.size(), pushed.size());

        for (size_t i = 0; i < pushed.size(); ++i)
        {
            SCOPED_TRACE (i);
            // The strings are spread 14 ticks apart from the lowest up, at 240, 226 and 212 ticks
            // before the bar line, each 2 softer than the one before: 66, 64 and 62.
            EXPECT_EQ (lastEighth[i].start, bar - 240.0 + 14.0 * (double)i);
            EXPECT_EQ (lastEighth[i].note, pushed[i]);
            EXPECT_EQ (lastEighth[i].velocity, 66 - 2 * (int)i);

            // 480 ticks into the next bar, or until the next chord strikes the same string.
            if (c.next == Next::silent)
                EXPECT_EQ (lastEighth[i].end, bar + 480.0);
            else
                EXPECT_LE (lastEighth[i].end, bar + 480.0);
        }

        // Under the pushed chord the next chord comes in with its bass only, then with its later strings.
        for (const auto& n : nextOpening)
            EXPECT_EQ (n.note, 43);

        // The remaining strings of the opening strum are expected within the first sixteenth after
        // the bar line, so the push delays them rather than replacing the strum.
        if (c.next == Next::plays && c.strums)
            EXPECT_FALSE (startingIn (natural.notes, bar + 30.0, bar + 120.0).empty());
    }
}

TEST_F (GuitarNatural, ChorusSecondBarGetsAnExtraUpstroke)
{
    struct Case
    {
        const Meter& meter;
        const char* section;
        const char* chords;
        const char* pattern;
        int extraStep; ///< -1: none
    };

    // Seventh chords are used because they get no sus chord, so the second bar differs by the
    // extra stroke alone. That stroke lies on the last eighth: step 14 of 16 in 4/4, step 10 of 12
    // in 3/4 and 6/8.
    const Case cases[] = {
        {fourFour, "Chorus", "C7 C7 C7 C7", "strum", 14},
        {threeFour, "Chorus", "C7 C7 C7 C7", "waltzStrum", 10},
        {sixEight, "Chorus", "C7 C7 C7 C7", "sixEightStrum", 10},
        {twelveEight, "Chorus", "C7 C7 C7 C7", "twelveEightStrum", -1}, // step 10 is in the pattern already
        {fourFour, "Chorus", "C7 C7 C7 C7", "eighths", -1},
        {fourFour, "Chorus", "C7 C7 C7 C7", "chick", -1},
        {fourFour, "Chorus", "C7 C7 C7 C7", "fingerpick", -1},
        {fourFour, "Chorus", "C7 C7", "strum", -1}, // the second bar is the last
        {fourFour, "Verse", "C7 C7 C7 C7", "strum", -1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.meter.name) + " " + c.section + " " + c.chords + " " + c.pattern);
        const auto song = songOf (c.meter, {sectionOf (c.section, c.chords, 2)});
        const auto natural = render (song, c.pattern);
        const auto steady = render (song, c.pattern, false);
        const auto played = strokesOf (natural.inSlot (1), natural.start (1));
        // The plain render supplies the pattern's own steps, so the test need not repeat them for
        // each meter.
        auto expected = stepsOf (strokesOf (steady.inSlot (1), steady.start (1)));

        if (c.extraStep >= 0)
        {
            // Appended at the end, as the added stroke comes after the pattern's last one.
            expected.push_back (c.extraStep);

            // An upstroke: from the top down, never the bass.
            const auto& extra = played.back();
            // Ascending when read backwards means that the notes are played from high to low. The
            // bass of this chord is 48, which must not occur in the stroke.
            EXPECT_TRUE (std::is_sorted (extra.notes.rbegin(), extra.notes.rend()));
            EXPECT_EQ (std::count (extra.notes.begin(), extra.notes.end(), 48), 0);
        }

        EXPECT_EQ (stepsOf (played), expected);
    }
}

TEST (GuitarOverlapTrimming, RepeatedNotesStopJustBeforeTheyAreStruckAgain)
{
    struct Case
    {
        const char* name;
        std::vector<test::Note> notes; ///< in generation order
        std::vector<double> ends;
    };

    // An end may be no later than 2 ticks before the next strike of the same pitch: a strike at
    // 480 gives 478, which also trims an end at 479. A strike at 5 would leave 3 ticks, so the
    // floor of 10 applies and the notes still overlap. In the last case the long note is cut by
    // the strike at 480, not the one at 960.
    const Case cases[] = {
        {"overlap", {{0, 500, 60, 80}, {480, 900, 60, 80}}, {478, 900}},
        {"never shorter than 10 ticks", {{0, 500, 60, 80}, {5, 900, 60, 80}}, {10, 900}},
        {"later in generation, earlier in time", {{480, 900, 60, 80}, {0, 500, 60, 80}}, {900, 478}},
        {"other notes untouched", {{0, 500, 60, 80}, {480, 900, 62, 80}}, {500, 900}},
        {"ends within 2 ticks", {{0, 479, 60, 80}, {480, 900, 60, 80}}, {478, 900}},
        {"no overlap", {{0, 470, 60, 80}, {480, 900, 60, 80}}, {470, 900}},
        {"neighbours only", {{0, 2000, 60, 80}, {480, 600, 60, 80}, {960, 1100, 60, 80}}, {478, 600, 1100}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LaneEvents events;

        for (const auto& n : c.notes)
        {
            // The pairs go in as listed, not sorted by time, because the function has to find the
            // next strike in time whatever the generation order.
            events.push_back ({n.start, true, n.note, n.velocity, -1});
            events.push_back ({n.end, false, n.note, 0, -1});
        }

        trimGuitarOverlaps (events);
        const auto trimmed = notesOf (events);
        ASSERT_EQ (trimmed.size(), c.ends.size());

        for (size_t i = 0; i < trimmed.size(); ++i)
        {
            // Trimming leaves the starts and the order alone, so the expected ends are listed in
            // generation order as well: 900 comes before 478 in the third case.
            EXPECT_EQ (trimmed[i].start, c.notes[i].start);
            EXPECT_EQ (trimmed[i].end, c.ends[i]);
        }
    }
}

TEST_F (GuitarNatural, SameSongPlaysTheSameEveryTime)
{
    // The song has repeats, choruses, chord changes and no ending, so many of the natural changes
    // come into play in one render.
    auto song = songOf (fourFour,
                        {sectionOf ("Intro", "C G"), sectionOf ("Verse", "C Am F G C Am F G", 2),
                         sectionOf ("Chorus", "F G C Am F G C C", 2), sectionOf ("Verse", "C/E F G C")},
                        "");
    song.key = "G";
    song.mode = "minor";

    // All three amounts are above zero, so the humanising takes part too; its variation must come
    // from the position, not from a random state carried between calls.
    Feel feel;
    feel.swing = 0.2;
    feel.timingLooseness = 10.0;
    feel.velocityLooseness = 8.0;

    for (const char* pattern : {"strum", "fingerpick", "travis", "arpeggio", "palmMute", "popStrum"})
    {
        SCOPED_TRACE (pattern);
        const auto timeline = makeChordTimeline (song);
        ResolvedStyle style;
        style.songParts.guitar = pattern;
        style.feel = feel;

        const auto first = makeGuitarPart (timeline, style, false, 2, &song);
        EXPECT_EQ (first, makeGuitarPart (timeline, style, false, 2, &song));
        // Without the song the part must differ. Otherwise the equality above would hold even if
        // the natural playing did nothing.
        EXPECT_NE (first, makeGuitarPart (timeline, style, false, 2));
        EXPECT_FALSE (first.empty());
    }
}

TEST_F (GuitarNatural, BadSongsGiveAnEmptyOrSensiblePart)
{
    struct Case
    {
        const char* name;
        Song song;
    };

    auto emptySections = songOf (fourFour, {sectionOf ("Verse", ""), sectionOf ("Chorus", "")});
    auto zeroLength = songOf (fourFour, {sectionOf ("Verse", "C G Am F", 2)});
    // Such a slot rounds to zero ticks, so chords start and end at the same time.
    for (auto& chord : zeroLength.sections.getReference (0).chords)
        chord.barFraction = 1.0e-12;

    auto oddMeters = songOf (fourFour, {sectionOf ("Verse", "C G Am F", 2), sectionOf ("Chorus", "F G C", 3)});
    oddMeters.sections.getReference (0).beatsPerBar = 5;
    oddMeters.sections.getReference (1).beatsPerBar = 7;

    auto wildMeters = songOf (fourFour, {sectionOf ("Verse", "C G", 2), sectionOf ("Chorus", "| F G C | Am |", 2)});
    // The song and its second section both carry unusual beat counts, and that section switches to
    // compound as well, so meters differ within one timeline.
    wildMeters.beatsPerBar = 99;
    wildMeters.sections.getReference (1).beatsPerBar = 1;
    wildMeters.sections.getReference (1).compound = 1;

    auto punched = songOf (twelveEight, {sectionOf ("Verse", "C G Am F", 2), sectionOf ("Chorus", "F G", 2)}, "");
    for (auto& chord : punched.sections.getReference (0).chords)
        chord.punch = 2;

    auto oddChords = songOf (sixEight, {sectionOf ("Verse", "C G", 2)}, "");
    oddChords.key = "H";
    // An empty root, an unknown quality and an infinite length are combined in one section, along
    // with a key that is not a valid name in this set.
    oddChords.sections.getReference (0).chords.getReference (0).note = "";
    oddChords.sections.getReference (0).chords.getReference (1).quality = "noSuchQuality";
    oddChords.sections.getReference (0).chords.getReference (1).barFraction = std::numeric_limits<double>::infinity();

    const Case cases[] = {
        {"no sections", songOf (fourFour, {})},
        {"empty sections", emptySections},
        {"zero-length chords", zeroLength},
        {"5/4 and 7/4", oddMeters},
        {"meters out of range", wildMeters},
        {"12/8 punches", punched},
        {"odd chords", oddChords},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (const char* pattern : {"strum", "chick", "fingerpick", "travis", "arpeggio", "palmMute"})
        {
            SCOPED_TRACE (pattern);
            // The timeline is built from the same song that is passed below, so that slots and
            // sections agree.
            const auto timeline = makeChordTimeline (c.song);
            ResolvedStyle style;
            style.songParts.guitar = pattern;
            const auto notes = notesOf (makeGuitarPart (timeline, style, false, 0, &c.song));

            // A song without slots must give no notes at all, rather than a stray one from the
            // missing last bar.
            if (timeline.empty())
                EXPECT_TRUE (notes.empty());

            for (const auto& n : notes)
            {
                // Only limits are checked, as there is no single right part for such songs. Strums
                // may start a little ahead of their slot, so the first one must be kept from going
                // below 0, and an end equal to its start is accepted. Velocity begins at 1 because
                // MIDI treats a note-on with velocity 0 as a note-off.
                EXPECT_GE (n.start, 0.0);
                EXPECT_GE (n.end, n.start);
                EXPECT_GE (n.note, 0);
                EXPECT_LE (n.note, 127);
                EXPECT_GE (n.velocity, 1);
                EXPECT_LE (n.velocity, 127);
            }
        }
    }
}
