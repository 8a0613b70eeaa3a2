/*
 * Pins down how note names, chord symbols and quality ids are spelled and looked up. The first two
 * tests tie the list of names to its reverse lookup, the next builds symbols and labels from root,
 * quality and bass, and the last checks that suffixes tell the qualities apart. The tests share no
 * state.
 */
#include "riffmill/model/ChordNames.h"

#include <gtest/gtest.h>

#include <set>

namespace riffmill
{
namespace
{
TEST (ChordNames, NoteNamesAreTheTwelveSharps)
{
    const juce::StringArray expected{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    EXPECT_EQ (noteNames(), expected);
    ASSERT_EQ (noteNames.size(), 12);

    int pitchClass = 0;
    for (const auto& name : noteNames)
    {
        EXPECT_EQ (name, noteNames[pitchClass]);
        EXPECT_EQ (noteIndex (name), pitchClass++);
    }

    // An index outside 0 to 11 gives an empty string; it does not wrap round to C or B.
    EXPECT_EQ (noteNames[12], "");
    EXPECT_EQ (noteNames[-1], "");
}

TEST (ChordNames, NoteIndexMatchesExactlyOrGivesZero)
{
    struct Case
    {
        const char* name;
        int expected;
    };

    // Flats, lower case and padded names all miss, and a miss gives 0, the same number as "C".
    const Case cases[] = {{"A#", 10}, {"B", 11}, {"F#", 6}, {"Bb", 0}, {"Db", 0}, {"db", 0},
                          {"b", 0},   {"c", 0},  {" C", 0}, {"C ", 0}, {"", 0},   {"H", 0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (noteIndex (c.name), c.expected);
    }
}

TEST (ChordNames, SymbolsAndLabels)
{
    struct SymbolCase
    {
        const char* root;
        const char* quality;
        const char* expected;
    };

    // The root is copied unchecked, so "Bb" stays "Bb". An id that is not known exactly, such as
    // "m7" or "Maj7", adds no suffix.
    const SymbolCase symbols[] = {
        {"A", "min7", "Am7"},  {"F#", "halfdim", "F#m7b5"}, {"C", "69", "C6/9"},  {"G", "maj", "G"},  {"G", "m7", "G"},
        {"D", "dom13", "D13"}, {"E", "7sus4", "E7sus4"},    {"Bb", "min", "Bbm"}, {"C", "Maj7", "C"}, {"", "dom7", "7"},
    };

    for (const auto& c : symbols)
    {
        SCOPED_TRACE (juce::String (c.root) + " " + c.quality);
        EXPECT_EQ (chordSymbol (c.root, c.quality), c.expected);
    }

    struct LabelCase
    {
        const char* bass;
        const char* expected;
    };

    // The bass is compared with its case: "D" repeats the root and is dropped, "d" is kept.
    const LabelCase labels[] = {{"F", "Dm/F"}, {"D", "Dm"}, {"", "Dm"}, {"d", "Dm/d"}};

    for (const auto& c : labels)
    {
        SCOPED_TRACE (c.bass);
        Chord chord;
        chord.note = "D";
        chord.quality = "min";
        chord.bass = c.bass;
        EXPECT_EQ (chordLabel (chord), c.expected);
    }
}

TEST (ChordNames, NineteenQualitiesWithDistinctSuffixes)
{
    const juce::StringArray expected{"maj",     "min", "dim",  "aug",   "sus2", "sus4", "dom7", "maj7", "min7", "dom9",
                                     "halfdim", "6",   "min6", "dom13", "add9", "69",   "maj9", "min9", "7sus4"};
    EXPECT_EQ (qualityIds(), expected);

    std::set<juce::String> suffixes;
    for (const auto& id : qualityIds())
    {
        EXPECT_TRUE (isQualityId (id));
        suffixes.insert (qualitySuffix (id));
    }

    EXPECT_EQ (suffixes.size(), 19u);
    EXPECT_FALSE (isQualityId ("m7"));
    EXPECT_FALSE (isQualityId (""));
}
} // namespace
} // namespace riffmill
