#pragma once

#include "engine/model/MidiList.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <optional>
#include <vector>

namespace engine
{

/** A MIDI file read as parts for the timeline: one part per track and channel that carries notes or controller
    events, and the file's tempo map. Beats are quarter notes from the file's start. */
struct MidiImportResult
{
    std::vector<std::unique_ptr<MidiList>> parts; // detached SEQUENCE trees, each with its channel set
    std::vector<int> channels;                    // 1..16, one per part

    // One entry per beat where the tempo or the meter changes: the quarter-note BPM and the meter in force there,
    // 120 and 4/4 until the file says otherwise. Empty for a file with neither.
    juce::Array<double> tempoChangeBeats, bpms;
    juce::Array<int> numerators, denominators;

    double lengthBeats = 0.0; // the last event of any track
};

/** Reads MIDI files for import. The framework parses the file; the tempo and meter events are read through
    MidiMetaEvents, with their lengths and values checked. Any thread. */
struct MidiFileImport
{
    /** Null for a file that cannot be read or is timed in SMPTE frames rather than beats. A part keeps at most
        maxEventsPerPart notes and events, the first ones. */
    static std::optional<MidiImportResult> readSeparateTracks (const juce::File&);
    static std::optional<MidiImportResult> readSeparateTracks (juce::InputStream&);

    static constexpr int maxEventsPerPart = 1000000;
};

} // namespace engine
