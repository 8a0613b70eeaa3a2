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

} // namespace engine
