#include "timeline/ChordPicker.h"
#include "timeline/ChordSymbols.h"

#include <gtest/gtest.h>

// The chord reader behind chords to MIDI: the root and accidental, then the first of the ordered spellings that
// matches the lower-cased rest decides, so the order gives "CM7", "Cdim7" and "Cmadd9" their readings.
TEST (ChordSymbols, ReadsRootAndTonesByTheFirstMatchingSpelling)
{
    using Tones = std::vector<int>;

    struct Case
    {
        const char* text;
        int root;
        Tones tones;
    };

    const Case cases[] = {
        {"C", 0, {0, 4, 7}},
        {"  Am  ", 9, {0, 3, 7}},
        {"Bb", 10, {0, 4, 7}},
        {"Cb", 11, {0, 4, 7}},
        {"E#m", 5, {0, 3, 7}},
        {"C##", 1, {0, 4, 7}},             // one accidental; the second "#" is the suffix
        {"CB", 0, {0, 4, 7}},              // only a lower-case "b" is a flat
        {"f#m7", 6, {0, 3, 7, 10}},        // lower-case letters are roots too
        {"Am/G", 9, {0, 3, 7}},            // the bass is not read
        {"G7/B", 7, {0, 4, 7, 10}},
        {"C/E", 0, {0, 4, 7}},
        {"CM7", 0, {0, 3, 7, 10}},         // an upper-case M is no major sign
        {"Cdim7", 0, {0, 3, 7, 10}},       // "m7" comes before "dim"
        {"Cdim", 0, {0, 3, 6}},
        {"Cmaj9", 0, {0, 4, 7, 11, 14}},
        {"Cma7", 0, {0, 4, 7, 11}},
        {"Cm7b5", 0, {0, 3, 6, 10}},
        {"Chalfdim", 0, {0, 3, 6, 10}},
        {"Cm9", 0, {0, 3, 7, 10, 14}},
        {"C-7", 0, {0, 3, 7, 10}},
        {"Cmin6", 0, {0, 3, 7, 9}},
        {"C9", 0, {0, 4, 7, 10}},
        {"C13", 0, {0, 4, 7, 10}},
        {"C+", 0, {0, 4, 8}},
        {"Cm(add9)", 0, {0, 3, 7, 14}},
        {"Cmadd9", 0, {0, 4, 7, 14}},      // "ma" reads as major
        {"Cadd2", 0, {0, 4, 7, 14}},
        {"C69", 0, {0, 4, 7, 9, 14}},
        {"Cadd6", 0, {0, 4, 7, 9}},
        {"C5", 0, {0, 4, 7}},
        {"C11", 0, {0, 4, 7}},
        {"Cm11", 0, {0, 3, 7}},
        {"Csus", 0, {0, 5, 7}},
        {"C7sus4", 0, {0, 5, 7, 10}},
        {"Csus9", 0, {0, 4, 7, 10}},
        {"Cma", 0, {0, 4, 7}},
        {"Cmaj", 0, {0, 4, 7}},
        {"Cmajor", 0, {0, 4, 7}},
        {"Cmi", 0, {0, 3, 7}},
        {"C-", 0, {0, 3, 7}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        int root = -1;
        Tones tones;
        ASSERT_TRUE (zell::parseChordSymbol (c.text, root, tones));
        EXPECT_EQ (root, c.root);
        EXPECT_EQ (tones, c.tones);
    }

    // No chord: the outputs stay as they were.
    for (const auto* text : {"", "   ", "H7", "N.C.", "%", "1"})
    {
        SCOPED_TRACE (text);
        int root = 3;
        Tones tones{9, 9};
        EXPECT_FALSE (zell::parseChordSymbol (text, root, tones));
        EXPECT_EQ (root, 3);
        EXPECT_EQ (tones, (Tones{9, 9}));
    }
}

// Every name the chord picker writes reads back on its root with the tones its kind stands for.
TEST (ChordSymbols, ReadsEveryPickerName)
{
    using Tones = std::vector<int>;
    const Tones byKind[] = {{0, 4, 7},         {0, 3, 7},     {0, 4, 7, 10},     {0, 4, 7, 11},     {0, 3, 7, 10},
                            {0, 4, 7, 10},     {0, 4, 7, 10}, {0, 2, 7},         {0, 5, 7},         {0, 3, 6},
                            {0, 4, 8},         {0, 3, 6, 10}, {0, 4, 7, 9},      {0, 3, 7, 9},      {0, 4, 7, 14},
                            {0, 4, 7, 9, 14},  {0, 4, 7, 11, 14}, {0, 3, 7, 10, 14}, {0, 5, 7, 10}};
    const auto& names = zell::chordPickerNames();
    ASSERT_EQ (names.size(), 12 * 19);

    for (int i = 0; i < names.size(); ++i)
    {
        SCOPED_TRACE (names[i].toStdString());
        int root = -1;
        Tones tones;
        ASSERT_TRUE (zell::parseChordSymbol (names[i], root, tones));
        EXPECT_EQ (root, i / 19);
        EXPECT_EQ (tones, byKind[i % 19]);
    }
}
