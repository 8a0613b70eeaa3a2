#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

namespace engine
{

/** Finds the onsets of an audio file's mono mix with aubio's onset detector ("hfc", threshold 0.3, at least 50 ms
    apart; windows of 1024 frames every 512) and returns their times in seconds from the file's start, in order.
    Reads the whole file block by block; shouldStop is asked between blocks, and a stopped search returns what it
    found so far; without the aubio library it finds none. Any thread but the audio thread. */
juce::Array<double> detectTransients (juce::AudioFormatReader&, const std::function<bool()>& shouldStop = {});

/** The same over a range of the file's samples, with windows of windowSize frames every hopSize; the times still
    count from the file's start. Shorter windows find short clicks that follow each other closely. */
juce::Array<double> detectTransients (juce::AudioFormatReader&, juce::Range<juce::int64> samples,
                                      const std::function<bool()>& shouldStop, int windowSize = 1024,
                                      int hopSize = 512);

} // namespace engine
