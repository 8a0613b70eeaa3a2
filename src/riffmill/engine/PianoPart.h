#pragma once

#include "riffmill/engine/GeneratorFunctions.h"
#include "riffmill/engine/ResolvedStyle.h"

#include <vector>

/*  The piano lane of a rendered band. Every slot's chord is voiced (close, open, rootless or shell, with the chosen
    inversion, voice-led and kept in the piano's register) and played as one of the built-in figures
    (PianoFigures.h), as a step pattern (a user piano pattern or a built-in grid pattern) or as the chord's punch.
    Each note's mark is its figure flag: 1 for figure notes (arpeggio, line and right-hand notes), 0 for chord
    notes (blocks, stabs, left-hand chords), which the Natural piano pass reads. Deterministic; message thread,
    since it reads the user piano pattern registry. */

namespace riffmill
{
/** The humanising lane of every piano note. */
inline constexpr int pianoLane = 5;

/** The piano lane for a timeline: note-on/note-off pairs in generation order, each marked with its figure flag.
    fullVoicings is the song's arranger setting. */
LaneEvents makePianoPart (const ChordTimeline& timeline, const ResolvedStyle& style, bool fullVoicings);

/** The intervals a voicing name plays: "rootless" drops the root (adding the octave of the root when fewer than
    three tones remain), "shell" is root, third and seventh, "open" is root, fifth, tenth and octave; any other
    name keeps the chord's intervals. */
std::vector<int> voiceIntervals (const std::vector<int>& intervals, const juce::String& voicing);

/** Rotates the notes so that the chord tone at index `inversion` of the intervals is lowest, dropping the whole
    chord an octave when the rotation climbed too far. Nothing happens without a valid inversion or when no note
    has that tone. */
void applyInversion (std::vector<int>& notes, int rootClass, const std::vector<int>& intervals, int inversion);

/** The left hand of a two-hand pattern: the bass (slash bass, inverted bass or root) in 48..59 under the voiced
    intervals led from the previous left hand within 55..67, ascending and without duplicates. The led notes become
    the previous left hand. */
std::vector<int> leftHandVoicing (const ChordSlot& slot, int rootClass, const std::vector<int>& intervals,
                                  const std::vector<int>& voicedIntervals, std::vector<int>& previousLeft);
} // namespace riffmill
