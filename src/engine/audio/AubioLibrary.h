#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <aubio/aubio.h>

#include <functional>

namespace engine
{

/** aubio's functions, taken from the library when first asked for. Linked in, aubio and the hundred-odd libraries
    it pulls in would be loaded at every start of the program, before main(), for features most runs never use.
    Any thread. */
struct AubioLibrary
{
    decltype (&new_aubio_onset) newOnset = nullptr;
    decltype (&del_aubio_onset) deleteOnset = nullptr;
    decltype (&aubio_onset_set_threshold) setOnsetThreshold = nullptr;
    decltype (&aubio_onset_set_minioi_s) setOnsetMinimumInterval = nullptr;
    decltype (&aubio_onset_do) detectOnset = nullptr;
    decltype (&aubio_onset_get_last_s) lastOnset = nullptr;

    decltype (&new_aubio_tempo) newTempo = nullptr;
    decltype (&del_aubio_tempo) deleteTempo = nullptr;
    decltype (&aubio_tempo_do) detectBeat = nullptr;
    decltype (&aubio_tempo_get_last_s) lastBeat = nullptr;
    decltype (&aubio_tempo_get_confidence) tempoConfidence = nullptr;

    decltype (&new_fvec) newVector = nullptr;
    decltype (&del_fvec) deleteVector = nullptr;

    /** False when the library or one of the functions is missing; the reason is logged once. */
    bool loaded = false;

    /** Loaded once for the process and never unloaded. */
    static const AubioLibrary& get();
};

/** Feeds the mono mix of a reader's samples in the range to hop, hopSize frames at a time, in an aubio vector (the
    last one padded with zeros); the frame position of each hop's first frame comes with it. shouldStop is asked
    between reads; false when it stopped the walk or the library is missing. Any thread but the audio thread. */
bool forEachMonoHop (juce::AudioFormatReader&, juce::Range<juce::int64> samples, uint_t hopSize,
                     const std::function<bool()>& shouldStop,
                     const std::function<void (fvec_t& hop, juce::int64 firstFrame)>& hop);

} // namespace engine
