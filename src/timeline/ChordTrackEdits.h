#pragma once

#include "engine/model/ChordClip.h"
#include "engine/model/Edit.h"

/** Writing chords onto the edit's chord track, through the edit's undo manager. Message thread. */
namespace zell
{
/** Writes a chord into both places a clip keeps it: the clip's name and the first chord of its progression (its
    "pitches" cleared), or, in an empty progression, a first item that carries only the name. The progression's
    copy is written as the engine writes chord names ("am7" becomes "Am7"; roman numerals stay as typed). */
void setChordClipName (engine::ChordClip&, const juce::String& name);

/** Replaces the chord track's clips with the listed chords, making the chord track when there is none. Each element
    is an object with "name" (skipped when empty), "beat" (from the start of the song, 0 when missing) and "beats"
    (4 when missing, at least 0.25). Nothing changes for a value that is no array or an empty one. Returns the
    number of chord clips made. */
int placeChordsOnChordTrack (engine::Edit&, const juce::var& chords);
} // namespace zell
