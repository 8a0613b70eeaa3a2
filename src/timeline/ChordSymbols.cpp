/*
 * Turns a typed chord name into a root and a set of semitones by plain text matching. The first
 * letter and an optional accidental give the root; what is left, lower-cased, goes through a
 * ladder of substring tests that returns at the first hit. The kind of third is worked out
 * beforehand and handed in, since only two of the ladder's answers depend on it.
 */
#include "timeline/ChordSymbols.h"

namespace
{
int letterValue (juce::juce_wchar letter)
{
    switch (juce::CharacterFunctions::toUpperCase (letter))
    {
    case 'A': return 9;
    case 'B': return 11;
    case 'C': return 0;
    case 'D': return 2;
    case 'E': return 4;
    case 'F': return 5;
    case 'G': return 7;
    default: return -1;
    }
}

bool containsAny (const juce::String& q, std::initializer_list<const char*> parts)
{
    for (const auto* part : parts)
        if (q.contains (part))
            return true;

    return false;
}

/** The tones a lower-cased suffix selects; third is 3 or 4, used by the add chords and the plain triad. */
std::vector<int> tonesOfSuffix (const juce::String& q, int third)
{
    // The order matters: "m7" must win over "dim" (Cdim7), "7sus" over "sus4", "add9" over "9".
    if (q.isEmpty() || q == "maj" || q == "major")
        return {0, 4, 7};
    if (containsAny (q, {"maj9", "ma9"}))
        return {0, 4, 7, 11, 14};
    if (containsAny (q, {"maj7", "ma7"}))
        return {0, 4, 7, 11};
    // "m7b5" also contains "m7", so it has to be tried before the minor sevenths or its flat fifth
    // would be lost.
    if (containsAny (q, {"m7b5", "halfdim"}))
        return {0, 3, 6, 10};
    if (containsAny (q, {"min9", "m9", "-9"}))
        return {0, 3, 7, 10, 14};
    if (containsAny (q, {"min7", "m7", "-7"}))
        return {0, 3, 7, 10};
    if (containsAny (q, {"min6", "m6"}))
        return {0, 3, 7, 9};
    if (q.contains ("dim"))
        return {0, 3, 6};
    if (containsAny (q, {"aug", "+"}))
        return {0, 4, 8};
    if (q.contains ("7sus"))
        return {0, 5, 7, 10};
    if (q.contains ("sus2"))
        return {0, 2, 7};
    if (q.contains ("sus4") || q == "sus")
        return {0, 5, 7};
    if (containsAny (q, {"add9", "add2"}))
        return {0, third, 7, 14};
    if (containsAny (q, {"6/9", "69"}))
        return {0, 4, 7, 9, 14};
    if (q.startsWith ("6") || containsAny (q, {"maj6", "add6"}))
        return {0, 4, 7, 9};
    if (containsAny (q, {"13", "9", "7"}))
        return {0, 4, 7, 10};

    // A suffix that no test knows still reads as a triad: "m" gives {0, 3, 7} and "xyz" gives {0,
    // 4, 7}.
    return {0, third, 7};
}
} // namespace

bool zell::parseChordSymbol (const juce::String& text, int& root, std::vector<int>& tones)
{
    const auto s = text.trim();

    if (s.isEmpty())
        return false;

    auto value = letterValue (s[0]);

    if (value < 0)
        return false;

    auto suffix = s.substring (1);

    if (s.length() > 1 && s[1] == '#')
    {
        value = (value + 1) % 12;
        suffix = s.substring (2);
    }
    else if (s.length() > 1 && s[1] == 'b')
    {
        // Adding 11 and wrapping is one semitone down without going below 0: "Cb" goes from 0 to
        // 11, "Bb" from 11 to 10.
        value = (value + 11) % 12;
        suffix = s.substring (2);
    }

    const auto q = suffix.toLowerCase();
    const auto minorThird = q.contains ("min") || q.contains ("-") || (q.startsWith ("m") && !q.startsWith ("ma"));

    tones = tonesOfSuffix (q, minorThird ? 3 : 4);
    root = value;
    return true;
}
