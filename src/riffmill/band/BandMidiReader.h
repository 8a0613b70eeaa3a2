#pragma once

#include "riffmill/band/BandEvent.h"

#include <juce_core/juce_core.h>

/*  The band player's readers of a rendered band (a standard MIDI file in memory): events in seconds for block
    playback, or in quarter-note beats for playback that follows the project. Channel messages become events; system
    and meta events are left out, except an audio reference ("ZBAU"), whose level becomes its channel's volume at the
    start. Stateless; any thread (the player reads on the thread that posts a block). */

/** Events in seconds through the file's own tempo map, sorted by time with equal times in file order (tracks first
    to last, then track order); the length is the latest event time. A file that does not read gives no events and a
    length of 0. */
BandEventList parseBandMidi (const juce::MemoryBlock& midiFile, double& lengthSeconds);

/** Events in quarter-note beats (ticks over the file's ticks per quarter note, 480 when the file counts no ticks),
    sorted as parseBandMidi sorts them. */
BandEventList readSyncedEvents (const juce::MemoryBlock& midiFile);

/** The level of an accepted audio reference ("ZBAU" text with its ";path=" part, channel 0..15, speed above 0),
    0..127, or -1 for text that is not one. The channel is returned through channel. */
int audioReferenceLevel (const juce::String& referenceText, int& channel);

/** Seconds per bar from the file's first tempo and first time signature (120 BPM and 4/4 when it has none), 0 for a
    file that does not read. */
double barSecondsOf (const juce::MemoryBlock& midiFile);
