/*
 * Checks the lookups behind chord entry and instrument naming: the chords offered for a key, the
 * quality choices, the test for text that reads as a chord name, and the General MIDI tables. Each
 * test calls functions that take at most plain text and compares the results with literal values,
 * so the tests share no state and can run in any order.
 */
#include "riffmill/engine/ChordOptions.h"
#include "riffmill/engine/GeneralMidiTables.h"
#include "riffmill/model/ChordNames.h"

#include <gtest/gtest.h>

using namespace riffmill;

namespace
{
// The expected texts hold UTF-8 bytes for signs such as the flat and the degree sign, so they are
// decoded explicitly; juce::String's plain char constructor is meant for ASCII.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

juce::String roots (const juce::Array<QualityOption>& options)
{
    juce::StringArray out;
    for (const auto& o : options)
        out.add (o.root);
    return out.joinIntoString (" ");
}
} // namespace

TEST (ChordOptions, MajorAndMinorKeysOfferFifteenChordsInThreeFamilies)
{
    const auto major = chordOptionsForKey ("C", "major");
    ASSERT_EQ (major.size(), 15);
    EXPECT_EQ (roots (major), "C D E F G A B F G# A# D# G D A C#");
    // Roots keep the sharp spelling even where the numeral is flat: the flat sixth of C is offered
    // as G#, not Ab.
    EXPECT_EQ (major[8], (QualityOption{"G#", "maj", utf8 ("\xe2\x99\xad") + "VI", 1}));
    EXPECT_EQ (major[6].roman, utf8 ("vii\xc2\xb0"));
    EXPECT_EQ (major[6].quality, "dim");
    EXPECT_EQ (major[14], (QualityOption{"C#", "maj", utf8 ("\xe2\x99\xadII"), 2}));

    const int majorFamilies[] = {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ (major[i].family, majorFamilies[i]) << i;

    const auto minor = chordOptionsForKey ("A", "minor");
    ASSERT_EQ (minor.size(), 15);
    EXPECT_EQ (minor[0], (QualityOption{"A", "min", "i", 0}));
    EXPECT_EQ (minor[1], (QualityOption{"B", "dim", utf8 ("ii\xc2\xb0"), 0}));
    EXPECT_EQ (minor[2], (QualityOption{"C", "maj", utf8 ("\xe2\x99\xadIII"), 0}));
    EXPECT_EQ (minor[10], (QualityOption{"B", "halfdim", utf8 ("ii\xc3\xb8"), 1}));
    EXPECT_EQ (minor[14], (QualityOption{"F#", "dom7", "VI7", 2}));
    EXPECT_EQ (roots (minor), "A B C D E F G E D A B E G# A# F#");

    // The lookup is strict and falls back instead of failing: "Minor" with a capital counts as
    // major, and the flat name Db is treated as C.
    EXPECT_EQ (chordOptionsForKey ("E", "Minor"), chordOptionsForKey ("E", "major"));
    EXPECT_EQ (chordOptionsForKey ("Db", "major"), chordOptionsForKey ("C", "major"));
    // Sixteen characters cover the first six roots with their spaces, enough to show the names
    // wrapping round after B.
    EXPECT_EQ (roots (chordOptionsForKey ("B", "major")).substring (0, 16), "B C# D# E F# G# ");
}

TEST (ChordOptions, QualityChoicesCoverEveryQualityId)
{
    const auto choices = chordQualityChoices();
    ASSERT_EQ (choices.size(), 19u);
    EXPECT_EQ (choices[0], (QualityChoice{"maj", "maj"}));
    EXPECT_EQ (choices[4], (QualityChoice{"min7", "m7"}));
    EXPECT_EQ (choices[11], (QualityChoice{"halfdim", "m7b5"}));
    EXPECT_EQ (choices[15], (QualityChoice{"69", "6/9"}));
    EXPECT_EQ (choices[18], (QualityChoice{"7sus4", "7sus4"}));

    juce::StringArray ids;
    for (const auto& [id, label] : choices)
        ids.add (id);
    // Both lists are sorted the same way before comparing, so the order of the choices is free
    // while a missing or extra id still fails.
    ids.sort (false);
    auto all = qualityIds();
    all.sort (false);
    EXPECT_EQ (ids, all);
}

TEST (ChordOptions, ChordNameTest)
{
    // Outer spaces, a lower-case root and a lower-case bass are accepted. The literals are broken
    // before a digit because a hex escape would otherwise swallow it: "\xb8" and "7" must stay two
    // characters.
    const char* chords[] = {"Bbm7",
                            "F#",
                            "c",
                            "G/B",
                            "Csus4",
                            "D6/9",
                            "E\xc3\xb8"
                            "7",
                            "C\xc2\xb0",
                            "Am",
                            "  Gmaj7  ",
                            "CM7",
                            "F#m7b5",
                            "Eb+",
                            "Ddim7",
                            "A7sus4",
                            "C/bb",
                            "G\xce\xb4",
                            "Bb\xc2\xb0"
                            "7",
                            "Esus",
                            "C2",
                            "Cm13"};
    for (const auto* text : chords)
        EXPECT_TRUE (looksLikeChordName (utf8 (text))) << text;

    // A known root is not enough: the rest must be a known suffix, and a slash needs a bare note
    // after it. So "Cmaj13", "C/Bb9" and "Dmaj7/" fail although "Cm13" and "C/bb" pass.
    const char* words[] = {"H7",
                           "Cmaj13",
                           "Am/Cmaj",
                           "/G",
                           "C/Bb9",
                           "",
                           "   ",
                           "Love",
                           "Cx",
                           "C7b9",
                           "Dmaj7/",
                           "the",
                           "G\xc3\xb8"
                           "9"};
    for (const auto* text : words)
        EXPECT_FALSE (looksLikeChordName (utf8 (text))) << text;
}

TEST (GeneralMidiTables, ProgramFamilyPercussionAndNoteNames)
{
    const auto programs = gmProgramNames();
    ASSERT_EQ (programs.size(), 128);
    EXPECT_EQ (programs[0], "Acoustic Grand Piano");
    EXPECT_EQ (programs[7], "Clavi");
    EXPECT_EQ (programs[33], "Electric Bass (finger)");
    EXPECT_EQ (programs[87], "Lead 8 (bass + lead)");
    EXPECT_EQ (programs[109], "Bag pipe");
    EXPECT_EQ (programs[127], "Gunshot");

    juce::StringArray unique (programs);
    unique.removeDuplicates (false);
    EXPECT_EQ (unique.size(), 128);

    const auto families = gmFamilyNames();
    ASSERT_EQ (families.size(), 16);
    // A family spans eight programs, so program / 8 is its index: 24 gives 3 and 127 gives 15, the
    // last.
    EXPECT_EQ (families[24 / 8], "Guitar");
    EXPECT_EQ (families[127 / 8], "Sound Effects");
    EXPECT_EQ (families[88 / 8], "Synth Pad");

    const auto& rows = percussionInstruments();
    ASSERT_EQ (rows.size(), 11u);
    // Equal addresses show that both calls return the same table and not a fresh copy.
    EXPECT_EQ (&rows, &percussionInstruments());
    for (const auto& row : rows)
    {
        const juce::String name (row.name);
        // These four rows have a single sound, marked by 0 in both altNote and altLetter; the
        // other rows must set both.
        const bool single = name == "Cowbell" || name == "Low conga" || name == "Tambourine" || name == "Clap";
        EXPECT_EQ (row.altNote == 0, single) << row.name;
        EXPECT_EQ (row.altLetter == 0, single) << row.name;
        // The top byte is alpha in JUCE's ARGB order, so a colour written without it would be
        // fully transparent.
        EXPECT_EQ (row.colour >> 24, 0xffu) << row.name;
    }
    EXPECT_EQ (rows[6].note, 82);
    EXPECT_EQ (rows[6].altNote, 70);
    EXPECT_EQ (rows[8].altLetter, 'w');

    EXPECT_EQ (noteNameList(), static_cast<const juce::StringArray&> (noteNames));
}
