#pragma once

#include "riffmill/model/MidiTempoMap.h"

namespace engine
{
class Edit;
}

/** The tempo map of a MIDI file against the song's: whether the song already follows it, and putting it into the
    song from a beat on. Offsets are in beats (quarter notes) on the edit's timeline. Message thread only. */
namespace zell
{
/** True when every tempo and meter of the map, placed at offset, is already in force in the edit, and the edit has
    no other meter and no other tempo that changes anything inside the map's span. */
bool tempoMapMatchesEdit (const engine::Edit&, const MidiTempoMap&, double offset);

/** Replaces the edit's tempo points and meters from offset on with the map's, placed at offset plus their beats
    (at offset 0 the first ones change the song's first point). A list the map does not have is left as it is. The
    content keeps its beats. False, changing nothing, for an empty map. Through the edit's undo manager; the caller
    opens the transaction. */
bool applyTempoMapAt (engine::Edit&, const MidiTempoMap&, double offset);
} // namespace zell
