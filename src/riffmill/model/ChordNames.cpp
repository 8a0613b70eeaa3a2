/*
 * Builds chord display names and resolves note names to pitch classes, all from two constant
 * tables. The quality table feeds both the ordered id list and the id-to-suffix map, so a new row
 * reaches each of them, and chordLabel builds on chordSymbol, which looks suffixes up in that map.
 * The lists and the map are function-local statics, built on first use and only read afterwards.
 */
#include "riffmill/model/ChordNames.h"

#include <map>

namespace riffmill
{
namespace
{
struct QualityName
{
    const char* id;
    const char* suffix;
};

// The vocabulary's order; every suffix reads back to its own id through the chord-text parser.
constexpr QualityName qualityNames[] = {
    {"maj", ""},         {"min", "m"},     {"dim", "dim"},   {"aug", "aug"},     {"sus2", "sus2"},
    {"sus4", "sus4"},    {"dom7", "7"},    {"maj7", "maj7"}, {"min7", "m7"},     {"dom9", "9"},
    {"halfdim", "m7b5"}, {"6", "6"},       {"min6", "m6"},   {"dom13", "13"},    {"add9", "add9"},
    {"69", "6/9"},       {"maj9", "maj9"}, {"min9", "m9"},   {"7sus4", "7sus4"},
};

const std::map<juce::String, juce::String>& suffixMap()
{
    static const std::map<juce::String, juce::String> map = []
    {
        std::map<juce::String, juce::String> m;
        for (const auto& q : qualityNames)
            m.emplace (q.id, q.suffix);
        return m;
    }();
    return map;
}

// Builds the note list while static initialisation runs, so it is there before main() starts.
[[maybe_unused]] const bool noteNamesBuilt = noteNames().size() == 12;
} // namespace

const juce::StringArray& NoteNameList::operator()() const
{
    static const juce::StringArray names{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return names;
}

const juce::String& NoteNameList::operator[] (int pitchClass) const
{
    // The function returns a reference, so an index out of range needs an empty string that
    // outlives the call.
    static const juce::String none;
    const auto& names = operator()();
    return juce::isPositiveAndBelow (pitchClass, names.size()) ? names.getReference (pitchClass) : none;
}

int noteIndex (const juce::String& name)
{
    const auto index = noteNames().indexOf (name, false);
    return index < 0 ? 0 : index;
}

bool isNoteLetter (juce::juce_wchar c) noexcept
{
    return isCapitalNoteLetter (c) || (c >= 'a' && c <= 'g');
}

bool isCapitalNoteLetter (juce::juce_wchar c) noexcept
{
    return c >= 'A' && c <= 'G';
}

// The accidental shifts the letter's class by one and pitchClassOf wraps the result: "Cb" goes 0,
// -1, 11 and "B#" goes 11, 12, 0. Anything after the second character is ignored, so "F#m7" gives
// 6.
int pitchClassOfName (const juce::String& name)
{
    static constexpr int letterClasses[] = {9, 11, 0, 2, 4, 5, 7}; // A .. G

    // An empty name yields a null character here and so fails this test, which also keeps the
    // table index within 0 to 6.
    if (!isCapitalNoteLetter (name[0]))
        return -1;

    auto pitchClass = letterClasses[name[0] - 'A'];

    if (name[1] == '#')
        ++pitchClass;
    else if (name[1] == 'b')
        --pitchClass;

    return pitchClassOf (pitchClass);
}

const juce::StringArray& qualityIds()
{
    static const juce::StringArray ids = []
    {
        juce::StringArray list;
        for (const auto& q : qualityNames)
            list.add (q.id);
        return list;
    }();
    return ids;
}

bool isQualityId (const juce::String& qualityId)
{
    return suffixMap().count (qualityId) > 0;
}

juce::String qualitySuffix (const juce::String& qualityId)
{
    const auto& map = suffixMap();
    const auto found = map.find (qualityId);
    return found != map.end() ? found->second : juce::String();
}

juce::String chordSymbol (const juce::String& root, const juce::String& qualityId)
{
    return root + qualitySuffix (qualityId);
}

// A chord with note "A", quality "min7" and bass "G" gives "Am7/G"; with bass "A" it stays "Am7".
juce::String chordLabel (const Chord& chord)
{
    auto label = chordSymbol (chord.note, chord.quality);

    if (chord.bass.isNotEmpty() && chord.bass != chord.note)
        label << "/" << chord.bass;

    return label;
}
} // namespace riffmill
