/*
 * Checks the text prompt that asks for lyrics to a song. One test compares a whole prompt word for
 * word; the others check the parts it is made of, such as roles, style names, bar counts and
 * section blocks, and the case where no prompt is made. The result is an optional, so each test
 * that reads the text asserts has_value() first.
 */
#include <gtest/gtest.h>

#include "riffmill/model/LyricPrompt.h"

namespace
{
using namespace riffmill;

// The defaults describe a chord that fills a whole bar: barFraction 0 means no explicit share, and
// split marks a chord that takes less than a bar.
Chord chord (const char* note, const char* quality, double barFraction = 0.0, bool split = false, const char* bass = "")
{
    Chord c;
    c.note = note;
    c.quality = quality;
    c.barFraction = barFraction;
    c.split = split;
    c.bass = bass;
    return c;
}

Section section (const char* id, std::initializer_list<Chord> chords, int repeats = 1, bool muted = false)
{
    Section s;
    s.id = id;
    s.repeats = repeats;
    s.muted = muted;

    for (const auto& c : chords)
        s.chords.add (c);

    return s;
}

TEST (LyricPrompt, TheWorkedExampleGivesTheWholePrompt)
{
    Song song;
    song.key = "A";
    song.mode = "minor";
    song.bpm = 92;
    song.genre = "folk";
    // With repeats at 2, this one section is listed twice in the prompt, as [Verse 1] and [Verse
    // 2], with the same chords but a different role for the second pass.
    song.sections.add (
        section ("Verse", {chord ("A", "min"), chord ("F", "maj"), chord ("C", "maj"), chord ("G", "maj")}, 2));

    // The braces give title, theme, mood and whether muted sections are included, in that order.
    // The blanks around the title must be gone from the prompt.
    const auto prompt = buildLyricPrompt (song, {"  Rain ", "leaving home", "wistful", false});
    ASSERT_TRUE (prompt.has_value());

    // The genre id folk appears as its style name in both the opening sentence and the STYLE line,
    // and the mood returns in the guidelines. Each block counts 4 bars for its own pass, not 8 for
    // both. The text ends without a line break.
    const juce::String expected = "Write complete song lyrics for a Folk / Acoustic song.\n"
                                  "\n"
                                  "SONG TITLE: \"Rain\"\n"
                                  "KEY: A minor\n"
                                  "STYLE: Folk / Acoustic\n"
                                  "TEMPO: 92 BPM\n"
                                  "THEME: leaving home\n"
                                  "MOOD: wistful\n"
                                  "\n"
                                  "SONG STRUCTURE AND CHORDS:\n"
                                  "[Verse 1]\n"
                                  "   Chords: Am, F, C, G\n"
                                  "   Role: Establishes the story and setting\n"
                                  "   Bars: 4 bars\n"
                                  "\n"
                                  "[Verse 2]\n"
                                  "   Chords: Am, F, C, G\n"
                                  "   Role: Develops the story - deepen the narrative, raise emotional stakes\n"
                                  "   Bars: 4 bars\n"
                                  "\n"
                                  "GUIDELINES:\n"
                                  "- Verse 1 opens the story, Verse 2 (if present) develops and raises the stakes\n"
                                  "- Pre-chorus builds urgency toward the chorus\n"
                                  "- Chorus is the emotional and melodic peak - memorable and singable\n"
                                  "- Bridge offers contrast or a new perspective\n"
                                  "- Match tone to mood: wistful\n"
                                  "- Keep syllable counts consistent within sections\n"
                                  "- Minor chords suggest darker lines, borrowed chords suggest emotional shifts\n"
                                  "\n"
                                  "IMPORTANT FORMATTING RULES - follow exactly:\n"
                                  "- Return ONLY the lyrics, no commentary before or after\n"
                                  "- Start each section with [Section Name] on its own line\n"
                                  "- For multiple verses use [Verse 1], [Verse 2] etc.\n"
                                  "- Write lyrics immediately after the marker, no blank line between\n"
                                  "- Do NOT include chord symbols or music notation in the lyrics\n"
                                  "- Do NOT use markdown formatting (no bold, italic, asterisks)\n"
                                  "- Do NOT add parenthetical instructions like (repeat) or (chorus x2)\n"
                                  "- Plain words only on each lyric line";
    EXPECT_EQ (*prompt, expected);
}

TEST (LyricPrompt, RolesStyleNamesAndBarCounts)
{
    // Matching ignores case and a number at the end, as VERSE and Chorus 2 show. Pre-Chorus
    // contains the word chorus but must get its own role, so it has to be told apart before the
    // plain chorus. Tag matches nothing and gets the general role.
    const std::pair<const char*, const char*> roles[] = {
        {"Pre-Chorus", "Builds tension and anticipation toward the chorus"},
        {"Chorus 2", "The emotional and melodic peak - memorable and singable"},
        {"VERSE", "Establishes the story and setting"},
        {"Bridge", "Provides contrast or a new perspective"},
        {"Intro", "Sets the mood and introduces the song"},
        {"Ending", "Brings the song to a close"},
        {"Outro", "Brings the song to a close"},
        {"Tag", "Section of the song"},
    };

    for (const auto& [id, role] : roles)
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (lyricSectionRole (id), role);
    }

    // A known id gives a display name; an unknown one such as latin is passed through unchanged.
    EXPECT_EQ (lyricStyleName ("rnb"), "R&B / Soul");
    EXPECT_EQ (lyricStyleName ("orchestral"), "Orchestral / Cinematic");
    EXPECT_EQ (lyricStyleName ("latin"), "latin");
    EXPECT_EQ (lyricStyleName ("Rock"), "Rock"); // ids are exact: "Rock" is not "rock", and stays as it is

    // Three split chords at half a bar each make 1.5 bars, which counts as 2.
    EXPECT_EQ (lyricPromptBars (section (
                   "A", {chord ("C", "maj", 0, true), chord ("G", "maj", 0, true), chord ("F", "maj", 0, true)})),
               2);
    // A quarter of a bar still counts as a full one.
    EXPECT_EQ (lyricPromptBars (section ("A", {chord ("C", "maj", 0.25)})), 1);
    // A whole bar and six sixths add up to a hair over 2 in floating point; that is still 2 bars.
    const double sixth = 1.0 / 6.0;
    auto sixths = section ("A", {chord ("C", "maj")});
    for (int i = 0; i < 6; ++i)
        sixths.chords.add (chord ("G", "maj", sixth));
    // Rounding the sum straight up would give 3 here, so the count needs a small tolerance.
    EXPECT_EQ (lyricPromptBars (sixths), 2);
    // Without chords the sum is 0, yet the count does not go below 1.
    EXPECT_EQ (lyricPromptBars (section ("A", {}, 3)), 1); // repeats are not counted in
}

TEST (LyricPrompt, MutedAndChordlessSectionsAndDefaults)
{
    Song song;
    // Only the genre is set, so the key, mode and tempo expected in the prompt below are the
    // model's defaults: C major at 100 BPM.
    song.genre = "latin";
    song.sections.add (section ("Verse", {chord ("C", "maj"), chord ("G", "maj", 0, false, "B")}, 1, true));
    auto lyricsOnly = section ("Bridge", {});
    lyricsOnly.lyrics = "Words without chords";
    song.sections.add (lyricsOnly);
    song.sections.add (section ("Chorus", {chord ("F", "maj")}, 3, true));

    // Every section with chords is muted: nothing to ask for unless muted ones are included.
    EXPECT_FALSE (buildLyricPrompt (song, {{}, {}, {}, false}).has_value());
    EXPECT_TRUE (lyricPromptBlocks (song, false).isEmpty());

    const auto blocks = lyricPromptBlocks (song, true);
    // One verse and three passes of the chorus make 4 blocks. The bridge is not muted but has no
    // chords, so its lyrics alone earn it no block. A section with a single pass is named without
    // a number, while repeated ones count from 1.
    ASSERT_EQ (blocks.size(), 4);
    EXPECT_EQ (blocks[0],
               "[Verse] (OPTIONAL - not in current arrangement)\n   Chords: C, G/B\n   Role: Establishes the "
               "story and setting\n   Bars: 2 bars");
    EXPECT_TRUE (blocks[1].startsWith ("[Chorus 1] (OPTIONAL - not in current arrangement)\n"));
    EXPECT_TRUE (blocks[2].contains ("[Chorus 2] (OPTIONAL"));
    EXPECT_TRUE (blocks[2].contains ("   Role: Offers new contrast or a different emotional angle\n   Bars: 1 bars"));
    EXPECT_TRUE (blocks[3].startsWith ("[Chorus 3]"));

    // Title, theme and mood that are empty or hold only blanks and tabs are replaced by fixed
    // wording, and the missing mood shows up in the guidelines as well.
    const auto prompt = buildLyricPrompt (song, {"  ", "", " \t", true});
    ASSERT_TRUE (prompt.has_value());
    EXPECT_TRUE (prompt->startsWith ("Write complete song lyrics for a latin song.\n\nSONG TITLE: \"Untitled Song\"\n"
                                     "KEY: C major\nSTYLE: latin\nTEMPO: 100 BPM\nTHEME: (no theme specified)\n"
                                     "MOOD: (no mood specified)\n"));
    EXPECT_TRUE (prompt->contains ("\n- Match tone to mood: (no mood specified)\n"));
    EXPECT_FALSE (prompt->contains ("[Bridge]"));
    EXPECT_FALSE (prompt->endsWithChar ('\n'));
}
} // namespace
