#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

namespace riffmill
{
/** A list of pattern steps: sixteenth notes counted from the downbeat of the bar (of the phrase, for melodies).
    Records keep steps as read; the engine never sounds a step at or beyond the bar's length. */
using StepList = juce::Array<int>;

/** A step list as the editors' hooks carry it, and back. */
inline std::vector<int> stepsOf (const StepList& list)
{
    return std::vector<int> (list.begin(), list.end());
}

inline StepList stepListOf (const std::vector<int>& steps)
{
    StepList list;

    for (const auto s : steps)
        list.add (s);

    return list;
}

/** Steps in a one-bar pattern, the one rule every step grid and preview keeps: four a quarter-note beat, within
    4..24 (16 in 4/4 and 2/2, 12 in 3/4 and 6/8, 8 in 2/4, 24 in 12/8). */
constexpr int patternStepsPerBar (int beatsPerBar) noexcept
{
    return beatsPerBar < 1 ? 4 : (beatsPerBar > 6 ? 24 : beatsPerBar * 4);
}

/** Steps from one beat line of a grid to the next: a dotted quarter (6) in compound meters, else a quarter (4). */
constexpr int beatGroupSteps (bool compound) noexcept
{
    return compound ? 6 : 4;
}

/** A user drum groove: one bar of steps per drum, plus hand-percussion rows keyed by General MIDI note. */
struct UserDrumPattern
{
    juce::String name;
    StepList kick;                ///< note 36
    StepList snare;               ///< note 38
    StepList hat;                 ///< note 42
    StepList ride;                ///< note 51
    StepList openHat;             ///< note 46
    StepList sideStick;           ///< note 37
    StepList rideBell;            ///< note 53
    std::map<int, StepList> perc; ///< General MIDI note (sounded clamped to 27..87) to its steps

    bool operator== (const UserDrumPattern&) const = default;
};

/** A user one-bar drum fill. */
struct UserFillPattern
{
    juce::String name;
    StepList snare;     ///< note 38
    StepList tomHi;     ///< note 50
    StepList tomMid;    ///< note 47
    StepList tomLo;     ///< note 41
    StepList crash;     ///< note 49
    StepList sideStick; ///< note 37
    StepList crashBell; ///< note 53

    bool operator== (const UserFillPattern&) const = default;
};

/** A user guitar pattern: what the guitar plays on each step. Voice codes: 1 bass root, 2 bass fifth,
    3..5 the treble notes T1..T3, 6 a strum of the whole chord, 7 a palm-muted power chord. A voice list shorter
    than the step list strums on the missing entries. */
struct UserGuitarPattern
{
    juce::String name;
    StepList steps;
    juce::Array<int> voices;

    bool operator== (const UserGuitarPattern&) const = default;
};

/** A user bass pattern: a note starts on each step, at the given semitones above the chord root (4 and 7 follow
    the chord's own third and fifth, 12 is the octave). Missing degrees play the root. */
struct UserBassPattern
{
    juce::String name;
    StepList steps;
    juce::Array<int> degs;

    bool operator== (const UserBassPattern&) const = default;
};

/** A user piano pattern in grid form: a left hand (1 root, 2 root and fifth, 3 whole chord) and a right hand
    (1 root, 2 third, 3 fifth, 4 seventh, 5 octave). `steps` holds whole-chord hits, used only when both hands are
    empty. */
struct UserPianoPattern
{
    juce::String name;
    juce::String voicing; ///< "close", "rootless", "shell" or "open"; empty in a new record
    StepList lhSteps;
    juce::Array<int> lhVoices;
    StepList rhSteps;
    juce::Array<int> rhTones;
    bool rollLh = false; ///< roll every left-hand chord upward
    StepList steps;

    bool operator== (const UserPianoPattern&) const = default;
};

/** A user melody phrase of one or more bars, in scale degrees of the song's key. */
struct UserMelodyPattern
{
    juce::String name;
    int bars = 4;          ///< phrase length in bars, 1..8
    int spBeat = 2;        ///< steps per quarter note: 2 (eighths) or 4 (sixteenths)
    StepList steps;        ///< counted in spBeat-ths of a beat from the phrase's first downbeat
    juce::Array<int> degs; ///< scale degrees 1..7; missing entries count as 1
    juce::Array<int> octs; ///< octave offsets -2..2; missing entries count as 0
    juce::Array<int> lens; ///< lengths in steps, at least 1; missing entries count as 1

    bool operator== (const UserMelodyPattern&) const = default;
};
} // namespace riffmill
