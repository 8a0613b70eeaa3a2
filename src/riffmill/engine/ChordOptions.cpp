/*
 * Builds the chord editor's lists and tests whether a piece of text reads as a chord name. The
 * lists come from fixed tables of semitone offsets, qualities and roman labels, transposed to the
 * key by the append helper. The name test strips a slash bass and the root, then looks up what
 * remains among known suffixes. The constant strings are function-local statics, built on first
 * use and shared afterwards.
 */
#include "riffmill/engine/ChordOptions.h"

#include "riffmill/engine/ChordVocabulary.h"
#include "riffmill/model/ChordNames.h"

namespace riffmill
{
namespace
{
// The bytes must be marked as UTF-8, because juce::String's plain const char* constructor expects
// ASCII.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

const juce::String& flat()
{
    static const juce::String sign = utf8 ("\xe2\x99\xad"); // U+266D
    return sign;
}

const juce::String& diminished()
{
    static const juce::String sign = utf8 ("\xc2\xb0"); // U+00B0
    return sign;
}

const juce::String& halfDiminished()
{
    static const juce::String sign = utf8 ("\xc3\xb8"); // U+00F8
    return sign;
}

// Entries must be lower case, since the lookup is case-sensitive and the caller lower-cases its
// suffix first. The empty entry is what lets a bare root such as "G" pass.
const juce::StringArray& chordSuffixes()
{
    static const juce::StringArray suffixes{
        "",     "maj",     "major", "m",      "min",  "minor",  "-",    "dim",    "dim7",  "o",
        "o7",   "halfdim", "m7b5",  "min7b5", "m7-5", "min7-5", "aug",  "+",      "#5",    "sus",
        "sus2", "sus4",    "maj7",  "major7", "ma7",  "m7",     "min7", "minor7", "-7",    "m6",
        "min6", "6",       "69",    "6/9",    "add9", "2",      "4",    "7",      "9",     "11",
        "13",   "dom7",    "dom9",  "dom13",  "m9",   "maj9",   "m11",  "m13",    "7sus4",
    };
    // Debug builds check the count, so adding or removing a suffix means changing this number too.
    jassert (suffixes.size() == 49);
    return suffixes;
}
} // namespace

void addQualityOption (juce::Array<QualityOption>& list, int keyIndex, int semitones, const juce::String& quality,
                       const juce::String& roman, int family)
{
    list.add ({noteAt (keyIndex, semitones), quality, roman, family});
}

void addQualityChoice (std::vector<QualityChoice>& list, const juce::String& id, const juce::String& label)
{
    list.emplace_back (id, label);
}

juce::Array<QualityOption> chordOptionsForKey (const juce::String& key, const juce::String& mode)
{
    const int k = noteIndex (key);
    juce::Array<QualityOption> options;

    // Both tables run core, borrowed, tension, with 7, 4 and 4 entries. Offsets count from the
    // tonic: in A minor, offset 3 gives C, the flat III.
    if (isMinorMode (mode))
    {
        addQualityOption (options, k, 0, "min", "i", 0);
        addQualityOption (options, k, 2, "dim", "ii" + diminished(), 0);
        addQualityOption (options, k, 3, "maj", flat() + "III", 0);
        addQualityOption (options, k, 5, "min", "iv", 0);
        addQualityOption (options, k, 7, "min", "v", 0);
        addQualityOption (options, k, 8, "maj", flat() + "VI", 0);
        addQualityOption (options, k, 10, "maj", flat() + "VII", 0);
        // The same root as the minor v above but with another quality, so a root alone does not
        // identify an option.
        addQualityOption (options, k, 7, "maj", "V", 1);
        addQualityOption (options, k, 5, "maj", "IV", 1);
        addQualityOption (options, k, 0, "maj", "I", 1);
        addQualityOption (options, k, 2, "halfdim", "ii" + halfDiminished(), 1);
        addQualityOption (options, k, 7, "dom7", "V7", 2);
        addQualityOption (options, k, 11, "dim", "vii" + diminished(), 2);
        // The label carries a flat sign while the root is spelled with sharps: in A minor this is
        // A#, labelled flat II.
        addQualityOption (options, k, 1, "maj", flat() + "II", 2);
        addQualityOption (options, k, 9, "dom7", "VI7", 2);
        return options;
    }

    addQualityOption (options, k, 0, "maj", "I", 0);
    addQualityOption (options, k, 2, "min", "ii", 0);
    addQualityOption (options, k, 4, "min", "iii", 0);
    addQualityOption (options, k, 5, "maj", "IV", 0);
    addQualityOption (options, k, 7, "maj", "V", 0);
    addQualityOption (options, k, 9, "min", "vi", 0);
    addQualityOption (options, k, 11, "dim", "vii" + diminished(), 0);
    // The four borrowed chords are core chords of the minor table on the same tonic; in C they are
    // Fm, G#, A# and D#.
    addQualityOption (options, k, 5, "min", "iv", 1);
    addQualityOption (options, k, 8, "maj", flat() + "VI", 1);
    addQualityOption (options, k, 10, "maj", flat() + "VII", 1);
    addQualityOption (options, k, 3, "maj", flat() + "III", 1);
    // In C the three sevenths are G7, D7 and A7, the dominants of C, G and D.
    addQualityOption (options, k, 7, "dom7", "V7", 2);
    addQualityOption (options, k, 2, "dom7", "II7", 2);
    addQualityOption (options, k, 9, "dom7", "VI7", 2);
    addQualityOption (options, k, 1, "maj", flat() + "II", 2);
    return options;
}

// Ids and labels often differ: "dom7" is shown as "7" and "halfdim" as "m7b5", so store the id and
// display the label.
std::vector<QualityChoice> chordQualityChoices()
{
    std::vector<QualityChoice> choices;
    addQualityChoice (choices, "maj", "maj");
    addQualityChoice (choices, "min", "min");
    addQualityChoice (choices, "dom7", "7");
    addQualityChoice (choices, "maj7", "maj7");
    addQualityChoice (choices, "min7", "m7");
    addQualityChoice (choices, "dom9", "9");
    addQualityChoice (choices, "dom13", "13");
    addQualityChoice (choices, "sus2", "sus2");
    addQualityChoice (choices, "sus4", "sus4");
    addQualityChoice (choices, "dim", "dim");
    addQualityChoice (choices, "aug", "aug");
    addQualityChoice (choices, "halfdim", "m7b5");
    addQualityChoice (choices, "6", "6");
    addQualityChoice (choices, "min6", "m6");
    addQualityChoice (choices, "add9", "add9");
    addQualityChoice (choices, "69", "6/9");
    addQualityChoice (choices, "maj9", "maj9");
    addQualityChoice (choices, "min9", "m9");
    addQualityChoice (choices, "7sus4", "7sus4");
    return choices;
}

bool looksLikeChordName (const juce::String& text)
{
    auto t = text.trim();

    if (t.isEmpty())
        return false;

    // The last slash is taken, so "C6/9/E" loses its bass and keeps "6/9".
    const int slash = t.lastIndexOfChar ('/');

    if (slash > 0)
    {
        const auto after = t.substring (slash + 1);

        // Text after the slash that does not start with a note letter belongs to the suffix:
        // "C6/9" stays whole and matches "6/9".
        if ((after.length() == 1 || after.length() == 2) && isNoteLetter (after[0]))
            t = t.substring (0, slash);
    }

    if (!isNoteLetter (t[0]))
        return false;

    // For a one-letter name t[1] is the string's terminator, so the root length is 1. In "Bbm7"
    // the b counts as a flat, leaving "m7".
    const int rootLength = (t[1] == '#' || t[1] == 'b') ? 2 : 1;
    const auto suffix = t.substring (rootLength).trim().toLowerCase();

    for (const auto* symbol : {&diminished(), &halfDiminished()})
        if (suffix == *symbol || suffix == *symbol + "7")
            return true;

    // The suffix is already lower-cased, so it is compared with the lower-case delta.
    static const juce::String delta = utf8 ("\xce\xb4"); // U+03B4
    if (suffix == delta || suffix == delta + "7")
        return true;

    // The whole suffix must match an entry: "Came" leaves "ame" and is refused.
    return chordSuffixes().contains (suffix);
}

} // namespace riffmill
