/*
 * Checks the path from a song to a ChordPro sheet and its file, and the path from pasted lyrics
 * back to the song's sections. A sheet is built in memory as text with plain line feeds, then
 * written to disk, where Python scripts that share no code with the writer read it again. One test
 * closes the circle by turning a sheet back into a chart and importing that. Each test builds its
 * own song, and the ones that write files use a new folder, so no state passes between them.
 */
#include "ChordProTestSongs.h"

#include "riffmill/model/ChartImport.h"
#include "riffmill/model/ChordNames.h"
#include "riffmill/model/ChordPro.h"

#include <gtest/gtest.h>

namespace
{
using namespace riffmill;
using namespace riffmill::chordprotest;

// juce::String takes a plain char pointer as ASCII, so literals with bytes above 127 have to pass
// through CharPointer_UTF8.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// Runs a script with the arguments as sys.argv[1] onwards. The result is -1 when Python did not
// start, and output is then left as it was. By default JUCE captures the error stream too, so the
// traceback of a failed Python assert ends up in output and can be shown by the caller.
int runPython (const juce::String& script, const juce::StringArray& args, juce::String& output)
{
    juce::StringArray command{ZELLBOX_TEST_PYTHON, "-c", script};
    command.addArray (args);
    juce::ChildProcess process;

    if (!process.start (command))
        return -1;

    // Reading to the end comes before waiting: a child that fills its pipe would otherwise block,
    // and the wait would run out.
    output = process.readAllProcessOutput();
    process.waitForProcessToFinish (20000);
    return (int)process.getExitCode();
}

TEST (ChordPro, TheWorkedExampleIsWrittenByteForByteWithCrLf)
{
    const auto sheet = buildChordProSheet (workedExample(), "Run");
    ASSERT_TRUE (sheet.has_value());
    // In memory the lines end in a plain line feed; CR LF appears only in the file that
    // writeChordProFile makes.
    EXPECT_EQ (*sheet, "{title: Run}\n{key: C}\n{tempo: 96}\n{comment: Style - pop}\n\n{start_of_verse: Verse}\n"
                       "[C]Morning light spills [G]across the floor\n[Am]And [F]we run\n{end_of_verse}\n");

    // This only picks a name that is not taken yet; the folder itself exists after
    // createDirectory.
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                            .getNonexistentChildFile ("zellbox-chordpro", {}, false);
    folder.createDirectory();
    const auto file = folder.getChildFile ("Run.cho");
    ASSERT_TRUE (writeChordProFile (file, *sheet));

    const char expected[] = "{title: Run}\r\n{key: C}\r\n{tempo: 96}\r\n{comment: Style - pop}\r\n\r\n"
                            "{start_of_verse: Verse}\r\n[C]Morning light spills [G]across the floor\r\n"
                            "[Am]And [F]we run\r\n{end_of_verse}\r\n";
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    // The - 1 leaves out the literal's terminating zero, which is not part of the file.
    EXPECT_EQ (bytes, juce::MemoryBlock (expected, sizeof (expected) - 1));

    // Read back by a reader of its own: strict UTF-8, CR LF everywhere, every directive closed.
    juce::String output;
    // Splitting at CR LF leaves any lone CR or LF inside a line, where the assert finds it, and
    // the empty last item proves that the file ends with a line break. The pattern makes the value
    // optional, so {end_of_verse} is printed as "end_of_verse=".
    const auto script = "import sys,re\n"
                        "raw=open(sys.argv[1],'rb').read()\n"
                        "assert not raw.startswith(b'\\xef\\xbb\\xbf')\n"
                        "text=raw.decode('utf-8')\n"
                        "lines=text.split('\\r\\n')\n"
                        "assert lines[-1]=='' and all('\\n' not in l and '\\r' not in l for l in lines)\n"
                        "d=[re.match(r'^\\{(\\w+)(?::\\s*(.*))?\\}$',l) for l in lines if l.startswith('{')]\n"
                        "assert all(d)\n"
                        "print(';'.join(m.group(1)+'='+(m.group(2) or '') for m in d))\n";
    ASSERT_EQ (runPython (script, {file.getFullPathName()}, output), 0) << output;
    EXPECT_EQ (output.trim(), "title=Run;key=C;tempo=96;comment=Style - pop;start_of_verse=Verse;end_of_verse=");

    folder.deleteRecursively();
}

TEST (ChordPro, ChordsArePlacedBeforeWords)
{
    struct Case
    {
        juce::String line;
        juce::StringArray chords;
        juce::String result;
    };

    // Words are what stands between single blanks, and the chords go to every n-th word, n being
    // words / chords rounded down. "Café au lait" has 3 words for 2 chords, so n is 1 and "lait"
    // gets none; five words for 2 chords give n = 2, so the chords stand before "a" and "c". An
    // indented line begins with empty words, which is why its chord comes before the blanks.
    const Case cases[] = {
        {"Hey", {"C", "G"}, "[C][G]Hey"},                                               // more chords than words
        {utf8 ("Caf\xc3\xa9 au lait"), {"C", "G"}, utf8 ("[C]Caf\xc3\xa9 [G]au lait")}, // characters, not bytes
        {"one  two", {"C", "G", "D"}, "[C]one [G] [D]two"}, // two blanks leave an empty word
        {"a b c d e", {"C", "G"}, "[C]a b [G]c d e"},       // step 5 / 2 = 2
        {"  indented", {"C"}, "[C]  indented"},
        {"unchanged", {}, "unchanged"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        EXPECT_EQ (placeChordsInLine (c.line, c.chords), c.result);
    }
}

// Covers the fallbacks for a whole sheet: an empty title becomes "Untitled Song", the mode is
// added to the key, and a section with neither chords nor words is left out. Pre-Chorus is written
// as a chorus, while Intro and Outro, which have no directive of their own here, are written as
// verses.
TEST (ChordPro, SheetsCoverEveryKindOfSection)
{
    Song song;
    song.key = "A";
    song.mode = "minor";
    song.bpm = 120;
    song.genre = "rock";
    // Without lyrics the chords share one line, two blanks apart. The "B" given with the G chord
    // leaves no trace: the sheet says [G].
    song.sections.add (section ("Intro", {chord ("A", "min"), chord ("G", "maj", "B"), chord ("F", "maj7")}));
    song.sections.add (section ("Pre-Chorus", {chord ("D", "min"), chord ("E", "dom7")}, "one\n\n  two  \nthree"));
    // A section with words but no chords is still written. Its blank lines go, but the indent of
    // the line that remains is kept.
    song.sections.add (section ("Bridge", {}, "\n  spoken words\n\n"));
    song.sections.add (section ("Empty", {}, "   \n"));
    auto muted = section ("Outro", {chord ("A", "min")});
    // Neither setting changes the sheet: a muted section is still written, and three repeats still
    // give it once.
    muted.muted = true;
    muted.repeats = 3;
    song.sections.add (muted);

    const auto sheet = buildChordProSheet (song, "");
    ASSERT_TRUE (sheet.has_value());
    EXPECT_EQ (*sheet, "{title: Untitled Song}\n{key: A minor}\n{tempo: 120}\n{comment: Style - rock}\n\n"
                       "{start_of_verse: Intro}\n[Am]  [G]  [Fmaj7]\n{end_of_verse}\n\n"
                       // three lyric lines, two chords: one each, the third line as it is; blank lines never appear
                       "{start_of_chorus: Pre-Chorus}\n[Dm]one\n[E7]  two  \nthree\n{end_of_chorus}\n\n"
                       "{start_of_bridge: Bridge}\n  spoken words\n{end_of_bridge}\n\n"
                       "{start_of_verse: Outro}\n[Am]\n{end_of_verse}\n");

    // With nothing to write in any section there is no sheet at all, even though a title is given,
    // so callers have to test the result before using it.
    Song nothing;
    nothing.sections.add (section ("Verse", {}, " \n "));
    EXPECT_FALSE (buildChordProSheet (nothing, "Title").has_value());
    EXPECT_FALSE (buildChordProSheet (Song(), "Title").has_value());
}

TEST (ChordPro, LyricsThatHoldTheirChordsAreWrittenAsTheyStand)
{
    struct Case
    {
        const char* lyrics;
        // An initializer_list does not own its elements. They live as long as cases because they
        // are written inside its braces; a Case copied out of this test would point at chords that
        // are gone.
        std::initializer_list<Chord> chords;
        const char* body;
    };

    // Once a bracket in the section's lyrics holds a chord name, the text is copied and the chord
    // list is not spread over it. That keeps "pret[E]ty" split inside the word and keeps the
    // spelling [Bbmaj7], although the list names the same chord A#. In the last case the five
    // words and two chords give a step of 2, so [G] lands before "now]", inside the brackets.
    const Case cases[] = {
        {"[A]The first [C]line of the [D]song is pret[E]ty [F]normal,",
         {chord ("A", "maj"), chord ("C", "maj"), chord ("D", "maj"), chord ("E", "maj"), chord ("F", "maj")},
         "[A]The first [C]line of the [D]song is pret[E]ty [F]normal,"},
        // A line without chords in such a section takes none either; blank lines still never appear.
        {"[C]Hello wo[G]rld\n\nno chord here\n[Am]Goodbye [F]now",
         {chord ("C", "maj"), chord ("G", "maj"), chord ("A", "min"), chord ("F", "maj")},
         "[C]Hello wo[G]rld\nno chord here\n[Am]Goodbye [F]now"},
        {"  [Bbmaj7]   [D]", {chord ("A#", "maj7"), chord ("D", "maj")}, "  [Bbmaj7]   [D]"},
        // Brackets that hold no chord name are words: the chords are spread as usual.
        {"Sing [softly now] and []", {chord ("C", "maj"), chord ("G", "maj")}, "[C]Sing [softly [G]now] and []"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lyrics);
        Song song;
        song.key = "C";
        song.bpm = 100;
        song.genre = "pop";
        song.sections.add (section ("Verse", c.chords, c.lyrics));

        const auto sheet = buildChordProSheet (song, "T");
        ASSERT_TRUE (sheet.has_value());
        EXPECT_EQ (*sheet, "{title: T}\n{key: C}\n{tempo: 100}\n{comment: Style - pop}\n\n{start_of_verse: Verse}\n" +
                               juce::String (c.body) + "\n{end_of_verse}\n");
    }
}

TEST (ChordPro, AnImportedChartComesBackFromItsSheetWithTheSameChordsInTheSamePlaces)
{
    // The chart mixes the awkward layouts: a section of chords without words, a chord in the
    // middle of a word (E at column 34, inside "pretty"), a slash chord, a chord line with no
    // words below it, an accented letter ahead of a chord, and a G that stands past the end of
    // "Short".
    const auto chart = readChart (utf8 ("Intro\n"
                                        "Am         C\n"
                                        "E|-----1-2-1-----|\n"
                                        "Verse 1\n"
                                        "A         C           D           E  F\n"
                                        "The first line of the song is pretty normal,\n"
                                        "Bbmaj7      Gm7  D/F#\n"
                                        "Then it goes\n"
                                        "G    D\n"
                                        "Chorus\n"
                                        "Em        C\n"
                                        "Caf\xc3\xa9 au lait, sing\n"
                                        "D             G\n"
                                        "Short\n"));
    ASSERT_EQ (chart.sections.size(), 3);

    Song song;
    song.key = "G";
    song.sections = chart.sections;
    const auto sheet = buildChordProSheet (song, "Round");
    ASSERT_TRUE (sheet.has_value());

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("zellbox-chordpro-round", {}, false);
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("Round.cho");
    ASSERT_TRUE (writeChordProFile (file, *sheet));

    // An outside reader turns the sheet back into a chart: each section's name as a heading, each line's chords on
    // a line above its words at the columns where they stood.
    juce::String output;
    // The length of the words gathered so far is the column of the next chord. For the first verse
    // line C falls at column 10; the line above holds only "A", so 9 blanks are added. At least
    // one blank goes between two names, or they would run together. The result is written as
    // bytes, so the encoding does not depend on the locale.
    const auto script = "import sys,re\n"
                        "text=open(sys.argv[1],'rb').read().decode('utf-8')\n"
                        "out=[]\n"
                        "for line in text.split('\\r\\n'):\n"
                        "    m=re.match(r'^\\{start_of_\\w+:\\s*(.*)\\}$',line)\n"
                        "    if m: out.append(m.group(1)); continue\n"
                        "    if line.startswith('{') or not line.strip(): continue\n"
                        "    words='';chords=[]\n"
                        "    for part in re.split(r'(\\[[^\\]]*\\])',line):\n"
                        "        if part.startswith('['): chords.append((len(words),part[1:-1]))\n"
                        "        else: words+=part\n"
                        "    if chords:\n"
                        "        above=''\n"
                        "        for col,name in chords: above+=' '*max(col-len(above),1 if above else 0)+name\n"
                        "        out.append(above)\n"
                        "    if words.strip(): out.append(words)\n"
                        "sys.stdout.buffer.write(('\\n'.join(out)+'\\n').encode('utf-8'))\n";
    ASSERT_EQ (runPython (script, {file.getFullPathName()}, output), 0) << output;
    folder.deleteRecursively();

    const auto back = readChart (output);
    // An assert rather than an expect, because the loop below uses the same index in both lists.
    ASSERT_EQ (back.sections.size(), chart.sections.size()) << output;

    for (int i = 0; i < chart.sections.size(); ++i)
    {
        const auto& before = chart.sections.getReference (i);
        const auto& after = back.sections.getReference (i);
        SCOPED_TRACE (before.id);
        EXPECT_EQ (after.id, before.id);
        EXPECT_EQ (after.lyrics, before.lyrics); // the chords at the same characters of the same words

        // Labels are compared, not only symbols, so a lost bass such as the F# of D/F# is noticed.
        juce::StringArray beforeChords, afterChords;
        for (const auto& c : before.chords)
            beforeChords.add (chordLabel (c));
        for (const auto& c : after.chords)
            afterChords.add (chordLabel (c));
        EXPECT_EQ (afterChords, beforeChords);
    }

    // Every chord of the chart stands once in the sheet.
    EXPECT_EQ (sheet->retainCharacters ("[").length(), countChords (chart.sections));
}

TEST (ChordPro, PastedLyricsAreCutIntoBlocksAndMatchedToSections)
{
    // Text before the first marker is dropped, blanks inside a marker are trimmed, and CR LF, LF
    // and a lone CR all end a line. Blank lines around a block go, those within it stay. "[]" has
    // no name, so it remains part of the words of Verse 2.
    const auto blocks = splitLyricBlocks ("ignored before any marker\n"
                                          "[Verse 1]\n\n\nfirst line\n\nsecond line\r\n"
                                          "[ Chorus ]\nsing\r"
                                          "[Verse 2]\nmore\n"
                                          "[]\nnot a marker\n"
                                          "[Chorus]\nagain\n"
                                          "[Outro]\nbye\n");
    ASSERT_EQ (blocks.size(), 5);
    EXPECT_EQ (blocks[0].name, "Verse 1");
    EXPECT_EQ (blocks[0].text, "first line\n\nsecond line");
    EXPECT_EQ (blocks[1].name, "Chorus");
    EXPECT_EQ (blocks[2].text, "more\n[]\nnot a marker");

    // The key is the name in lower case without its trailing number, which lets "Verse 2" fill a
    // section called just "Verse". A name that is only a number gives an empty key.
    const std::pair<const char*, const char*> keys[] = {
        {"Verse 2", "verse"}, {"VERSE", "verse"}, {"verse 10", "verse"}, {" 12 ", ""}, {"Pre-Chorus 2", "pre-chorus"}};

    for (const auto& [name, key] : keys)
        EXPECT_EQ (lyricNameKey (name), key) << name;

    Song song;
    // Positions matter below: Intro is 0, Pre-Chorus 2 is 1, the verses are 2 and 4, and Chorus is
    // 3.
    for (const auto* id : {"Intro", "Pre-Chorus 2", "Verse", "Chorus", "Verse"})
        song.sections.add (section (id, {}));

    // Verse 1 and 2 fill the verses in song order; the first Chorus takes the exact one, the second the pre-chorus
    // whose key contains it; Outro matches nothing and is dropped.
    const auto assignments = matchLyricBlocks (song, blocks);
    // Assignments come in the order of the blocks, not of the sections, so the last one points
    // back to section 1. No section is filled twice.
    ASSERT_EQ (assignments.size(), 4);
    EXPECT_EQ (assignments[0].sectionIndex, 2);
    EXPECT_EQ (assignments[0].lyrics, "first line\n\nsecond line");
    EXPECT_EQ (assignments[1].sectionIndex, 3);
    EXPECT_EQ (assignments[2].sectionIndex, 4);
    EXPECT_EQ (assignments[3].sectionIndex, 1);
    EXPECT_EQ (assignments[3].lyrics, "again");

    EXPECT_TRUE (matchLyricBlocks (song, splitLyricBlocks ("no markers at all\n")).isEmpty());
    // Only a count of 1 takes the singular; 0 is worded as a plural.
    EXPECT_EQ (lyricsAppliedText (0), "0 sections updated - now Generate ChordPro.");
    EXPECT_EQ (lyricsAppliedText (1), "1 section updated - now Generate ChordPro.");
}

TEST (ChordPro, LyricsAreLoadedFromTheSongWithTheirMarkers)
{
    Song song;
    song.sections.add (section ("Verse", {}, "line one\nline two"));
    song.sections.add (section ("Chorus", {}, "  "));

    // Each section's name stands in brackets on a line of its own, the form splitLyricBlocks
    // reads. Lyrics of blanks alone count as empty, but the marker stays so that the section can
    // still be filled in.
    EXPECT_EQ (lyricsTextFromSong (song), "[Verse]\nline one\nline two\n\n[Chorus]\n\n");
    EXPECT_EQ (lyricsTextFromSong (Song()), "");
}

TEST (ChordPro, SuggestedNamesAndTargets)
{
    // A title of blanks falls back to "song"; otherwise the ends are trimmed and characters such
    // as ":" and "?" are removed.
    EXPECT_EQ (suggestedChordProFileName ("  "), "song.cho");
    EXPECT_EQ (suggestedChordProFileName (" Run: Away? "), "Run Away.cho");
    // The extension is added only where there is none; one that was chosen, even .txt, is kept.
    EXPECT_EQ (chordProTargetFor (juce::File ("/tmp/a/sheet")), juce::File ("/tmp/a/sheet.cho"));
    EXPECT_EQ (chordProTargetFor (juce::File ("/tmp/a/sheet.txt")), juce::File ("/tmp/a/sheet.txt"));
}
} // namespace
