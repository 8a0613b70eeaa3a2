#pragma once

#include <juce_core/juce_core.h>

namespace riffmill
{
struct UserPianoPattern;

/*  What the guitar, bass and piano editors' patterns sound as: two bars in C as a Standard MIDI File (type 1, one track,
    960 ticks per quarter note, 240 a step) with the tempo (at least 20 BPM) and the lane's program at its start and
    all-notes-off at the end of bar 2. No note ends after that all-notes-off: a looping player takes a loop's length
    from its last event, so a longer note would stretch the loop past two bars. A bar is beatsPerBar x 4 steps
    (riffmill::patternStepsPerBar). Any thread. */

/** A guitar pattern (voice codes as the editor stores them; a step without a voice strums) on channel 4,
    program 25. A palm mute on the first step of a beat group is accented. */
juce::MemoryBlock guitarPatternToMidi (const juce::Array<int>& steps, const juce::Array<int>& voices, double bpm,
                                       int beatsPerBar, bool compound);

/** A bass line (semitones above C2 per step; none is the root) on channel 2, program 33. */
juce::MemoryBlock bassPatternToMidi (const juce::Array<int>& steps, const juce::Array<int>& degs, double bpm,
                                     int beatsPerBar);

/** A two-hand piano pattern on channel 3, program 0: each note held to the next step of its hand or the bar's end.
    Left hand 48 (R), 48 + 55 (R5) or the chord (48-52-55, 48-55-64 when voiced "open"), rolled 80 ticks a note
    with rollLh; right hand 72, 76, 79, 83, 84 for R, 3, 5, 7, 8. */
juce::MemoryBlock pianoPatternToMidi (const UserPianoPattern& pattern, double bpm, int beatsPerBar);
} // namespace riffmill
