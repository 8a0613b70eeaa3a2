#pragma once

#include <juce_core/juce_core.h>

namespace zell
{
/** Brings a WAV file's peak to targetDb and returns the gain applied in dB; 0 when the file is left as it was.

    The gain is held between -12 dB and +40 dB, a file within 0.1 dB of the target is left alone, and so is one
    whose peak is below 0.001 (silence). The scaled copy goes to a hidden sibling that is renamed over the file
    only when it is complete, so every failure leaves the file as it was and returns 0. Any thread but the audio
    thread. */
double normaliseWavFile (const juce::File& file, double targetDb);
} // namespace zell
