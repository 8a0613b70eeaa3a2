/*
 * Checks how chord names and free chord text are read into the model, and that a name made by
 * chordLabel reads back to the same chord. The tables pair inputs with expected results, and
 * SCOPED_TRACE names the row that fails. describe() flattens a parsed list to one string, so
 * chords, order and bar shares are compared at once. Notes are expected in sharp spelling, so Bb
 * comes out as A#.
 */
#include "riffmill/model/ChordNames.h"
#include "riffmill/model/ChordText.h"

#include <gtest/gtest.h>

namespace
{
// Decodes UTF-8 explicitly, because a juce::String built straight from a char pointer expects
// plain ASCII and would garble tokens such as Cø and C°7.
juce::String u8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

/** A parse result as labels, a shared bar marked by its share, e.g. "C G@1/2 Am@1/2". */
juce::String describe (const juce::Array<riffmill::Chord>& chords)
{
    juce::StringArray items;

    // A barFraction of 0 gets no mark. Any other share is shown by its reciprocal, rounded because
    // a third is not exact in floating point: 0.333... gives 3 and so "@1/3".
    for (const auto& chord : chords)
        items.add (riffmill::chordLabel (chord) +
                   (chord.barFraction > 0.0 ? "@1/" + juce::String (juce::roundToInt (1.0 / chord.barFraction)) : ""));

    return items.joinIntoString (" ");
}
} // namespace

TEST (ChordText, ReadsEachSpellingOfAChordName)
{
    struct Case
    {
        const char* token;
        const char* note;
        const char* quality;
        const char* bass;
        bool approximated;
    };

    // Look-alike rows pin where the root ends. In C#5 the sharp belongs to the root, which leaves
    // the unknown suffix 5, while in Bb#5 the root is Bb and #5 reads as aug. C6/9 is one quality,
    // not a chord over a bass; in C/9 no note follows the slash, so the bass stays empty and the
    // chord counts as approximated.
    const Case cases[] = {
        {"C", "C", "maj", "", false},          {"  Am  ", "A", "min", "", false},
        {"Bbmaj7", "A#", "maj7", "", false},   {"bb", "A#", "maj", "", false},
        {"Db/F", "C#", "maj", "F", false},     {"C/Bb", "C", "maj", "A#", false},
        {"C/E#", "C", "maj", "F", false},      {"C/Fb", "C", "maj", "E", false},
        {"C/Cb", "C", "maj", "B", false},      {"C/B#", "C", "maj", "", false},
        {"C/e", "C", "maj", "E", false},       {"Am7 / G", "A", "min7", "G", false},
        {"C6/9", "C", "69", "", false},        {"C6/9/E", "C", "69", "E", false},
        {"C/9", "C", "maj", "", true},         {"CM7", "C", "maj7", "", false},
        {"CM6", "C", "6", "", false},          {"CM9", "C", "min9", "", false},
        {"CM", "C", "min", "", false},         {"Cδ", "C", "maj7", "", false},
        {"Cδ7", "C", "maj7", "", false},       {"Cmaj7", "C", "maj7", "", false},
        {"CMaj7", "C", "maj7", "", false},     {"Cma7", "C", "maj7", "", false},
        {"C°7", "C", "dim", "", false},        {"Co", "C", "dim", "", false},
        {"Cdim7", "C", "dim", "", false},      {"Cø", "C", "halfdim", "", false},
        {"Cm7-5", "C", "halfdim", "", false},  {"C+", "C", "aug", "", false},
        {"C+7", "C", "aug", "", false},        {"Caug7", "C", "aug", "", false},
        {"Bb#5", "A#", "aug", "", false},      {"C#5", "C#", "maj", "", true},
        {"Csus", "C", "sus4", "", false},      {"Csus4", "C", "sus4", "", false},
        {"Csus47", "C", "sus4", "", false},    {"Csus2", "C", "sus2", "", false},
        {"Csus4(7)", "C", "7sus4", "", false}, {"C7sus", "C", "7sus4", "", false},
        {"Cadd2", "C", "add9", "", false},     {"Ebm6", "D#", "min6", "", false},
        {"Gb-7", "F#", "min7", "", false},     {"Abdom13", "G#", "dom13", "", false},
        {"C7b9", "C", "maj", "", true},        {"C11", "C", "maj", "", true},
        {"C5", "C", "maj", "", true},          {"Cmaj11", "C", "maj", "", true},
        {"Cm11", "C", "min", "", true},        {"Cmi7", "C", "min", "", true},
        {"C-11", "C", "min", "", true},        {"Cmmaj7", "C", "min", "", true},
        {"Cdim9", "C", "dim", "", true},       {"Co9", "C", "dim", "", true},
        {"Cø9", "C", "halfdim", "", true},     {"Chorus", "C", "maj", "", true},
        {"Bridge", "B", "maj", "", true},      {"Coda", "C", "dim", "", true},
        {"C♯", "C", "maj", "", true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.token);
        riffmill::Chord chord;
        chord.bass = "G"; // a bass left from before must not survive
        // Starts as the opposite of the expected value, so that a parser which leaves the flag
        // untouched fails the row.
        bool approximated = !c.approximated;

        ASSERT_TRUE (riffmill::parseChordName (u8 (c.token), chord, &approximated));
        EXPECT_EQ (chord.note, u8 (c.note));
        EXPECT_EQ (chord.quality, u8 (c.quality));
        EXPECT_EQ (chord.bass, u8 (c.bass));
        EXPECT_EQ (approximated, c.approximated);
    }
}

// Cb, Fb7, E#m and B# are refused as roots, though the table above accepts such notes as a bass,
// where C/Cb gives B.
TEST (ChordText, WordsThatAreNoChordKeepTheRootButClearTheBass)
{
    for (const auto* token : {"", "   ", "Cb", "Fb7", "E#m", "B#", "H7", "Verse", "%", "N.C.", "x2", "-", "/E", "Cb/E"})
    {
        SCOPED_TRACE (token);
        riffmill::Chord chord;
        chord.note = "D";
        chord.bass = "F";
        // Starts true to show that a refusal also clears the flag, even for an empty token.
        bool approximated = true;

        EXPECT_FALSE (riffmill::parseChordName (u8 (token), chord, &approximated));
        EXPECT_FALSE (approximated);
        EXPECT_EQ (chord.note, "D");

        // Only an empty token is turned away before the bass is cleared.
        EXPECT_EQ (chord.bass, juce::String (token).trim().isEmpty() ? "F" : "");
    }

    riffmill::Chord chord;
    EXPECT_TRUE (riffmill::parseChordName ("F#m", chord)); // the flag may be left out
}

TEST (ChordText, EveryChordNameReadsBackToItsChord)
{
    for (const auto& root : riffmill::noteNames)
    {
        for (const auto& quality : riffmill::qualityIds())
        {
            for (const auto* bass : {"", "E", "A#"})
            {
                riffmill::Chord written;
                written.note = root;
                written.quality = quality;
                // A bass equal to the root is dropped on reading, as C/B# shows above, so it is
                // left empty here; otherwise the bass could not match after the round trip.
                written.bass = bass == root ? "" : bass;
                const auto label = riffmill::chordLabel (written);
                SCOPED_TRACE (label);

                riffmill::Chord read;
                bool approximated = true;
                ASSERT_TRUE (riffmill::parseChordName (label, read, &approximated));
                EXPECT_EQ (read.note, written.note);
                EXPECT_EQ (read.quality, written.quality);
                EXPECT_EQ (read.bass, written.bass);
                EXPECT_FALSE (approximated);
            }
        }
    }
}

TEST (ChordText, FreeListsAndBarLinesGiveChordsAndBarShares)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };

    // With bar lines, the chords of a bar share it equally, and a bar without a chord repeats the
    // last chord as a whole bar: "| C | G / Am | | F |" gives C, G and Am at a half each, Am
    // again, then F. Bars ahead of the first chord have nothing to repeat. Empty bars at the very
    // end of the text are dropped, but a closing bar that holds a word, such as x2, still repeats.
    const Case cases[] = {
        {"C G Am F", "C G Am F"},
        {"C, G, Am, F", "C G Am F"},
        {"C\nG\r\nAm\n\tF\n", "C G Am F"},
        {"C//G -> Verse Dm", "C G Dm"},
        {"C,G,,Bb/D", "C G A#/D"},
        {"| C | G / Am | | F |", "C G@1/2 Am@1/2 Am F"},
        {"| | C |", "C"},
        {"| C | | |", "C"},
        {"| C / / / | G / / / |", "C G"},
        {"| C % |", "C"},
        {"| % | C |", "C"},
        {"|C G Am|%|", "C@1/3 G@1/3 Am@1/3 Am"},
        {"Intro | C, | N.C. | x2", "C C C"},
        {"", ""},
        {"|||", ""},
        {"Verse text only", ""},
        // A grid of lines keeps its bar count: a line's own opening and closing bar lines make no bar.
        {"| C | G |\n| Am | F |\n| Dm | G |", "C G Am F Dm G"},
        {"| C | G |\r\n| Am | F |\r| G |", "C G Am F G"},
        {"|| C | G ||\n|| Am | F ||", "C G Am F"},
        {"| C | . . . . |\n| . . . . | G |", "C C C G"}, // bars of dots still repeat, across the break too
        {"| C |\n| |\n| G |", "C C G"},                  // an empty bar on a line of its own
        {"| C | | |\n| G |", "C C C G"},                 // empty bars inside a line stay
        {"| C |\n|\n\n| G |", "C G"},                    // a lone bar line or a blank line is no bar
        {"C | G\nAm | F", "C G Am F"},                   // a line break ends a bar
        {"| C G |\n| Am |", "C@1/2 G@1/2 Am"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (describe (riffmill::parseChordText (u8 (c.text))), u8 (c.expected));
    }
}

TEST (ChordText, ApproximatedChordsAreLoggedAndTheRestIsDefault)
{
    juce::StringArray log;
    const auto chords = riffmill::parseChordText ("  C7b9 G Cm11  ", &log);

    ASSERT_EQ (chords.size(), 3);
    // G is read exactly and adds no line. The spaces behind the arrow's escaped bytes matter to
    // the compiler too: a hex escape takes in any hex digit that follows, and C is one.
    EXPECT_EQ (log.joinIntoString ("|"),
               juce::StringArray (u8 ("C7b9  \xe2\x86\x92  C"), u8 ("Cm11  \xe2\x86\x92  Cm")).joinIntoString ("|"));

    // The empty bar repeats the chord read from C11, but the log still holds one line for it:
    // repeating a chord is not another approximation.
    juce::StringArray barLog;
    riffmill::parseChordText (u8 ("| Cø9 C11 | | F |"), &barLog);
    EXPECT_EQ (barLog.joinIntoString ("|"),
               juce::StringArray (u8 ("Cø9  \xe2\x86\x92  Cm7b5"), u8 ("C11  \xe2\x86\x92  C")).joinIntoString ("|"));

    // A default-built Chord supplies the expected values, so these checks follow the model if its
    // defaults change.
    const riffmill::Chord fresh;
    for (const auto& chord : riffmill::parseChordText ("| D/F# E | A |"))
    {
        EXPECT_FALSE (chord.split);
        EXPECT_EQ (chord.fill, fresh.fill);
        EXPECT_EQ (chord.punch, fresh.punch);
        EXPECT_EQ (chord.inversion, fresh.inversion);
        EXPECT_EQ (chord.voicing, fresh.voicing);
    }
}

TEST (ChordText, TimedChordsLieEndToEndInBeats)
{
    struct Case
    {
        int beatsPerBar;
        std::vector<std::tuple<const char*, double, double>> expected;
    };

    // Start and length are in beats, counted from the offset 8. At 3 beats a bar, C fills 8 to 11,
    // G and Am take 1.5 each from 11 and 12.5, and D/F# starts at 14. A bar of 0 beats is taken as
    // 1 beat, so the last two rows expect the same.
    const Case cases[] = {
        {4, {{"C", 8.0, 4.0}, {"G", 12.0, 2.0}, {"Am", 14.0, 2.0}, {"D/F#", 16.0, 4.0}}},
        {3, {{"C", 8.0, 3.0}, {"G", 11.0, 1.5}, {"Am", 12.5, 1.5}, {"D/F#", 14.0, 3.0}}},
        {1, {{"C", 8.0, 1.0}, {"G", 9.0, 0.5}, {"Am", 9.5, 0.5}, {"D/F#", 10.0, 1.0}}},
        {0, {{"C", 8.0, 1.0}, {"G", 9.0, 0.5}, {"Am", 9.5, 0.5}, {"D/F#", 10.0, 1.0}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.beatsPerBar);
        const auto timed = riffmill::timedChordsFromText ("| C | G Am | D/F# |", c.beatsPerBar, 8.0);

        ASSERT_EQ ((size_t)timed.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            EXPECT_EQ (timed[(int)i].label, std::get<0> (c.expected[i]));
            EXPECT_DOUBLE_EQ (timed[(int)i].startBeat, std::get<1> (c.expected[i]));
            EXPECT_DOUBLE_EQ (timed[(int)i].lengthBeats, std::get<2> (c.expected[i]));
        }
    }

    EXPECT_TRUE (riffmill::timedChordsFromText ("Verse text only", 4, 0.0).isEmpty());
}
