#pragma once

#include "riffmill/band/BandEvent.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/*  The band player's readers of a rendered band (a standard MIDI file in memory): events in seconds for block
    playback, or in quarter-note beats for playback that follows the project. Channel messages become events; system
    and meta events are left out, except an audio reference ("ZBAU"), whose level becomes its channel's volume at the
    start. Stateless; any thread (the player reads on the thread that posts a block). */

/** Events in seconds through the file's own tempo map, sorted by time with equal times in file order (tracks first
    to last, then track order); the length is the latest event time. A file that does not read gives no events and a
    length of 0. */
/** One audio reference of a rendered band ("ZBAU" text), as read: where and how a recording plays. */
struct FeatureReference
{
    double time = 0.0;  ///< the event's time in seconds
    int channel = -1;   ///< 0..15
    double file = 0.0;  ///< seconds into the recording at which playing begins
    double speed = 1.0; ///< above 0; 1 plays the recording at its own tempo
    double nudge = 0.0; ///< seconds added to the time
    int level = 100;    ///< 0..127, the channel's volume
    juce::String path;  ///< everything after the first ";path="
};

/** Events in seconds through the file's own tempo map, sorted by time with equal times in file order (tracks first
    to last, then track order); the length is the latest event time. A file that does not read gives no events and a
    length of 0. Each accepted audio reference sets its channel's volume at 0 and, when a list is given, is added to
    it in file order. */
BandEventList parseBandMidi (const juce::MemoryBlock& midiFile, double& lengthSeconds,
                             std::vector<FeatureReference>* references = nullptr);

/** Events in quarter-note beats (ticks over the file's ticks per quarter note, 480 when the file counts no ticks),
    sorted as parseBandMidi sorts them. */
BandEventList readSyncedEvents (const juce::MemoryBlock& midiFile);

/** The reference a "ZBAU" text makes at a time: accepted when it has a non-empty ";path=" part, a channel 0..15 and
    a speed above 0; other keys are ignored. */
std::optional<FeatureReference> readFeatureReference (const juce::String& referenceText, double time);

/** Seconds per bar from the file's first tempo and first time signature (120 BPM and 4/4 when it has none), 0 for a
    file that does not read. */
double barSecondsOf (const juce::MemoryBlock& midiFile);
