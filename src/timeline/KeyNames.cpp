/*
 * Turns key names into pitch classes and back, and tests notes against keys, by lookup in small
 * fixed tables. Numbers are folded before they index a table, so negative and large values stay in
 * bounds; nothing here keeps state between calls.
 */
#include "timeline/KeyNames.h"

#include "engine/model/PitchSetting.h"

int zell::semitoneOfKeyName (const juce::String& name)
{
    const auto text = name.trim();

    if (text.isEmpty())
        return -1;

    static constexpr int letterSemitones[] = {9, 11, 0, 2, 4, 5, 7}; // A..G
    const auto letter = juce::CharacterFunctions::toUpperCase (text[0]);

    if (letter < 'A' || letter > 'G')
        return -1;

    auto semitone = letterSemitones[letter - 'A'];

    // "Bbm" starts at 11 and drops to 10, the "m" being ignored; "Cb" goes from 0 to -1, which the
    // fold below turns into 11, so a valid name never returns the -1 that means failure.
    for (int i = 1; i < text.length(); ++i)
    {
        if (text[i] == '#')
            ++semitone;
        else if (text[i] == 'b')
            --semitone;
    }

    return foldPitchClass (semitone);
}

juce::String zell::noteName (int pitchClass, bool sharps)
{
    static const char* const sharpNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    static const char* const flatNames[] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    return (sharps ? sharpNames : flatNames)[foldPitchClass (pitchClass)];
}

juce::String zell::keyLabel (int root, bool minor, bool sharps)
{
    return noteName (root, sharps) + (minor ? "m" : "");
}

bool zell::keyUsesSharps (int root, bool minor)
{
    static constexpr bool majorSharps[] = {1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1};
    static constexpr bool minorSharps[] = {0, 1, 0, 0, 1, 0, 1, 0, 1, 1, 0, 1};
    return (minor ? minorSharps : majorSharps)[foldPitchClass (root)];
}

bool zell::isMinorKey (const engine::PitchSetting& key)
{
    return key.isMinor();
}

bool zell::isPitchClassInKey (int pitchClass, const engine::PitchSetting& key)
{
    // Both masks are indexed by the distance above the key's root: in D (2), pitch class 1 gives
    // -1, folded to 11, the major seventh. The minor mask accepts both sevenths, 10 and 11.
    static constexpr bool majorMask[] = {1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1};
    static constexpr bool minorMask[] = {1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1};
    const auto degree = foldPitchClass (pitchClass - key.getKey());
    return (isMinorKey (key) ? minorMask : majorMask)[degree];
}

juce::String zell::describeSemitoneShift (int shift)
{
    const auto folded = foldSemitoneShift (shift);
    const auto size = std::abs (folded);
    return juce::String (folded > 0 ? "up " : "down ") + juce::String (size) + (size == 1 ? " semitone" : " semitones");
}
