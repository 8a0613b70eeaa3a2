#pragma once

#include "riffmill/engine/ChordTimeline.h"
#include "riffmill/engine/Feel.h"

#include <juce_core/juce_core.h>

#include <array>
#include <type_traits>
#include <vector>

/*  The building blocks every part generator shares: the event record, the position hash behind every
    random-looking value, humanised timing and velocity, chord notes, chord intervals, the half-bar cut of 12/8
    patterns, the section role, the bar positions of the timeline and the voicing functions.

    Everything is deterministic: there is no random generator, so the same song always renders to the same notes.
    Pure functions apart from those that fill or change the list they are given; message thread. */

namespace riffmill
{
/** One note-on or note-off of a generated lane. Ticks at 480 per beat from the start of the timeline. */
struct LaneEvent
{
    double tick = 0.0;
    bool on = true;
    int note = 0;     ///< MIDI note 0..127
    int velocity = 0; ///< 0..127 on note-ons, 0 on note-offs
    int mark = -1;    ///< -1, except the piano lane's figure flag

    bool operator== (const LaneEvent&) const = default;
};

/** The same record under the name the song renderer's side uses. */
using NoteEvent = LaneEvent;

/** A generated lane: events in generation order, each note-on followed directly by its note-off. */
using LaneEvents = std::vector<LaneEvent>;

/** Where a slot sits among the bars of its section pass. */
struct BarPosition
{
    int barIndex = 0;        ///< 0-based bar inside the section pass
    int barCount = 1;        ///< bars in that pass
    bool chorus = false;     ///< the section is a chorus or hook
    bool punchInBar = false; ///< some slot of the bar has a punch

    bool operator== (const BarPosition&) const = default;
};

/** A random-looking but fixed value in [0, 1) for any position. */
double positionHash (double x);

/** Ticks to add to a note's start: the spread of timingLooseness, plus the swing on the off-beat eighth. */
int humanTiming (int step, int lane, const Feel& feel);

/** The swing delay of a sixteenth step alone: swing x 80 ticks on the off-beat eighth, else 0. */
int swingOffset (int step, double swing);

/** A velocity 0..127 from a base, the accent of the step's bar position and the spread of velocityLooseness. */
int humanVelocity (int base, int step, int lane, const Feel& feel);

/** The piano's second layer of timing spread (the part of the looseness above the genre's base). */
int extraTiming (int step, const Feel& feel);

/** The value clamped to 0..127. */
int clampMidi (int value);

/** Appends each pitch as a note-on at start with its note-off after length ticks; punch 2 (a shot) cuts the notes
    after at most 240 ticks and punch 3 (a rest) adds nothing. No humanising. */
void addChordNotes (LaneEvents& events, const std::vector<int>& pitches, double start, int length, int punch,
                    int velocity);

/** The semitones of a quality id; {0, 4, 7} for an id the vocabulary lacks. The flag picks one of two copies of
    the vocabulary, which hold the same rows. */
std::vector<int> chordIntervals (const juce::String& quality, bool fullVoicings);

/** The velocity offset of a section: 7 for a chorus or hook, -3 for a verse or intro, else 0. */
int sectionRole (const juce::String& sectionId);

/** The same role under the name the song renderer's side uses. */
inline int sectionIntensity (const juce::String& sectionId)
{
    return sectionRole (sectionId);
}

/** One bar position per slot of the timeline, in timeline order. */
std::vector<BarPosition> barPositions (const ChordTimeline& timeline);

/** The bass walk's tones: root, third, fifth, then 10 over a minor third or 9 otherwise. */
std::array<int, 4> walkTones (const std::vector<int>& intervals);

/** The pad's voicing: every tone at its home pitch in 52..63, the tone at `inversion` (when in range) as the
    floor; ascending, without duplicates. */
std::vector<int> padVoicing (int rootClass, const std::vector<int>& intervals, int inversion);

/** Each chord tone at its pitch nearest the centre, in interval order (duplicates kept). */
std::vector<int> voicingNear (int rootClass, const std::vector<int>& intervals, int centre);

/** The same voicing under the name the song renderer's side uses. */
inline std::vector<int> voiceNear (int rootClass, const std::vector<int>& intervals, int centre)
{
    return voicingNear (rootClass, intervals, centre);
}

/** Each chord tone at the octave (from 24 up to 72 above its class) closest to the previous voicing; voicingNear
    when there is no previous voicing. */
std::vector<int> voiceLead (int rootClass, const std::vector<int>& intervals, const std::vector<int>& previous,
                            int centre);

/** Moves the whole voicing by octaves until its mean lies within 64 +- spread (at most 8 moves each way). */
void centreVoicing (std::vector<int>& pitches, double spread);

/** The mean of the values; 0 for an empty list. */
double meanOf (const std::vector<int>& values);

/** Keeps the steps of one half (0 or 1) of a 24-step 12/8 pattern, moved to 0..11, together with the entries at the
    same index of each companion list (a companion too short for an index keeps nothing for it). Works with
    std::vector and juce::Array. */
template <typename Steps, typename... Companions>
void cutToHalfBar (Steps& steps, int half, Companions&... companions)
{
    std::vector<bool> keep;
    keep.reserve ((size_t)steps.size());

    for (int i = 0; i < (int)steps.size(); ++i)
    {
        const auto b = (long long)steps[i] - 12 * half; // a hand-edited step may lie anywhere in the int range
        keep.push_back (b >= 0 && b <= 11);
    }

    const auto filter = [&keep] (auto& list, bool shift, int offset)
    {
        auto kept = list;
        kept.clear();

        for (int i = 0; i < (int)list.size() && i < (int)keep.size(); ++i)
        {
            if (!keep[(size_t)i])
                continue;

            auto value = list[i];

            if constexpr (std::is_arithmetic_v<std::decay_t<decltype (value)>>)
                if (shift)
                    value -= offset;

            if constexpr (requires { kept.push_back (value); })
                kept.push_back (value);
            else
                kept.add (value);
        }

        list = std::move (kept);
    };

    (filter (companions, false, 0), ...);
    filter (steps, true, 12 * half);
}

} // namespace riffmill
