/*
 * Turns keys, degrees and genres into note names and quality ids by looking them up in fixed
 * tables. Notes travel as numbers: a name becomes an index, the semitones are added modulo 12, and
 * noteAt turns the sum back into a name, so transposing and building diatonic chords share one
 * path. Genre text first passes through progressionKey, and colourQuality compares its result with
 * the same short keys, so the two must change together.
 */
#include "riffmill/engine/ChordVocabulary.h"

#include "riffmill/model/ChordNames.h"

namespace riffmill
{
namespace
{
juce::String noteNameAt (int index)
{
    const auto& names = noteNames();
    return juce::isPositiveAndBelow (index, names.size()) ? names[index] : juce::String();
}
} // namespace

const std::vector<QualityIntervals>& qualityIntervalTable()
{
    // A ninth is written as 14, not 2, which keeps it an octave up, above the seventh. The table
    // is static, so the pointers findQualityIntervals hands out stay valid.
    static const std::vector<QualityIntervals> table = {
        {"maj", {0, 4, 7}},          {"min", {0, 3, 7}},           {"dim", {0, 3, 6}},
        {"aug", {0, 4, 8}},          {"sus2", {0, 2, 7}},          {"sus4", {0, 5, 7}},
        {"dom7", {0, 4, 7, 10}},     {"maj7", {0, 4, 7, 11}},      {"min7", {0, 3, 7, 10}},
        {"dom9", {0, 4, 7, 10, 14}}, {"halfdim", {0, 3, 6, 10}},   {"6", {0, 4, 7, 9}},
        {"min6", {0, 3, 7, 9}},      {"dom13", {0, 4, 7, 10, 14}}, // no thirteenth is played: the notes of dom9
        {"add9", {0, 4, 7, 14}},     {"69", {0, 4, 7, 9, 14}},     {"maj9", {0, 4, 7, 11, 14}},
        {"min9", {0, 3, 7, 10, 14}}, {"7sus4", {0, 5, 7, 10}},
    };
    return table;
}

const std::vector<int>* findQualityIntervals (const juce::String& quality)
{
    for (const auto& row : qualityIntervalTable())
        if (row.id == quality)
            return &row.intervals;

    return nullptr;
}

bool isMinorMode (const juce::String& mode)
{
    return mode == "minor";
}

const std::array<int, 7>& scaleSemitones (bool minor)
{
    static constexpr std::array<int, 7> major{0, 2, 4, 5, 7, 9, 11};
    static constexpr std::array<int, 7> naturalMinor{0, 2, 3, 5, 7, 8, 10};
    return minor ? naturalMinor : major;
}

const std::array<const char*, 7>& diatonicTriads (bool minor)
{
    // Entry i belongs to entry i of scaleSemitones, and each id must also exist in
    // qualityIntervalTable.
    static constexpr std::array<const char*, 7> major{"maj", "min", "min", "maj", "maj", "min", "dim"};
    static constexpr std::array<const char*, 7> naturalMinor{"min", "dim", "maj", "min", "min", "maj", "maj"};
    return minor ? naturalMinor : major;
}

juce::String noteAt (int keyIndex, int semitones)
{
    // The semitones are reduced before the addition, so a huge count cannot overflow the sum. Key
    // index 9 with 14 semitones gives 9 + 2 = 11; with -3 it gives 9 + 9 = 18, which becomes 6.
    return noteNameAt (pitchClassOf (keyIndex + pitchClassOf (semitones)));
}

juce::String transposeNote (const juce::String& name, int semitones)
{
    return noteAt (noteIndex (name), semitones);
}

Chord diatonicChord (const juce::String& key, const juce::String& mode, int degree)
{
    const bool minor = isMinorMode (mode);
    const int d = juce::jlimit (1, 7, degree);

    Chord chord;
    // Degree 5 reads entry 4: 7 semitones in both modes, but "maj" in major and "min" in minor.
    // The clamp above keeps the index inside the arrays, so degree 0 reads as 1 and degree 9 as 7.
    chord.note = noteAt (noteIndex (key), scaleSemitones (minor)[(size_t)d - 1]);
    chord.quality = diatonicTriads (minor)[(size_t)d - 1];
    return chord;
}

int degreeOfRoot (const juce::String& root, int keyIndex, bool minor)
{
    // Root index 2 in key index 9 gives -7, which wraps to 5: degree 4 in either scale. A distance
    // of 10 is degree 7 in minor but missing from major.
    const int distance = pitchClassOf (noteIndex (root) - keyIndex);
    const auto& scale = scaleSemitones (minor);

    for (size_t i = 0; i < scale.size(); ++i)
        if (scale[i] == distance)
            return (int)i + 1;

    return 1;
}

juce::String progressionKey (const juce::String& genre)
{
    const auto g = genre.toLowerCase();

    if (g == "50s")
        return "50s";
    if (g == "blues")
        return "blues";
    if (g == "jazz")
        return "jazz";
    if (g == "country")
        return "country";
    if (g == "folk" || g.contains ("singer"))
        return "folk";
    if (g == "rnb" || g == "90s" || g == "2000s")
        return "rnb";
    if (g == "rock" || g == "60s" || g == "70s")
        return "rock";
    if (g == "orchestral")
        return "orchestral";

    return "pop";
}

// The case of the numeral decides first, then the minor key, then the genre. An accidental
// switches off the tonic, subdominant and dominant cases, so an altered fifth in major jazz gets
// "maj7", not "dom7".
juce::String colourQuality (const juce::String& key, bool lowerCaseNumeral, int degree, int accidental, bool minorKey)
{
    const bool tonic = degree == 1 && accidental == 0;
    const bool subdominant = degree == 4 && accidental == 0;
    const bool dominant = degree == 5 && accidental == 0;

    if (lowerCaseNumeral)
    {
        if (key == "rnb" && (tonic || (degree == 6 && !minorKey)))
            return "min9";
        if (key == "rock")
            return tonic ? "min7" : "min";
        return "min7";
    }

    if (minorKey)
    {
        // Comes before the genre tests, so an upper-case V in a minor key is "dom7" in every
        // genre.
        if (dominant)
            return "dom7";
        if (key == "jazz" || key == "rnb" || key == "orchestral")
            return degree == 7 ? "dom7" : "maj7";
        if (key == "blues")
            return "dom7";
        return degree == 7 ? "add9" : "maj7";
    }

    if (key == "jazz")
        return dominant ? "dom7" : "maj7";
    if (key == "rnb")
        return dominant ? "dom9" : (tonic ? "maj9" : "maj7");
    if (key == "blues")
        return "dom7";
    if (key == "country" || key == "50s")
        return dominant ? "dom7" : ((tonic || subdominant) ? "6" : "maj");
    if (key == "rock")
        return dominant ? "maj" : "add9";
    if (key == "folk")
        return dominant ? "7sus4" : ((tonic || subdominant) ? "add9" : "maj");
    if (key == "orchestral")
        return dominant ? "sus4" : "add9";

    // Serves "pop" and any key not matched above: only IV differs, with "maj7".
    return dominant ? "add9" : (subdominant ? "maj7" : "add9");
}

void addDiatonicChord (juce::Array<Chord>& list, const juce::String& key, const juce::String& mode, int degree,
                       std::optional<juce::String> quality)
{
    auto chord = diatonicChord (key, mode, degree);

    // Only an absent value keeps the triad; a given but empty text still replaces it.
    if (quality.has_value())
        chord.quality = *quality;

    list.add (chord);
}

} // namespace riffmill
