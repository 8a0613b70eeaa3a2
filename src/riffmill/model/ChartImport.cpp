/*
 * Reads pasted chord charts into sections, judges which key a set of chords fits, and matches
 * imported section names to those of a song. The two readers split the text into lines, sort each
 * line into heading, chord line, tablature or other text, and collect chords under the current
 * name until a heading or the end of the text flushes them into a section. readChart also keeps
 * the lyrics, with the chords written into them in square brackets; readChordBlocks keeps chords
 * alone and takes each other line as a name. The functions keep no state between calls beyond
 * constant tables.
 */
#include "riffmill/model/ChartImport.h"

#include "riffmill/model/ChordText.h"

#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace riffmill
{
namespace
{
// The comparison is case-sensitive, so callers pass the suffix in lower case. The empty entry lets
// a bare root such as "G" count as a chord. The answer only says whether the text looks like a
// chord, so "M7" and "m7" may fall together here.
bool isKnownChartSuffix (const juce::String& suffix)
{
    // clang-format off
    static const juce::StringArray known {
        "",     "maj",     "major", "m",      "min",  "minor",  "-",    "dim",    "dim7", "o",
        "o7",   "halfdim", "m7b5",  "min7b5", "m7-5", "min7-5", "aug",  "+",      "#5",   "sus",
        "sus2", "sus4",    "maj7",  "major7", "ma7",  "m7",     "min7", "minor7", "-7",   "m6",
        "min6", "6",       "69",    "6/9",    "add9", "2",      "4",    "7",      "9",    "11",
        "13",   "dom7",    "dom9",  "dom13",  "m9",   "maj9",   "m11",  "m13",    "7sus4",
        juce::String (juce::CharPointer_UTF8 ("\xc2\xb0")),     // degree sign
        juce::String (juce::CharPointer_UTF8 ("\xc2\xb0" "7")),
        juce::String (juce::CharPointer_UTF8 ("\xc3\xb8")),     // slashed o
        juce::String (juce::CharPointer_UTF8 ("\xc3\xb8" "7")),
        juce::String (juce::CharPointer_UTF8 ("\xce\xb4")),     // small delta
        juce::String (juce::CharPointer_UTF8 ("\xce\xb4" "7")),
    };
    // clang-format on

    return known.contains (suffix, false);
}

bool isBlankOrTab (juce::juce_wchar c)
{
    return c == ' ' || c == '\t';
}

juce::StringArray splitLines (const juce::String& text)
{
    // Pairs of CR and LF are joined before lone CRs are replaced; the other way round each pair
    // would become two line breaks.
    return juce::StringArray::fromLines (text.replace ("\r\n", "\n").replaceCharacter ('\r', '\n'));
}

juce::StringArray words (const juce::String& line)
{
    return splitIntoWords (line, " \t");
}

/** The section id an import gives when the text names none. */
juce::String numberedSectionId (int sectionsSoFar)
{
    return "Section " + juce::String (sectionsSoFar + 1);
}

bool scaleHas (int keyRoot, bool minor, int pitchClass)
{
    static constexpr std::array<int, 7> majorSteps{0, 2, 4, 5, 7, 9, 11};
    static constexpr std::array<int, 7> minorSteps{0, 2, 3, 5, 7, 8, 10};
    const auto& steps = minor ? minorSteps : majorSteps;
    // The distance from the key's root is looked up in the steps: in G major (7), F sharp (6) is
    // degree 11 and belongs, while F (5) is degree 10 and does not.
    const int degree = pitchClassOf (pitchClass - keyRoot);

    for (auto step : steps)
        if (step == degree)
            return true;

    return false;
}

bool isMinorQuality (const juce::String& quality)
{
    // "m7", "min" and "m7b5" count as minor; "maj7" also begins with "m" and is ruled out by the
    // second test.
    return quality.startsWith ("m") && !quality.startsWith ("maj");
}

int firstRootOf (const juce::Array<Chord>& chords)
{
    // -1 equals no key root, so an empty list gives no key the first-chord bonus in keyFitScore.
    return chords.isEmpty() ? -1 : rootPitchClass (chords.getReference (0).note);
}

/** Frets, dashes, hammer-ons, pull-offs, slides, bends, muted notes and vibrato. */
bool isTabMark (juce::juce_wchar c)
{
    switch (c)
    {
    case '-':
    case 'h':
    case 'p':
    case '/':
    case '\\':
    case 'b':
    case 'x':
    case '~':
        return true;
    default:
        return c >= '0' && c <= '9';
    }
}

/** A tablature staff line: an optional string letter, then bar lines, blanks and tab marks alone, with at least
    one fret or dash ("E|-----1-2-1-----", "b---3h3---|", "|--0--|"). */
bool isTabStaffLine (const juce::String& trimmed)
{
    if (!trimmed.containsChar ('|'))
        return false;

    auto p = trimmed.getCharPointer();

    // Steps over the string's name. A flat needs no case of its own, since "b" passes as a tab
    // mark in the loop below.
    if (isNoteLetter (*p))
    {
        ++p;

        if (*p == '#')
            ++p;
    }

    bool fretOrDash = false;

    for (; !p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c == '-' || (c >= '0' && c <= '9'))
            fretOrDash = true;
        else if (c != '|' && !isBlankOrTab (c) && !isTabMark (c))
            return false;
    }

    // Without a fret or dash, "E | / / |" would pass as a staff although it is a chord line with
    // beat slashes.
    return fretOrDash;
}

/** Six frets from the low string up, "x" for a muted one: "X02220", "320003". */
bool isFretString (const juce::String& word)
{
    return word.length() == 6 && word.containsOnly ("0123456789xX");
}

/** A fingering legend: chord names, each with a trailing colon or not, paired with fret strings
    ("A:      |X02220|", "G 320003  D/F# 200232"). */
bool isFingeringLegend (const juce::String& trimmed)
{
    bool chordName = false;
    bool frets = false;

    // Bars count as separators here, so "|X02220|" is read as the plain fret string. One word that
    // is neither a chord nor a fret string rejects the line.
    for (const auto& word : splitIntoWords (trimmed, " \t|"))
    {
        if (isFretString (word))
            frets = true;
        else if (isChartChordToken (word.trimCharactersAtEnd (":")))
            chordName = true;
        else
            return false;
    }

    // Both kinds are needed: chord names alone are a chord line.
    return chordName && frets;
}
} // namespace

//==============================================================================
bool isChartChordToken (const juce::String& tokenIn)
{
    auto token = tokenIn;

    if (token.isEmpty() || !isNoteLetter (token[0]))
        return false;

    // A slash bass goes first, so that "G/B" is judged by "G"; "6/9" stays whole.
    const int slash = token.lastIndexOfChar ('/');

    if (slash > 0)
    {
        const auto bass = token.substring (slash + 1);

        // Only one or two characters starting with a note letter count as a bass. "G/Bass" keeps
        // its slash, and its suffix "/bass" is then unknown.
        if ((bass.length() == 1 || bass.length() == 2) && isNoteLetter (bass[0]))
            token = token.substring (0, slash);
    }

    // "Bbm7" has the root "Bb" and the suffix "m7"; "Bdim" has the root "B" and the suffix "dim".
    const int rootLength = (token.length() > 1 && (token[1] == '#' || token[1] == 'b')) ? 2 : 1;
    return isKnownChartSuffix (token.substring (rootLength).trim().toLowerCase());
}

bool isTablatureLine (const juce::String& line)
{
    const auto trimmed = line.trim();
    return isTabStaffLine (trimmed) || isFingeringLegend (trimmed);
}

bool isChordLine (const juce::String& line)
{
    const auto trimmed = line.trim();

    // A bar line is enough to make a chord line, whatever the words between the bars, unless the
    // line is tablature.
    if (trimmed.containsChar ('|'))
        return !isTablatureLine (trimmed);

    const auto tokens = words (trimmed);

    if (tokens.isEmpty())
        return false;

    // Without bar lines each word must be a chord, so "A man" is no chord line because of its
    // second word.
    for (const auto& token : tokens)
        if (!isChartChordToken (token))
            return false;

    return true;
}

juce::String sectionHeadingName (const juce::String& line)
{
    auto stripColons = [] (juce::String text)
    {
        while (text.endsWithChar (':'))
            text = text.dropLastCharacters (1);

        return text.trim();
    };

    // Colons are taken off before and after the brackets, so "(Bridge):" and "[Chorus:]" both name the section.
    auto name = stripColons (line.trim());

    // The brackets must be of the same kind, and the length test leaves a bare "[]" as it is.
    if (name.length() > 2 && ((name.startsWithChar ('[') && name.endsWithChar (']')) ||
                              (name.startsWithChar ('(') && name.endsWithChar (')'))))
        name = name.substring (1, name.length() - 1);

    return stripColons (name.trim());
}

bool isSectionHeading (const juce::String& line)
{
    static const juce::StringArray headingWords{"verse",        "chorus", "bridge",  "intro",     "outro", "solo",
                                                "pre",          "hook",   "refrain", "interlude", "tag",   "ending",
                                                "instrumental", "coda",   "break",   "turnaround"};

    const auto trimmed = line.trim();

    // The length limit keeps long lyric lines that happen to begin with a heading word from
    // starting a section.
    if (trimmed.isEmpty() || trimmed.length() > 28 || isChordLine (trimmed))
        return false;

    const auto name = sectionHeadingName (trimmed).toLowerCase();

    // Only the beginning has to match, so "Verse 2" and "Pre-Chorus" are headings too.
    for (const auto& word : headingWords)
        if (name.startsWith (word))
            return true;

    return false;
}

// Writes each chord in brackets at the lyric column it stands above: "C   G" over "Hey there"
// becomes "[C]Hey [G]there".
juce::String mergeChordsIntoLyric (const juce::String& chordLine, const juce::String& lyricLine)
{
    // Columns count characters; both lines are copied to UTF-32 once, as indexing a juce::String by character
    // starts from its beginning each time.
    const auto toColumns = [] (const juce::String& text)
    { return std::u32string (reinterpret_cast<const char32_t*> (text.toUTF32().getAddress())); };
    const auto chords = toColumns (chordLine);
    const auto lyric = toColumns (lyricLine);

    std::u32string result;
    result.reserve (chords.size() + lyric.size() + 16);
    size_t lyricColumn = 0;

    auto copyLyricUpTo = [&] (size_t column)
    {
        // Past the end of the lyric, blanks fill the gap, so chords over a short or empty lyric
        // keep their distance.
        for (auto i = lyricColumn; i < column; ++i)
            result += i < lyric.size() ? lyric[i] : U' ';

        lyricColumn = std::max (lyricColumn, column);
    };

    for (size_t column = 0; column < chords.size();)
    {
        if (isBlankOrTab ((juce::juce_wchar)chords[column]))
        {
            ++column;
            continue;
        }

        auto end = column;

        while (end < chords.size() && !isBlankOrTab ((juce::juce_wchar)chords[end]))
            ++end;

        const auto token = chords.substr (column, end - column);

        // Words made of bars and beat slashes alone are left out of the lyric.
        if (token.find_first_not_of (U"|/") != std::u32string::npos)
        {
            copyLyricUpTo (column);
            result += U'[';
            result += token;
            result += U']';
        }

        column = end;
    }

    // The lyric behind the last chord has not been copied yet.
    if (lyricColumn < lyric.size())
        result += lyric.substr (lyricColumn);

    return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::juce_wchar*> (result.c_str())));
}

juce::String simplifiedChordsNote (const juce::StringArray& log)
{
    juce::StringArray lines;

    // Repeated messages are dropped first, so the count is one of different simplifications, not
    // of chords in the chart.
    for (const auto& line : log)
        lines.addIfNotAlreadyThere (line);

    const int count = lines.size();

    if (count == 0)
        return {};

    juce::StringArray shown;

    for (int i = 0; i < juce::jmin (4, count); ++i)
        shown.add (lines[i]);

    juce::String note;
    // Six different messages show the first four, followed by "; +2 more".
    note << "  (" << count << " chord" << pluralS (count) << " simplified: " << shown.joinIntoString ("; ");

    if (count > 4)
        note << "; +" << (count - 4) << " more";

    return note + ")";
}

// Higher means a better fit. For C, F and G in C major with C first, C earns 2 for its root, 2 for
// its third and 4 as the tonic, F earns 4, G earns 5 as the fifth, and the first chord adds 3: 20
// in all. G major gets 12 for the same chords.
int keyFitScore (const juce::Array<Chord>& chords, int keyRoot, bool minor, int firstRoot)
{
    int score = 0;
    const int fifth = (keyRoot + 7) % 12;

    for (const auto& chord : chords)
    {
        const int root = rootPitchClass (chord.note);

        // A chord whose root cannot be read neither helps nor harms a key.
        if (root < 0)
            continue;

        score += scaleHas (keyRoot, minor, root) ? 2 : -2;

        const auto& quality = chord.quality;

        // A sus chord has no third, so it is judged by its root alone.
        if (!quality.contains ("sus"))
        {
            int third = 4;

            if (isMinorQuality (quality) || quality.startsWith ("dim") || quality.startsWith ("halfdim"))
                third = 3;

            // A third outside the scale costs more than a root outside it: E major in C major
            // gains 2 for E but loses 3 for G sharp.
            score += scaleHas (keyRoot, minor, (root + third) % 12) ? 2 : -3;
        }

        if (root == keyRoot)
            score += isMinorQuality (quality) == minor ? 4 : 1;

        if (root == fifth)
            score += 1;
    }

    if (keyRoot == firstRoot)
        score += 3;

    return score;
}

std::optional<DetectedKey> bestKeyForChords (const juce::Array<Chord>& chords)
{
    if (chords.isEmpty())
        return std::nullopt;

    const int firstRoot = firstRootOf (chords);
    DetectedKey best;
    int bestScore = std::numeric_limits<int>::min();

    // Only a strictly higher score replaces the best, so on a tie major wins over minor, and then
    // the lower root. If no root can be read, all keys score 0 and C major is returned.
    for (const bool minor : {false, true})
    {
        for (int root = 0; root < 12; ++root)
        {
            const int score = keyFitScore (chords, root, minor, firstRoot);

            if (score > bestScore)
            {
                bestScore = score;
                best = {root, minor};
            }
        }
    }

    return best;
}

bool keyFitsWellEnough (const juce::Array<Chord>& chords, int keyRoot, bool minor)
{
    const auto best = bestKeyForChords (chords);

    // Without chords nothing speaks against the key.
    if (!best.has_value())
        return true;

    const int firstRoot = firstRootOf (chords);
    const int bestScore = keyFitScore (chords, best->root, best->minor, firstRoot);
    // The margin grows with the number of chords: 3 allow 1 + 6 = 7 points below the best. With C,
    // F and G the limit is 20 - 7 = 13, so G major at 12 does not fit well enough.
    const int margin = chords.size() / 2 + 6;
    return keyFitScore (chords, keyRoot, minor, firstRoot) >= bestScore - margin;
}

juce::String sectionNameKey (const juce::String& name)
{
    juce::String key;

    // "Verse 2" and "[verse-2]" both become "verse2". Letters outside a to z are dropped, so a
    // name written wholly in another script gives an empty key, which callers must expect.
    for (auto c : name.toLowerCase())
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            key += juce::String::charToString (c);

    return key;
}

int findSectionForImport (const juce::Array<Section>& sections, const juce::String& importedId,
                          const juce::Array<bool>& matched)
{
    const auto key = sectionNameKey (importedId);

    if (key.isEmpty())
        return -1;

    auto isFree = [&matched] (int index) { return !matched[index]; }; // out of range reads false: free

    // Equal names are tried over the whole list before partial ones; otherwise an imported
    // "Chorus" could take an earlier "Pre-Chorus", whose key contains it.
    for (int i = 0; i < sections.size(); ++i)
        if (isFree (i) && sectionNameKey (sections.getReference (i).id) == key)
            return i;

    for (int i = 0; i < sections.size(); ++i)
    {
        if (!isFree (i))
            continue;

        const auto sectionKey = sectionNameKey (sections.getReference (i).id);

        // Either name may contain the other, so "Verse" finds "Verse 1". A section whose own key
        // is empty accepts any import. Marking the returned section as matched is left to the
        // caller.
        if (sectionKey.isEmpty() || sectionKey.contains (key) || key.contains (sectionKey))
            return i;
    }

    return -1;
}

double sectionLengthBars (const Section& section)
{
    return section.lengthInBars();
}

int startBarOfSection (const Song& song, const juce::String& name)
{
    const auto key = sectionNameKey (name);

    if (key.isEmpty())
        return 0;

    // Bars count from 1, which leaves 0 to mean not found. After sections of 4 and 8 bars the next
    // starts at bar 13.
    double bar = 1.0;

    for (const auto& section : song.sections)
    {
        // Fractions of a bar are added up unrounded, and only the result is rounded, halves
        // upward: 3.5 gives bar 4.
        if (sectionNameKey (section.id) == key)
            return (int)std::floor (bar + 0.5);

        bar += sectionLengthBars (section);
    }

    return 0;
}

Section makeImportedSection (const juce::String& id, const juce::Array<Chord>& chords, const juce::String& lyrics)
{
    Section section;
    section.id = id;
    section.chords = chords;
    section.lyrics = lyrics;
    return section;
}

ChartRead readChart (const juce::String& text)
{
    ChartRead read;

    // Blank lines before the first heading make a section, but a paste of nothing but blank lines must not replace
    // the song with an empty one.
    if (text.trim().isEmpty())
        return read;

    const auto lines = splitLines (text);

    juce::Array<Chord> pendingChords;
    juce::StringArray pendingLines;
    juce::String pendingName;

    auto flush = [&]
    {
        // A heading with no line at all beneath it leaves no section.
        if (pendingChords.isEmpty() && pendingLines.isEmpty())
            return;

        // Blank lines that separate this section from the next heading do not belong to its
        // lyrics.
        while (!pendingLines.isEmpty() && pendingLines[pendingLines.size() - 1].trim().isEmpty())
            pendingLines.remove (pendingLines.size() - 1);

        // The pending name stays set after a flush; the heading branch overwrites it at once, so
        // it cannot reach the next section.
        const auto id = pendingName.isNotEmpty() ? pendingName : numberedSectionId (read.sections.size());
        read.sections.add (makeImportedSection (id, pendingChords, pendingLines.joinIntoString ("\n")));
        pendingChords.clear();
        pendingLines.clear();
    };

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        const auto trimmed = line.trim();

        // Headings are tested first, and what fails both tests, tablature included, is kept as
        // text.
        if (isSectionHeading (trimmed))
        {
            flush();
            pendingName = sectionHeadingName (trimmed);
        }
        else if (isChordLine (trimmed))
        {
            juce::String lyric;

            if (i + 1 < lines.size())
            {
                const auto next = lines[i + 1].trim();

                // Tablature under a chord line is no lyric to write its chords into; it follows as it is.
                if (next.isNotEmpty() && !isSectionHeading (next) && !isChordLine (next) && !isTablatureLine (next))
                    lyric = lines[++i];
            }

            // The untrimmed lines go in, because their leading blanks hold the columns that line
            // up chords and words. Parsing the chords needs no columns.
            pendingLines.add (mergeChordsIntoLyric (line, lyric));
            pendingChords.addArray (parseChordText (trimmed, &read.log));
        }
        else
        {
            pendingLines.add (trimmed.isEmpty() ? juce::String() : line);
        }
    }

    // No heading follows the last section, so it is closed here.
    flush();
    return read;
}

ChordBlocksRead readChordBlocks (const juce::String& text)
{
    ChordBlocksRead read;
    juce::Array<Chord> pendingChords;
    juce::String pendingName;

    auto flush = [&]
    {
        // A name followed by no chords gives no section and is replaced by the next name.
        if (pendingChords.isEmpty())
            return;

        const auto id = pendingName.isNotEmpty() ? pendingName : numberedSectionId (read.sections.size());
        read.sections.add (makeImportedSection (id, pendingChords, {}));
        pendingChords.clear();
    };

    for (const auto& line : splitLines (text))
    {
        const auto trimmed = line.trim();

        // Tablature names no section and holds no chord.
        if (trimmed.isEmpty() || isTablatureLine (trimmed))
            continue;

        if (isChordLine (trimmed))
        {
            pendingChords.addArray (parseChordText (trimmed, &read.log));
        }
        else
        {
            flush();
            pendingName = trimmed;
            // Counts names with no chords beneath them too, so it can exceed the number of
            // sections.
            ++read.headings;
        }
    }

    flush();
    return read;
}

int countChords (const juce::Array<Section>& sections)
{
    int count = 0;

    for (const auto& section : sections)
        count += section.chords.size();

    return count;
}

juce::Array<Chord> allChords (const juce::Array<Section>& sections)
{
    juce::Array<Chord> chords;

    // Chords keep the order of the sections, so the first one here is the one the key scoring
    // favours.
    for (const auto& section : sections)
        chords.addArray (section.chords);

    return chords;
}
} // namespace riffmill
