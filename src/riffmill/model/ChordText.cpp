#include "riffmill/model/ChordText.h"

#include "riffmill/model/ChordNames.h"

#include <cstring>

namespace riffmill
{
namespace
{
const juce::String& sharpForFlat (const juce::String& name)
{
    static const std::map<juce::String, juce::String> flatToSharp{
        {"Db", "C#"}, {"Eb", "D#"}, {"Gb", "F#"}, {"Ab", "G#"}, {"Bb", "A#"},
    };

    const auto found = flatToSharp.find (name);
    return found != flatToSharp.end() ? found->second : name;
}

bool isNoteName (const juce::String& name)
{
    return noteNames().contains (name);
}

/** The bass name behind a slash, or empty when the text is no note name (as the "9" of "6/9"). */
juce::String slashBassName (const juce::String& text)
{
    if (text.length() < 1 || text.length() > 2 || !isNoteLetter (text[0]))
        return {};

    if (text.length() == 2 && text[1] != '#' && text[1] != 'b')
        return {};

    auto name = sharpForFlat (text.substring (0, 1).toUpperCase() + text.substring (1));

    if (name == "Cb")
        return "B";
    if (name == "Fb")
        return "E";
    if (name == "E#")
        return "F";
    if (name == "B#")
        return "C";

    return name;
}

bool isOneOf (const juce::String& text, std::initializer_list<const char*> forms)
{
    for (const auto* form : forms)
        if (text == juce::String::fromUTF8 (form))
            return true;

    return false;
}

bool beginsWith (const juce::String& text, const char* prefix)
{
    return text.startsWith (juce::String::fromUTF8 (prefix));
}

/** Splits at blanks, tabs, carriage returns and line feeds, dropping empty pieces. */
juce::StringArray wordsOf (const juce::String& text)
{
    return splitIntoWords (text, " \t\r\n");
}

/** Parses one word into a fresh chord and, when it is one, appends it to chords (logging an approximation). */
bool appendChord (const juce::String& word, juce::Array<Chord>& chords, juce::StringArray* log)
{
    Chord chord;
    bool approximated = false;

    if (!parseChordName (word, chord, &approximated))
        return false;

    if (approximated && log != nullptr)
        log->add (word.trim() + juce::String::fromUTF8 ("  \xe2\x86\x92  ") + chordSymbol (chord.note, chord.quality));

    chord.split = false;
    chord.barFraction = 0.0;
    chords.add (chord);
    return true;
}

juce::Array<Chord> parseFreeList (const juce::String& text, juce::StringArray* log)
{
    juce::Array<Chord> chords;

    for (const auto& word : wordsOf (text.replace ("//", " ").replace (",", " ")))
        appendChord (word, chords, log);

    return chords;
}

/** The bars of bar-line text, line by line. A line's opening and closing bar lines (doubled ones too) close no
    bar, so a grid written line under line, "| C | G |" over "| Am | F |", gains no repeat bar at its line breaks,
    and a line break ends a bar as a "|" does. */
juce::StringArray barsOf (const juce::String& text)
{
    juce::StringArray bars;

    for (const auto& line : juce::StringArray::fromLines (text))
    {
        const auto inner = line.trim().trimCharactersAtStart ("|").trimCharactersAtEnd ("|");
        juce::StringArray pieces;
        pieces.addTokens (inner, "|", "");
        pieces.trim();

        // A blank line, or one of bar lines alone, gives no piece at all; "| |" gives one empty bar.
        bars.addArray (pieces);
    }

    return bars;
}

juce::Array<Chord> parseBarLines (const juce::String& text, juce::StringArray* log)
{
    auto bars = barsOf (text);

    while (!bars.isEmpty() && bars[bars.size() - 1].isEmpty())
        bars.remove (bars.size() - 1);

    while (!bars.isEmpty() && bars[0].isEmpty())
        bars.remove (0);

    juce::Array<Chord> chords;
    std::optional<Chord> previous;

    for (const auto& bar : bars)
    {
        juce::Array<Chord> inBar;

        for (const auto& word : wordsOf (bar))
            if (word != "/")
                appendChord (word, inBar, log);

        if (inBar.isEmpty())
        {
            // An empty bar holds the chord before it; before the first chord it adds nothing.
            if (previous.has_value())
                chords.add (*previous);

            continue;
        }

        previous = inBar.getLast();

        if (inBar.size() > 1)
            for (auto& chord : inBar)
                chord.barFraction = 1.0 / inBar.size();

        chords.addArray (inBar);
    }

    return chords;
}
} // namespace

juce::StringArray splitIntoWords (const juce::String& text, const char* separators)
{
    juce::StringArray words;
    const auto isSeparator = [separators] (juce::juce_wchar c)
    { return c != 0 && c < 128 && std::strchr (separators, (int)c) != nullptr; };

    auto p = text.getCharPointer();

    while (!p.isEmpty())
    {
        while (!p.isEmpty() && isSeparator (*p))
            ++p;

        auto start = p;

        while (!p.isEmpty() && !isSeparator (*p))
            ++p;

        if (p.getAddress() != start.getAddress())
            if (juce::String word (start, p); word.containsNonWhitespaceChars())
                words.add (std::move (word));
    }

    return words;
}

juce::String parseChordQuality (const juce::String& suffix, bool* approximated)
{
    if (approximated != nullptr)
        *approximated = false;

    const auto trimmed = suffix.trim();
    const auto s = trimmed.toLowerCase();

    if (isOneOf (s, {"", "maj", "major"}))
        return "maj";
    if (trimmed == "M7")
        return "maj7";
    if (trimmed == "M6")
        return "6";
    if (isOneOf (s, {"dim", "dim7", "°", "°7", "o", "o7"}))
        return "dim";
    if (isOneOf (s, {"ø", "ø7", "halfdim", "m7b5", "min7b5", "m7-5", "min7-5"}))
        return "halfdim";
    if (beginsWith (s, "aug") || beginsWith (s, "+") || s == "#5")
        return "aug";
    if (beginsWith (s, "sus2"))
        return "sus2";
    if (isOneOf (s, {"7sus4", "7sus", "sus4(7)"}))
        return "7sus4";
    if (beginsWith (s, "sus4") || s == "sus")
        return "sus4";
    if (isOneOf (s, {"maj7", "major7", "ma7", "δ", "δ7"}))
        return "maj7";
    if (isOneOf (s, {"m7", "min7", "minor7", "-7"}))
        return "min7";
    if (isOneOf (s, {"m6", "min6"}))
        return "min6";
    if (isOneOf (s, {"6", "maj6", "add6"}))
        return "6";
    if (isOneOf (s, {"69", "6/9"}))
        return "69";
    if (isOneOf (s, {"add9", "majadd9", "add2"}))
        return "add9";
    if (isOneOf (s, {"maj9", "major9", "ma9"}))
        return "maj9";
    if (isOneOf (s, {"m9", "min9", "minor9", "-9"}))
        return "min9";
    if (isOneOf (s, {"m", "min", "minor", "-"}))
        return "min";
    if (isOneOf (s, {"9", "dom9"}))
        return "dom9";
    if (isOneOf (s, {"13", "dom13"}))
        return "dom13";
    if (isOneOf (s, {"7", "dom7"}))
        return "dom7";

    if (approximated != nullptr)
        *approximated = true;

    if (beginsWith (s, "min") || beginsWith (s, "-") || (beginsWith (s, "m") && !beginsWith (s, "ma")))
        return "min";
    if (beginsWith (s, "dim") || beginsWith (s, "o") || beginsWith (s, "°"))
        return "dim";
    if (beginsWith (s, "ø"))
        return "halfdim";

    return "maj";
}

bool parseChordName (const juce::String& token, Chord& chord, bool* approximated)
{
    if (approximated != nullptr)
        *approximated = false;

    auto text = token.trim();

    if (text.isEmpty())
        return false;

    // Cleared before anything can fail, so a token that is no chord never leaves an earlier chord's bass behind.
    chord.bass = {};

    juce::String bass;
    const auto slash = text.lastIndexOfChar ('/');

    if (slash > 0)
    {
        bass = slashBassName (text.substring (slash + 1).trim());

        if (bass.isNotEmpty())
            text = text.substring (0, slash);
    }

    if (!isNoteLetter (text[0]))
        return false;

    const auto rootLength = (text[1] == '#' || text[1] == 'b') ? 2 : 1;
    const auto root = sharpForFlat (text.substring (0, 1).toUpperCase() + text.substring (1, rootLength));

    // Cb, Fb, E# and B# are not respelled as a root: such a token is taken for a word, not a chord.
    if (!isNoteName (root))
        return false;

    chord.note = root;
    chord.bass = bass == root ? juce::String() : bass;
    chord.quality = parseChordQuality (text.substring (rootLength).trim(), approximated);
    return true;
}

juce::Array<Chord> parseChordText (const juce::String& text, juce::StringArray* log)
{
    return text.containsChar ('|') ? parseBarLines (text, log) : parseFreeList (text, log);
}

juce::Array<TimedChord> timedChordsFromText (const juce::String& text, int beatsPerBar, double startBeat)
{
    const auto beatsPerWholeBar = (double)juce::jmax (1, beatsPerBar);
    juce::Array<TimedChord> timed;
    auto start = startBeat;

    for (const auto& chord : parseChordText (text))
    {
        const auto length = beatsPerWholeBar * (chord.barFraction > 0.0 ? chord.barFraction : 1.0);
        TimedChord entry;
        entry.label = chordLabel (chord);
        entry.startBeat = start;
        entry.lengthBeats = length;
        timed.add (entry);
        start += length;
    }

    return timed;
}
} // namespace riffmill
