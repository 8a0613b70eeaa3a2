#pragma once

#include "riffmill/engine/GeneratorFunctions.h"

#include <vector>

/*  The piano's built-in figures, written as rules rather than step data: stabs, block and rolled chords, stride,
    ballad, broken chords, arpeggios and the 6/8 and 12/8 figures. The piano part plays one over a slot when the
    slot's pattern id is not a user pattern. Deterministic; message thread. */

namespace riffmill
{
/** One chord slot as the piano plays it, and the rule every piano note is written by. */
struct PianoSlot
{
    PianoSlot (LaneEvents& target, const ChordSlot& chordSlot, const Feel& humanFeel, std::vector<int>& leftHand)
        : events (target)
        , slot (chordSlot)
        , feel (humanFeel)
        , previousLeft (leftHand)
    {
    }

    LaneEvents& events;
    const ChordSlot& slot;
    const Feel& feel;
    std::vector<int>& previousLeft; ///< the left hand of the slot before, for voice leading

    double start = 0.0;         ///< the slot's first tick
    int length = 0;             ///< the slot's length in ticks
    int root = 0;               ///< the root's pitch class
    std::vector<int> intervals; ///< the chord's semitones
    std::vector<int> voiced;    ///< the voiced notes
    int flag = 1;               ///< 1 figure notes, 0 chord notes

    /** The slot start plus a sixteenth step, humanised, never before tick 0. */
    double stepTime (int step) const;

    /** The velocity of a base at a step, humanised. */
    int velocity (int base, int step) const;

    /** The bass note under the chord: the slash bass at or below r + 48, else r + 48. */
    int bassNote() const;

    /** The flag a note is written with: a figure note below the chord's middle-C octave that rings through the
        whole slot counts as a chord note. */
    int markFor (int pitch, double from, double to) const;

    /** Appends one note (pitch clamped to 0..127, never ending before it starts) with its flag. */
    void emit (double from, double to, int pitch, int velocity) const;
};

/** The nineteen figure ids in the order the piano lists them. */
const juce::StringArray& pianoFigureIds();

/** Whether the id is one of the built-in figures. */
bool isPianoFigure (const juce::String& id);

/** Whether the figure plays chords (its notes are chord notes) rather than lines. */
bool isPianoChordFigure (const juce::String& id);

/** Plays the figure of the id over the slot; an id that is no figure plays "arpUp". */
void playPianoFigure (const juce::String& id, const PianoSlot& slot);

/** Index k of a cell of `size` notes played up and back down without repeating its ends; a cell of fewer than
    three notes counts as two. For five notes: 0, 1, 2, 3, 4, 3, 2, 1. */
int zigzagIndex (int k, int size);
} // namespace riffmill
