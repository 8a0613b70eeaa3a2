#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

namespace engine
{

/** Finds the tempo of audio with aubio's beat tracker ("default", windows of 1024 frames every 512) over the mono
    mix, settled against aubio's onsets: on a steady click the tracker often locks on to every second or third
    click, while the onsets find each one. Any thread but the audio thread. */
struct TempoDetect
{
    struct Result
    {
        bool ok = false;       // a steady tempo: at least 8 beats, spread (IQR / median interval) < 0.15, 30..300,
                               // and at least half the beats on an onset (within 60 ms)
        double bpm = 0.0;      // quarter notes a minute; 0 when too few beats were found
        float confidence = 0;  // 0..1: (1 - the spread of the beat intervals) x the share of beats on an onset
    };

    /** The tempo of the reader's samples in the range; shouldStop is asked between reads and a stopped search is
        not ok. */
    static Result detect (juce::AudioFormatReader&, juce::Range<juce::int64> samples,
                          const std::function<bool()>& shouldStop = {});

    /** The onsets the tempo is settled against: aubio's "hfc" detector (threshold 0.3, at least 50 ms apart) with
        windows of 512 frames every 256, short enough to find each click of a fast click track, in seconds from
        the file's start. */
    static juce::Array<double> findOnsets (juce::AudioFormatReader&, juce::Range<juce::int64> samples,
                                           const std::function<bool()>& shouldStop = {});

    /** The rules above on times already found (seconds, in order): the interval comes from the beats, or from the
        onsets when these are steady and at least half the beats fall on one, and is then fitted to every time of
        the chosen list. Public for tests. */
    static Result fromTimes (const juce::Array<double>& beats, const juce::Array<double>& onsets);

    static constexpr int minBeats = 8;
    static constexpr double maxSpread = 0.15, minBpm = 30.0, maxBpm = 300.0, minOnsetSupport = 0.5;
};

} // namespace engine
