/*
 * Checks the search that lays a chord on a six-string neck, from bare frets up to the notes of a
 * timeline chord. Guitar fingerings are lists of six frets, low string first, with a negative
 * number for a muted string and 0 for an open one. The tests turn such a fingering into notes and
 * compare them with the shape and voicing functions, so frets and notes cannot drift apart. A
 * second, separately written set of playability rules judges the results of the whole chord table,
 * while a few common chords are pinned by their exact frets.
 */
#include "riffmill/engine/GuitarShape.h"

#include "riffmill/engine/ChordVocabulary.h"
#include "riffmill/engine/GeneratorFunctions.h"
#include "riffmill/model/ChordNames.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace riffmill;

namespace
{
using Frets = std::array<int, 6>;

// Walks the strings from low to high and leaves the muted ones out, so the result can be shorter
// than six. The C shape {-1, 3, 2, 0, 1, 0} gives 48, 52, 55, 60, 64.
std::vector<int> notesOf (const Frets& frets)
{
    std::vector<int> notes;

    for (size_t s = 0; s < 6; ++s)
        if (frets[s] >= 0)
            notes.push_back (guitarOpenStrings[s] + frets[s]);

    return notes;
}

// The second modulo folds negative values as well: -1 gives -1, then 11, and finally 11.
int pc (int value)
{
    return ((value % 12) + 12) % 12;
}

/** Independent check of the playability rules; returns an empty text when the fingering obeys them all. */
std::string ruleBreak (const Frets& frets, int root, const std::vector<int>& intervals, int bass)
{
    // Both lists hold pitch classes from 0 to 11, so the bass handed in must already lie in that
    // range.
    std::vector<int> allowed, required;

    for (const int i : intervals)
    {
        allowed.push_back (pc (root + i));

        // The fifth may always be left out. In chords of five or more intervals the classes 2 and
        // 5 may go too, since six strings and four fingers cannot hold everything.
        if (pc (i) != 7 && !(intervals.size() >= 5 && (pc (i) == 2 || pc (i) == 5)))
            required.push_back (pc (root + i));
    }

    // A slash bass may be foreign to the chord, so it is allowed and required on its own account.
    allowed.push_back (bass);
    required.push_back (bass);

    std::vector<int> sounding, fretted;

    for (int s = 0; s < 6; ++s)
    {
        if (frets[(size_t)s] >= 0)
            sounding.push_back (s);

        // Open strings sound but take no finger, so they stay out of the stretch and barre rules.
        if (frets[(size_t)s] > 0)
            fretted.push_back (s);
    }

    const auto notes = notesOf (frets);

    // Returning here also guarantees that the front and back taken from these lists below exist.
    if (sounding.size() < 4)
        return "fewer than four strings";

    // A high fret on a low string can reach or pass the next string's note; equal pitches count as
    // a break too.
    for (size_t k = 1; k < notes.size(); ++k)
        if (notes[k] <= notes[k - 1])
            return "pitch does not rise";

    for (const int n : notes)
        if (std::find (allowed.begin(), allowed.end(), pc (n)) == allowed.end())
            return "foreign note";

    if (pc (notes.front()) != bass)
        return "wrong bass";

    for (const int r : required)
        if (std::none_of (notes.begin(), notes.end(), [r] (int n) { return pc (n) == r; }))
            return "required note missing";

    // Muted strings outside the sounding range cost nothing; between the outermost sounding
    // strings a single one is tolerated.
    int mutedInside = 0;

    for (int s = sounding.front(); s <= sounding.back(); ++s)
        mutedInside += frets[(size_t)s] < 0 ? 1 : 0;

    if (mutedInside > 1)
        return "two muted strings inside";

    // With no finger down there is no stretch or barre to judge, and low would keep its start
    // value of 99.
    if (fretted.empty())
        return {};

    int low = 99, high = 0;

    for (const int s : fretted)
    {
        low = std::min (low, frets[(size_t)s]);
        high = std::max (high, frets[(size_t)s]);
    }

    // A difference of 3 spans four frets, one for each finger: frets 5 to 8 pass, 5 to 9 do not.
    if (high - low > 3)
        return "stretch over four frets";

    if (high > 12)
        return "above the tenth window";

    // Five or six fretted strings need a barre at the lowest fret. For F, {1, 3, 3, 2, 1, 1}, the
    // barre holds strings 0, 4 and 5, and the other three strings take the three remaining
    // fingers.
    if (fretted.size() > 4)
    {
        std::vector<int> barre;
        int others = 0;

        for (const int s : fretted)
        {
            if (frets[(size_t)s] == low)
                barre.push_back (s);
            else
                ++others;
        }

        if (barre.front() != sounding.front())
            return "barre not on the bass string";

        if (others > 3)
            return "too many fingers beside the barre";

        // The finger lies across everything between its outer strings, so no string there can ring
        // open or stay muted.
        for (int s = barre.front(); s <= barre.back(); ++s)
            if (frets[(size_t)s] <= 0)
                return "open or muted string under the barre";
    }

    return {};
}

// The quality must be in the vocabulary, because the pointer found is dereferenced without a
// check.
const std::vector<int>& intervalsOf (const char* quality)
{
    return *findQualityIntervals (quality);
}

ChordSlot slotOf (const juce::String& note, const juce::String& quality, const juce::String& bass = {})
{
    ChordSlot slot;
    slot.note = note;
    slot.quality = quality;
    slot.bass = bass;
    slot.lengthBeats = 4.0;
    return slot;
}
} // namespace

// Compares frets and notes for each chord. C/E differs from C in its bass alone, which lets the
// open low E sound instead of being muted.
TEST (GuitarShape, OpenAndBarreShapesOfCommonChords)
{
    struct Case
    {
        const char* name;
        int root;
        const char* quality;
        int bass;
        Frets frets;
    };

    const Case cases[] = {
        {"C", 0, "maj", 0, {-1, 3, 2, 0, 1, 0}},  {"G", 7, "maj", 7, {3, 2, 0, 0, 0, 3}},
        {"E", 4, "maj", 4, {0, 2, 2, 1, 0, 0}},   {"Am", 9, "min", 9, {-1, 0, 2, 2, 1, 0}},
        {"D", 2, "maj", 2, {-1, -1, 0, 2, 3, 2}}, {"F", 5, "maj", 5, {1, 3, 3, 2, 1, 1}},
        {"C/E", 0, "maj", 4, {0, 3, 2, 0, 1, 0}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto& intervals = intervalsOf (c.quality);

        EXPECT_EQ (guitarFingering (c.root, intervals, c.bass), c.frets);
        EXPECT_EQ (guitarShape (c.root, intervals, c.bass), notesOf (c.frets));
    }

    // Literal notes pin the tuning as well; the loop above reads it from the same table on both
    // sides of its comparison.
    EXPECT_EQ (guitarShape (0, intervalsOf ("maj"), 0), (std::vector<int>{48, 52, 55, 60, 64}));
    EXPECT_EQ (guitarShape (7, intervalsOf ("maj"), 7), (std::vector<int>{43, 47, 50, 55, 59, 67}));
    EXPECT_EQ (guitarShape (5, intervalsOf ("maj"), 5), (std::vector<int>{41, 48, 53, 57, 60, 65}));
}

// Tries each quality on 12 roots over 12 basses, so most chords here carry a bass other than their
// root.
TEST (GuitarShape, EveryShapeOfEveryChordObeysThePlayabilityRules)
{
    int found = 0;

    for (int root = 0; root < 12; ++root)
    {
        for (const auto& quality : qualityIntervalTable())
        {
            for (int bass = 0; bass < 12; ++bass)
            {
                SCOPED_TRACE (testing::Message() << "root " << root << " " << quality.id << " bass " << bass);

                const auto frets = guitarFingering (root, quality.intervals, bass);
                const auto shape = guitarShape (root, quality.intervals, bass);

                // Six muted strings mean that no shape was found, and the note list must then be
                // empty as well.
                if (frets == Frets{-1, -1, -1, -1, -1, -1})
                {
                    ASSERT_TRUE (shape.empty());
                    continue;
                }

                // Counting the hits keeps a search that finds nothing from passing this test.
                ++found;
                ASSERT_EQ (shape, notesOf (frets));
                ASSERT_TRUE (std::is_sorted (shape.begin(), shape.end()));
                ASSERT_EQ (ruleBreak (frets, root, quality.intervals, bass), "");
            }
        }
    }

    // Every chord without a foreign bass has some shape on the neck.
    EXPECT_GT (found, 12 * 19);
}

// Asks for the classes 4 and 10 above the root and makes no demand on the ninth, so a shape with
// or without it passes.
TEST (GuitarShape, NinthIsOptionalButThirdAndSeventhAreNot)
{
    for (int root = 0; root < 12; ++root)
    {
        SCOPED_TRACE (root);
        const auto shape = guitarShape (root, intervalsOf ("dom9"), root);
        ASSERT_FALSE (shape.empty());

        const auto sounds = [&shape] (int pitchClass)
        { return std::any_of (shape.begin(), shape.end(), [=] (int n) { return pc (n) == pitchClass; }); };

        EXPECT_TRUE (sounds (pc (root + 4)));
        EXPECT_TRUE (sounds (pc (root + 10)));
    }
}

TEST (GuitarShape, VoicingOfATimelineChord)
{
    // Under a capo of 2 an A is fingered as a G shape and sounds two semitones up.
    const auto capoA = guitarVoicing (slotOf ("A", "maj"), false, 2);
    EXPECT_TRUE (capoA.shapeFound);
    EXPECT_EQ (capoA.notes, (std::vector<int>{45, 49, 52, 57, 61, 69}));

    // The slash bass reaches the search and puts the open low E, 40, under the C shape.
    const auto slashC = guitarVoicing (slotOf ("C", "maj", "E"), false, 0);
    EXPECT_EQ (slashC.notes, (std::vector<int>{40, 48, 52, 55, 60, 64}));

    // A slash bass written as the root itself is no slash bass.
    EXPECT_EQ (guitarVoicing (slotOf ("C", "maj", "C"), false, 0).notes, guitarShape (0, intervalsOf ("maj"), 0));
}

// Keeps the root at C and looks for basses without a shape. The replacement is the chord's
// intervals stacked from 48 with the octave 60 on top.
TEST (GuitarShape, VoicingFallsBackToStackedTonesWhenNoShapeFits)
{
    // Find chords the neck cannot hold and check the plain voicing that replaces them.
    int fallbacks = 0;

    for (const auto& quality : qualityIntervalTable())
    {
        for (int bass = 0; bass < 12; ++bass)
        {
            if (!guitarShape (0, quality.intervals, bass).empty())
                continue;

            SCOPED_TRACE (testing::Message() << quality.id << " bass " << bass);
            ++fallbacks;

            const auto slot = slotOf ("C", quality.id, bass == 0 ? juce::String() : noteNames[bass]);
            const auto voicing = guitarVoicing (slot, false, 0);
            EXPECT_FALSE (voicing.shapeFound);

            std::vector<int> expected;

            for (const int i : chordIntervals (quality.id, false))
                expected.push_back (48 + i);

            expected.push_back (60);

            // The slash bass takes the place of the first note, at the nearest pitch of its class
            // at or below 48: for bass 7, 48 - pc (41) = 48 - 5 = 43.
            if (bass != 0)
                expected.front() = 48 - pc (48 - bass);

            EXPECT_EQ (voicing.notes, expected);
            EXPECT_EQ (guitarAlternateBass (slot, voicing, false, 0), expected.front() + 7);
        }
    }

    // Without at least one such chord the checks in the loop would never have run.
    EXPECT_GT (fallbacks, 0);
}

// The expected notes are sounding pitches, so the capo is already counted in them.
TEST (GuitarShape, AlternateBass)
{
    struct Case
    {
        const char* note;
        const char* bass;
        int capo;
        int expected;
    };

    const Case cases[] = {
        {"C", "", 0, 43},  // x-3-2-0-1-0: lowest 48 >= 45, a fourth below
        {"G", "", 0, 50},  // lowest 43: the fifth D is the third note
        {"E", "", 0, 47},  // lowest 40: the fifth B is the second note
        {"C", "E", 0, 52}, // lowest 40: no fifth among 48 and 52, so the third E
        {"A", "", 2, 52},  // G shape under capo 2: fingered 43 -> fifth 50, sounds 52
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note + std::string ("/") + c.bass);
        const auto slot = slotOf (c.note, "maj", c.bass);
        const auto voicing = guitarVoicing (slot, false, c.capo);
        EXPECT_EQ (guitarAlternateBass (slot, voicing, false, c.capo), c.expected);
    }
}

// The reference fingerings are gathered before this test creates a memo. Each chord has its fifth
// as bass, so root and bass differ and both must be told apart by the memo.
TEST (GuitarShape, AMemoGivesTheSearchedFingeringAgainAndEndsWithItsScope)
{
    std::vector<Frets> searched;

    for (const auto& quality : qualityIntervalTable())
        for (int root = 0; root < 12; ++root)
            searched.push_back (guitarFingering (root, quality.intervals, (root + 7) % 12));

    {
        const GuitarShapeMemo memo;
        const GuitarShapeMemo inner; // a nested render leaves the outer memo in charge
        EXPECT_EQ (GuitarShapeMemo::current(), &memo);

        for (int pass = 0; pass < 2; ++pass)
        {
            // Restarts with each pass and relies on the loops below running in the same order as
            // those that filled the list.
            size_t i = 0;

            for (const auto& quality : qualityIntervalTable())
                for (int root = 0; root < 12; ++root)
                {
                    SCOPED_TRACE (testing::Message() << "pass " << pass << " root " << root << " " << quality.id);
                    // The second pass names the same chords an octave up: still the same chord.
                    const int shift = pass * 12;
                    ASSERT_EQ (guitarFingering (root + shift, quality.intervals, (root + 7) % 12 + shift),
                               searched[i++]);
                }
        }
    }

    // Leaving the block must withdraw the memo, or later calls would reach for an object that no
    // longer exists.
    EXPECT_EQ (GuitarShapeMemo::current(), nullptr);
}
