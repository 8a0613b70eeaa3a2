#pragma once

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"

/** A standard MIDI file onto the timeline as new tracks that sound at once: each part (a MIDI track and channel
    that carries events) on a track of its own, named after the file's track, with the program's SoundFont
    instrument first in its chain and one MIDI clip from the import time. Message thread; the caller opens the undo
    transaction. */
namespace zell
{
/** What an import made: its new tracks in order, or why nothing was made. */
struct MidiImport
{
    juce::Array<engine::AudioTrack*> newTracks;
    juce::String problem; ///< empty when the file was read
};

/** Imports the file at the time, each new track after the one before it (the first after `preceding`, or where the
    engine puts a track inserted after none). A melodic part plays on channel 1, a drum part (channel 10, or a track
    name holding "drum") on channel 10. The file's tempo and meter are left out: the project's stay. */
MidiImport importMidiFileOntoNewTracks (engine::Edit&, const juce::File&, double timeSeconds,
                                        engine::Track* preceding = nullptr);
} // namespace zell
