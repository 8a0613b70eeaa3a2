/*
 * Checks the engine's chord theory: intervals of a quality, note names reached by semitone steps,
 * the chord on a scale degree, and the choice of progression and chord colour by genre. The tests
 * share no state; each one calls free functions with literal arguments and compares the result.
 * Many rows sit at the borders, such as unknown names, odd letter case and degrees outside 1 to 7,
 * where a fallback answers in place of an error.
 */
#include "riffmill/engine/ChordVocabulary.h"
#include "riffmill/engine/GeneratorFunctions.h"
#include "riffmill/model/ChordNames.h"

#include <gtest/gtest.h>

using namespace riffmill;

TEST (ChordVocabulary, IntervalTableHoldsTheNineteenQualityIdsInOrder)
{
    const auto& table = qualityIntervalTable();
    ASSERT_EQ (table.size(), 19u);

    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ (table[i].id, qualityIds()[(int)i]) << "row " << i;

    EXPECT_EQ (*findQualityIntervals ("halfdim"), (std::vector<int>{0, 3, 6, 10}));
    EXPECT_EQ (*findQualityIntervals ("69"), (std::vector<int>{0, 4, 7, 9, 14}));
    EXPECT_EQ (*findQualityIntervals ("dom13"), *findQualityIntervals ("dom9"));
    // The lookup is case-sensitive and answers a miss with a null pointer, so a caller has to test
    // the result before dereferencing it.
    EXPECT_EQ (findQualityIntervals ("Maj"), nullptr);

    for (const bool full : {false, true})
    {
        // The flag makes no difference to these three: 7sus4 keeps its four notes, and an unknown
        // or empty quality becomes the major triad instead of an empty chord.
        EXPECT_EQ (chordIntervals ("7sus4", full), (std::vector<int>{0, 5, 7, 10}));
        EXPECT_EQ (chordIntervals ("nonsense", full), (std::vector<int>{0, 4, 7}));
        EXPECT_EQ (chordIntervals ("", full), (std::vector<int>{0, 4, 7}));
    }
}

TEST (ChordVocabulary, NoteArithmeticWrapsInBothDirections)
{
    EXPECT_EQ (noteAt (0, -1), "B");
    EXPECT_EQ (noteAt (11, 3), "D");
    EXPECT_EQ (noteAt (5, 24), "F");
    // In C++ -13 % 12 is -1, so a plain remainder is not enough: the index has to be brought back
    // into 0 to 11, here to 11.
    EXPECT_EQ (noteAt (0, -13), "B");
    EXPECT_EQ (transposeNote ("A", 3), "C");
    EXPECT_EQ (transposeNote ("Bb", 2), "D"); // a flat name counts as C
}

TEST (ChordVocabulary, DiatonicChordsFollowTheExactModeText)
{
    struct Case
    {
        const char* key;
        const char* mode;
        int degree;
        const char* root;
        const char* quality;
    };

    // Degrees count from 1 and are held within 1 to 7: 0 gives the tonic, and 9 gives B dim, where
    // wrapping round would land on D. "Minor" and the empty mode read as major because the mode
    // text must match exactly. The key Bb counts as C, which puts degree 5 on G.
    const Case cases[] = {
        {"Bb", "major", 5, "G", "maj"}, {"A", "minor", 7, "G", "maj"}, {"E", "Minor", 1, "E", "maj"},
        {"C", "major", 0, "C", "maj"},  {"C", "major", 9, "B", "dim"}, {"D", "minor", 2, "E", "dim"},
        {"F#", "minor", 3, "A", "maj"}, {"G", "", 6, "E", "min"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + " " + c.mode + " " + juce::String (c.degree));
        const auto chord = diatonicChord (c.key, c.mode, c.degree);
        EXPECT_EQ (chord.note, c.root);
        EXPECT_EQ (chord.quality, c.quality);

        Chord expected;
        expected.note = c.root;
        expected.quality = c.quality;
        EXPECT_EQ (chord, expected) << "every other field keeps a new chord's default";
    }

    juce::Array<Chord> list;
    addDiatonicChord (list, "C", "major", 2, juce::String ("min7"));
    addDiatonicChord (list, "C", "major", 5);
    ASSERT_EQ (list.size(), 2);
    EXPECT_EQ (list[0].quality, "min7");
    EXPECT_EQ (list[1].quality, "maj");
}

TEST (ChordVocabulary, DegreeOfRootCountsForeignRootsAsTheTonic)
{
    // D# lies 3 semitones above C, which is no step of the major scale, hence degree 1. Distances
    // go round the octave: C above A is 0 - 9 + 12 = 3, the third step of the minor scale.
    EXPECT_EQ (degreeOfRoot ("D#", 0, false), 1);
    EXPECT_EQ (degreeOfRoot ("A#", 0, true), 7);
    EXPECT_EQ (degreeOfRoot ("E", 0, false), 3);
    EXPECT_EQ (degreeOfRoot ("C", 9, true), 3);
    EXPECT_EQ (degreeOfRoot ("G", 2, false), 4);
}

TEST (ChordVocabulary, ProgressionKeyOfGenres)
{
    // Letter case is ignored but the whole text must match, so "blues rock" finds neither blues
    // nor rock and ends at pop, the fallback for unlisted genres.
    const std::pair<const char*, const char*> cases[] = {
        {"50s", "50s"},
        {"Blues", "blues"},
        {"JAZZ", "jazz"},
        {"country", "country"},
        {"folk", "folk"},
        {"Singer-Songwriter", "folk"},
        {"rnb", "rnb"},
        {"90s", "rnb"},
        {"2000s", "rnb"},
        {"Rock", "rock"},
        {"60s", "rock"},
        {"70s", "rock"},
        {"orchestral", "orchestral"},
        {"80s", "pop"},
        {"", "pop"},
        {"pop", "pop"},
        {"blues rock", "pop"},
    };

    for (const auto& [genre, key] : cases)
        EXPECT_EQ (progressionKey (genre), key) << genre;
}

TEST (ChordVocabulary, ColourRuleByKeyNumeralAndMode)
{
    struct Case
    {
        const char* key;
        bool lower;
        int degree;
        int accidental;
        bool minorKey;
        const char* quality;
    };

    // The accidental matters as much as the degree: a plain V in a minor pop key is dom7, while a
    // flattened V there is maj7. Likewise IV in major pop is maj7 and a raised IV is add9. A new
    // rule should therefore be placed so that altered degrees don't fall into the plain degree's
    // case.
    const Case cases[] = {
        // lower-case numerals
        {"rock", true, 1, 0, false, "min7"},
        {"rock", true, 4, 0, false, "min"},
        {"rnb", true, 1, 0, true, "min9"},
        {"rnb", true, 6, 0, false, "min9"},
        {"rnb", true, 6, 0, true, "min7"},
        {"rnb", true, 2, 0, false, "min7"},
        {"pop", true, 6, 0, false, "min7"},
        {"rnb", true, 1, -1, false, "min7"},
        // upper-case numerals in a minor key
        {"pop", false, 5, 0, true, "dom7"},
        {"jazz", false, 7, 0, true, "dom7"},
        {"rnb", false, 3, 0, true, "maj7"},
        {"orchestral", false, 6, 0, true, "maj7"},
        {"blues", false, 6, 0, true, "dom7"},
        {"pop", false, 7, 0, true, "add9"},
        {"rock", false, 6, 0, true, "maj7"},
        {"pop", false, 5, -1, true, "maj7"},
        // upper-case numerals in a major key
        {"jazz", false, 5, 0, false, "dom7"},
        {"jazz", false, 1, 0, false, "maj7"},
        {"rnb", false, 5, 0, false, "dom9"},
        {"rnb", false, 1, 0, false, "maj9"},
        {"rnb", false, 6, -1, false, "maj7"},
        {"blues", false, 4, 0, false, "dom7"},
        {"blues", false, 1, 0, false, "dom7"},
        {"country", false, 5, 0, false, "dom7"},
        {"50s", false, 4, 0, false, "6"},
        {"country", false, 2, 0, false, "maj"},
        {"rock", false, 5, 0, false, "maj"},
        {"rock", false, 7, -1, false, "add9"},
        {"folk", false, 5, 0, false, "7sus4"},
        {"folk", false, 1, 0, false, "add9"},
        {"folk", false, 6, 0, false, "maj"},
        {"orchestral", false, 5, 0, false, "sus4"},
        {"orchestral", false, 4, 0, false, "add9"},
        {"pop", false, 5, 0, false, "add9"},
        {"pop", false, 4, 0, false, "maj7"},
        {"pop", false, 4, 1, false, "add9"},
        {"pop", false, 1, 0, false, "add9"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + (c.lower ? " lower " : " upper ") + juce::String (c.degree) + " acc " +
                      juce::String (c.accidental) + (c.minorKey ? " minor" : " major"));
        EXPECT_EQ (colourQuality (c.key, c.lower, c.degree, c.accidental, c.minorKey), c.quality);
    }
}
