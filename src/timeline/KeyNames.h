#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace engine
{
class PitchSetting;
} // namespace engine

/** Naming, spelling and testing keys: pitch classes 0..11 with C = 0; every function takes any whole number and
    folds it into that range. Plain functions, any thread (those taking a key setting: the message thread). */
namespace zell
{
/** A whole number folded into 0..11. */
constexpr int foldPitchClass (int n) noexcept
{
    return ((n % 12) + 12) % 12;
}

/** A shift in semitones folded to the nearest interval in -5..+6 (+7 is down 5, -6 is up 6). */
constexpr int foldSemitoneShift (int shift) noexcept
{
    const auto folded = foldPitchClass (shift);
    return folded > 6 ? folded - 12 : folded;
}

/** The pitch class a key or note name starts with: its letter (any case, blanks trimmed), then +1 for every later
    '#' and -1 for every later 'b'; -1 for an empty name or a letter outside A..G. */
int semitoneOfKeyName (const juce::String& name);

/** A pitch class's name from the sharp table C, C#, D ... or the flat table C, Db, D .... */
juce::String noteName (int pitchClass, bool sharps);

/** A key's short name: its root spelled with sharps or flats, "m" added for minor. */
juce::String keyLabel (int root, bool minor, bool sharps);

/** Whether a key is written with sharps: major C, D, E, F#, G, A, B and minor C#, E, F#, G#, A, B. */
bool keyUsesSharps (int root, bool minor);

/** Whether a key setting is minor: its scale is minor or aeolian. */
bool isMinorKey (const engine::PitchSetting&);

/** Whether a pitch class belongs to the key: the major scale, or the natural minor with its raised seventh. */
bool isPitchClassInKey (int pitchClass, const engine::PitchSetting&);

/** "up 2 semitones", "down 1 semitone": the shift folded to -5..+6 (0 reads as down 0). */
juce::String describeSemitoneShift (int shift);

/** A row of the key picker: the name shown, its pitch class and whether it is written with sharps. */
struct KeyPickerRow
{
    const char* name;
    int pitchClass;
    bool sharps;
};

/** The picker's 17 keys in menu order; the five black keys appear under both spellings. */
inline constexpr std::array<KeyPickerRow, 17> keyPickerTable{{{"C", 0, true},
                                                              {"C#", 1, true},
                                                              {"Db", 1, false},
                                                              {"D", 2, true},
                                                              {"D#", 3, true},
                                                              {"Eb", 3, false},
                                                              {"E", 4, true},
                                                              {"F", 5, false},
                                                              {"F#", 6, true},
                                                              {"Gb", 6, false},
                                                              {"G", 7, true},
                                                              {"G#", 8, true},
                                                              {"Ab", 8, false},
                                                              {"A", 9, true},
                                                              {"A#", 10, true},
                                                              {"Bb", 10, false},
                                                              {"B", 11, true}}};
} // namespace zell
