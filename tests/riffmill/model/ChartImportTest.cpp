/*
 * Checks the free functions that turn pasted chart text into song sections, mostly with tables of
 * input and expected result. Lines are told apart first, then a chord line is merged into the
 * words below it, and readChart and readChordBlocks do this for a whole text. The later cases
 * cover what follows an import: scoring a key, matching an imported section to one in the song by
 * name, and finding a section's length and start bar.
 */
#include <gtest/gtest.h>

#include "riffmill/model/ChartImport.h"

namespace
{
using namespace riffmill;

// Reads the bytes as UTF-8. The plain const char* constructor of juce::String is meant for ASCII,
// so texts with other characters go through here.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// A barFraction of 0.0 stands for no length given: sectionLengthBars then counts the chord as one
// bar, or as half a bar when split is set. A positive fraction is used as it is.
Chord chord (const char* note, const char* quality, double barFraction = 0.0, bool split = false)
{
    Chord c;
    c.note = note;
    c.quality = quality;
    c.barFraction = barFraction;
    c.split = split;
    return c;
}

juce::Array<Chord> chords (std::initializer_list<Chord> list)
{
    juce::Array<Chord> result;

    for (const auto& c : list)
        result.add (c);

    return result;
}

Section section (const char* id, juce::Array<Chord> sectionChords = {}, int repeats = 1)
{
    Section s;
    s.id = id;
    s.chords = sectionChords;
    s.repeats = repeats;
    return s;
}

TEST (ChartImport, LinesAreToldApartAsChordsHeadingsAndLyrics)
{
    enum Kind
    {
        chordLine,
        heading,
        lyric,
        tablature // kept like a lyric, but no chord line writes into it
    };

    struct Case
    {
        juce::String line;
        Kind kind;
    };

    // The literal with the degree sign is split before the 7 because a hex escape takes in each
    // hex digit that follows it: in one piece, \xb07 would be a single escape too large for a
    // char. The suffix decides between chord and word, so "Bad day" is a lyric although it starts
    // with B.
    const Case cases[] = {
        {"Am", chordLine},
        {"A man walks in", lyric}, // "man" does not begin with A to G
        {"A B C", chordLine},
        {"Em7 | G", chordLine}, // any "|" makes a chord line
        {"  G/B   D/F#  Cadd9 ", chordLine},
        {"C6/9 Bbmaj7 F#m7b5 ebm", chordLine},
        {utf8 ("C\xc2\xb0"
               "7 B\xc3\xb8 F\xce\xb4"),
         chordLine},
        {"C7b9", lyric}, // a suffix the chart does not know
        {"Dsus G7sus4 A+ Bo7", chordLine},
        {"Bad day", lyric},
        {"Verse 1", heading},
        {"[Chorus]", heading},
        {"Pre-Chorus", heading},
        {"Tag", heading},
        {"(Bridge):", heading},
        {"Chorus: and all the people sing", lyric}, // 29 characters: too long for a heading
        {"Chorus: and all the people s", heading},  // 28 characters
        {"Coda", heading},                          // not a chord: "oda" is no suffix
        {"", lyric},
        // Bar lines of chords still read, whatever else stands between them.
        {"| A | D E | A |", chordLine},
        {"|| Am | F ||", chordLine},
        {"D|G|", chordLine},
        {"E | A", chordLine},
        {"| C / / / | % |", chordLine},
        {"| Bb7 | x2 |", chordLine},
        // Tablature and fingering legends hold "|" but no chord.
        {"E|-----1-2-1-----", tablature},
        {"b---3h3---|", tablature},
        {"  e|--0--|--0--|  ", tablature},
        {"|-----------|", tablature},
        {"G|-2/4-5\\4-~~-x-p2-|", tablature},
        {"C#|--5--|", tablature},
        {"A:      |X02220|", tablature},
        {"Am: |x02210|   G: |320003|", tablature},
        {"D/F# 200232 G 320003", tablature},
        {"x02220 X02220", lyric}, // fret strings without a chord name are neither
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        // Each line is put to all three predicates, so a line claimed by two of them fails here. A
        // lyric is what none of them claims.
        EXPECT_EQ (isChordLine (c.line), c.kind == chordLine);
        EXPECT_EQ (isSectionHeading (c.line), c.kind == heading);
        EXPECT_EQ (isTablatureLine (c.line), c.kind == tablature);
    }
}

TEST (ChartImport, HeadingNamesLoseBracketsAndColons)
{
    // Brackets and colons come off in either order, from "[Chorus:]" as well as from "(Bridge):".
    // Stripping "[]" would leave nothing, so that text is kept and the section still has a name.
    const std::pair<const char*, const char*> cases[] = {
        {"[Verse 1]", "Verse 1"}, {"Chorus:", "Chorus"}, {"(Bridge):", "Bridge"}, {"  Intro  ", "Intro"},
        {"[Chorus:]", "Chorus"},  {"[]", "[]"},          {"Outro::", "Outro"},    {"( Solo )", "Solo"},
    };

    for (const auto& [line, name] : cases)
    {
        SCOPED_TRACE (line);
        EXPECT_EQ (sectionHeadingName (line), name);
    }
}

TEST (ChartImport, ChordsAreMergedIntoTheLyricAtTheirColumns)
{
    struct Case
    {
        const char* chordLine;
        const char* lyric;
        const char* merged;
    };

    // A chord goes in front of the lyric character at its own column. In the first case G stands
    // at column 8, so the eight characters "Hello wo" come before it. In the third F stands at
    // column 10, past the five letters of "Short", so five blanks fill the gap.
    const Case cases[] = {
        {"C       G", "Hello world", "[C]Hello wo[G]rld"},
        {"C G", "", "[C]  [G]"},                       // a chord line without lyric
        {"Am        F", "Short", "[Am]Short     [F]"}, // padded out to a chord past the end
        {"| C / / / | G |", "", "  [C]          [G]"}, // bar and beat marks are left out
        {"C\tG", "ab cd", "[C]ab[G] cd"},              // a tab is one column
        {"", "Just words", "Just words"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chordLine);
        EXPECT_EQ (mergeChordsIntoLyric (c.chordLine, c.lyric), c.merged);
    }
}

TEST (ChartImport, AChartBecomesSectionsWithChordsAndLyrics)
{
    const auto read = readChart ("My Song Title\n"
                                 "[Verse 1]\n"
                                 "C       G\n"
                                 "Hello world\n"
                                 "Am      F\r\n"
                                 "Goodbye now\n"
                                 "\n"
                                 "Chorus\n"
                                 "F   C\n"
                                 "G   C\n"
                                 "Sing it\n"
                                 "\n\n");

    ASSERT_EQ (read.sections.size(), 3);

    // Text before the first heading makes a section of its own.
    EXPECT_EQ (read.sections[0].id, "Section 1");
    EXPECT_EQ (read.sections[0].lyrics, "My Song Title");
    EXPECT_TRUE (read.sections[0].chords.isEmpty());

    const auto& verse = read.sections.getReference (1);
    EXPECT_EQ (verse.id, "Verse 1");
    EXPECT_EQ (verse.lyrics, "[C]Hello wo[G]rld\n[Am]Goodbye [F]now");
    ASSERT_EQ (verse.chords.size(), 4);
    // The chords of both lines are gathered in reading order, so index 2 is the Am that opens the
    // second line. It is stored as a root and a quality, not as the text typed.
    EXPECT_EQ (verse.chords[2].note, "A");
    EXPECT_EQ (verse.chords[2].quality, "min");
    EXPECT_EQ (verse.repeats, 1);
    EXPECT_EQ (verse.bars, 4);

    // Two chord lines in a row: the first is not the second one's lyric; trailing blank lines are dropped.
    const auto& chorus = read.sections.getReference (2);
    EXPECT_EQ (chorus.id, "Chorus");
    EXPECT_EQ (chorus.lyrics, "[F]    [C]\n[G]Sing[C] it");
    EXPECT_EQ (chorus.chords.size(), 4);
    EXPECT_TRUE (read.log.isEmpty());
}

TEST (ChartImport, TablatureStaysInTheLyricsAndGivesNoChords)
{
    // The line with Am and C is followed by tablature, which must not be used as its words. The
    // chords therefore get a line of their own, with eleven blanks because C stands at column 11,
    // and the tablature follows unchanged.
    const auto read = readChart ("Intro\n"
                                 "Am         C\n"
                                 "E|-----1-2-1-----|\n"
                                 "b---3h3---|\n"
                                 "A:      |X02220|\n"
                                 "Verse\n"
                                 "A         C           D           E  F\n"
                                 "The first line of the song is pretty normal,\n");

    ASSERT_EQ (read.sections.size(), 2);
    const auto& intro = read.sections.getReference (0);
    EXPECT_EQ (intro.lyrics, "[Am]           [C]\nE|-----1-2-1-----|\nb---3h3---|\nA:      |X02220|");
    ASSERT_EQ (intro.chords.size(), 2);
    EXPECT_EQ (chordLabel (intro.chords[1]), "C");

    const auto& verse = read.sections.getReference (1);
    EXPECT_EQ (verse.lyrics, "[A]The first [C]line of the [D]song is pret[E]ty [F]normal,");
    EXPECT_EQ (verse.chords.size(), 5);

    // In headed chord blocks tablature names no section.
    const auto blocks = readChordBlocks ("Intro\nE|--0--|--2--|\n| A | A |\nVerse\nA:  |X02220|\n| A | D |\n");
    ASSERT_EQ (blocks.sections.size(), 2);
    EXPECT_EQ (blocks.headings, 2);
    EXPECT_EQ (blocks.sections[0].id, "Intro");
    EXPECT_EQ (blocks.sections[0].chords.size(), 2);
    EXPECT_EQ (blocks.sections[1].id, "Verse");
    EXPECT_EQ (blocks.sections[1].chords.size(), 2);
}

TEST (ChartImport, ApproximatedChartChordsAreLogged)
{
    // C7b9 counts as a chord here because the bar lines make this a chord line; alone on a line it
    // is read as a lyric. The four chords are kept, and C7b9, C11 and Dm11 leave one log entry
    // each while G leaves none.
    const auto read = readChart ("Verse\n| C7b9 | G |\nC11 Dm11\n");

    ASSERT_EQ (read.sections.size(), 1);
    EXPECT_EQ (read.sections[0].chords.size(), 4);
    EXPECT_EQ (read.log.size(), 3);
}

TEST (ChartImport, HeadedChordBlocksBecomeTheWholeSong)
{
    const auto read = readChordBlocks ("Intro\n| A | A |\nVerse 1\n| A | D E | A |\nChorus\n| D | A | D E |\n");

    ASSERT_EQ (read.sections.size(), 3);
    EXPECT_EQ (read.headings, 3);

    // A bar with two chords counts two: "| A | D E | A |" has three bars but gives A, D, E and A.
    const std::pair<const char*, int> expected[] = {{"Intro", 2}, {"Verse 1", 4}, {"Chorus", 4}};

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (read.sections[i].id, expected[i].first);
        EXPECT_EQ (read.sections[i].chords.size(), expected[i].second);
        EXPECT_TRUE (read.sections[i].lyrics.isEmpty());
    }

    // The bar "D E" gives two half-bar chords.
    EXPECT_DOUBLE_EQ (read.sections[1].chords[1].barFraction, 0.5);
    EXPECT_DOUBLE_EQ (read.sections[1].chords[2].barFraction, 0.5);

    // Headings without chords under them make nothing; unnamed chords are numbered.
    const auto noChords = readChordBlocks ("Intro\nVerse\n");
    EXPECT_TRUE (noChords.sections.isEmpty());
    // The count still reports the headings when no section comes out, which lets a caller tell
    // bare headings from text without them.
    EXPECT_EQ (noChords.headings, 2);

    const auto unnamed = readChordBlocks ("C Am F G\nChorus\n\nF G C\n");
    ASSERT_EQ (unnamed.sections.size(), 2);
    EXPECT_EQ (unnamed.sections[0].id, "Section 1");
    EXPECT_EQ (unnamed.sections[1].id, "Chorus");
}

TEST (ChartImport, SimplifiedChordsNoteListsAtMostFour)
{
    const auto arrow = utf8 ("  \xe2\x86\x92  ");
    juce::StringArray five;

    for (const auto* token : {"C7b9", "C11", "C5", "Cmaj11", "Cm11"})
        five.add (juce::String (token) + arrow + (juce::String (token) == "Cm11" ? "Cm" : "C"));

    EXPECT_EQ (simplifiedChordsNote ({}), "");
    // Equal entries are merged before counting, so C5 twice gives "1 chord". The note begins with
    // two blanks, ready to be appended to a status text, and an empty list adds nothing.
    EXPECT_EQ (simplifiedChordsNote (juce::StringArray ("C5" + arrow + "C", "C5" + arrow + "C")),
               "  (1 chord simplified: C5" + arrow + "C)");
    EXPECT_EQ (simplifiedChordsNote (five), "  (5 chords simplified: C7b9" + arrow + "C; C11" + arrow + "C; C5" +
                                                arrow + "C; Cmaj11" + arrow + "C; +1 more)");
}

TEST (ChartImport, KeyDetectionScoresTheScaleTheTonicAndTheFirstChord)
{
    const auto popChords = chords ({chord ("C", "maj"), chord ("G", "maj"), chord ("A", "min"), chord ("F", "maj")});
    // The same four chords with Am first. This moves the 3 points for the first chord from C major
    // to A minor: 24 - 3 = 21 against 20 + 3 = 23, so the detected key changes.
    const auto minorFirst = chords ({chord ("A", "min"), chord ("F", "maj"), chord ("C", "maj"), chord ("G", "maj")});

    // C major: 8 for the roots, 8 for the thirds, 4 for the tonic chord, 1 for the fifth, 3 for the first chord.
    EXPECT_EQ (keyFitScore (popChords, 0, false, 0), 24);
    // A minor shares its notes with C major, so roots and thirds again give 8 each, and Am adds 4
    // as the tonic chord. No chord stands on its fifth, E, and the first chord is not Am, which
    // leaves 20.
    EXPECT_EQ (keyFitScore (popChords, 9, true, 0), 20);
    EXPECT_EQ (keyFitScore (popChords, 7, false, 0), 16);

    struct Case
    {
        const char* name;
        juce::Array<Chord> chords;
        int root;
        bool minor;
    };

    const Case cases[] = {
        {"pop progression", popChords, 0, false},
        {"the same chords from Am", minorFirst, 9, true},
        {"blues in A", chords ({chord ("A", "dom7"), chord ("D", "dom7"), chord ("E", "dom7")}), 9, false},
        {"flats come as sharps", chords ({chord ("D#", "maj"), chord ("A#", "maj"), chord ("G#", "maj")}), 3, false},
        {"suspended chords score no third", chords ({chord ("D", "sus4"), chord ("D", "maj")}), 2, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto key = bestKeyForChords (c.chords);
        ASSERT_TRUE (key.has_value());
        EXPECT_EQ (key->root, c.root);
        EXPECT_EQ (key->minor, c.minor);
    }

    EXPECT_FALSE (bestKeyForChords ({}).has_value());

    // Kept while at least the best score less half the chord count less 6: G major scores exactly that.
    EXPECT_TRUE (keyFitsWellEnough (popChords, 7, false));
    // For these four chords the limit is 24 - 2 - 6 = 16, the very score of G major, so equality
    // still passes. D major falls short of it.
    EXPECT_FALSE (keyFitsWellEnough (popChords, 2, false));
}

TEST (ChartImport, RootPitchClassesAndSectionKeys)
{
    // C counts as 0 and the result wraps within the octave, so Cb is 11. Unlike a chord line,
    // which accepts "ebm", this function wants a capital letter, and -1 means that no root was
    // read.
    EXPECT_EQ (rootPitchClass ("C"), 0);
    EXPECT_EQ (rootPitchClass ("F#"), 6);
    EXPECT_EQ (rootPitchClass ("Bb"), 10);
    EXPECT_EQ (rootPitchClass ("Cb"), 11);
    EXPECT_EQ (rootPitchClass ("c"), -1);
    EXPECT_EQ (rootPitchClass (""), -1);

    EXPECT_EQ (sectionNameKey ("Verse 1:"), "verse1");
    EXPECT_EQ (sectionNameKey ("Pre-Chorus"), "prechorus");
    EXPECT_EQ (sectionNameKey (utf8 ("Caf\xc3\xa9 2")), "caf2");
    EXPECT_EQ (sectionNameKey ("--"), "");
}

TEST (ChartImport, ImportedSectionsFindTheirSongSectionByName)
{
    juce::Array<Section> song{section ("Verse 1"), section ("Chorus"), section ("Verse 2"), section ("Chorus 2"),
                              section ("")};
    juce::Array<bool> matched;
    matched.insertMultiple (0, false, song.size());

    // Marks the section it found as taken, so a section is handed out once only and the calls
    // below depend on their order.
    auto take = [&] (const char* id)
    {
        const int index = findSectionForImport (song, id, matched);

        if (index >= 0)
            matched.set (index, true);

        return index;
    };

    EXPECT_EQ (take ("Chorus 2"), 3); // the exact key first
    EXPECT_EQ (take ("Chorus"), 1);
    EXPECT_EQ (take ("Chorus"), 4); // then a key that contains it, or an empty key (contained in all)
    EXPECT_EQ (take ("verse 1"), 0);
    EXPECT_EQ (take ("Verse"), 2); // "verse2" contains "verse"
    // The five sections have been given out by now, in the order 3, 1, 4, 0, 2, so even the
    // unnamed one cannot catch this.
    EXPECT_EQ (take ("Outro"), -1);
    EXPECT_EQ (take ("!!"), -1); // an empty key finds nothing
}

TEST (ChartImport, SectionLengthsAndStartBars)
{
    // Without chords a section counts four bars each time it is played: 4 * 3 = 12.
    EXPECT_DOUBLE_EQ (sectionLengthBars (section ("A", {}, 3)), 12.0);
    // One bar for C, half a bar for the split G and 1.5 bars for F add up to 3.
    EXPECT_DOUBLE_EQ (sectionLengthBars (section (
                          "A", chords ({chord ("C", "maj"), chord ("G", "maj", 0.0, true), chord ("F", "maj", 1.5)}))),
                      3.0);
    EXPECT_DOUBLE_EQ (sectionLengthBars (section ("A", chords ({chord ("C", "maj", 0.25)}))), 0.25);

    Song song;
    song.sections.add (section (
        "Verse", chords ({chord ("C", "maj"), chord ("G", "maj"), chord ("A", "min"), chord ("F", "maj")}), 2));
    song.sections.add (section ("Chorus", chords ({chord ("F", "maj", 0.5)})));
    song.sections.add (section ("Bridge"));

    // Bars are numbered from 1 and repeats count: the verse fills 4 * 2 = 8 bars, so the chorus
    // starts at 9. Names are compared without case or colon, and 0 means that there is no such
    // section.
    EXPECT_EQ (startBarOfSection (song, "chorus"), 9);
    EXPECT_EQ (startBarOfSection (song, "Bridge:"), 10); // 9.5 rounds up
    EXPECT_EQ (startBarOfSection (song, "Verse"), 1);
    EXPECT_EQ (startBarOfSection (song, "Outro"), 0);
    EXPECT_EQ (startBarOfSection (song, ""), 0);
}
} // namespace
