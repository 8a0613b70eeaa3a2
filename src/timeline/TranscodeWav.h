#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace zell
{
/** Writes a one-channel copy of an audio file, its channels averaged, in a format at a bit depth and quality
    option. The copy takes the destination's place only once it is complete, so a failure leaves an earlier file
    there whole. False when the source cannot be read or the copy cannot be written. Any thread. */
bool transcodeWav (const juce::File& source, const juce::File& destination, juce::AudioFormat&, int bitsPerSample,
                   int qualityIndex);
} // namespace zell
