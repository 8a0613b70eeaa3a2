#pragma once

#include <juce_core/juce_core.h>

/** One drum-pad hit captured from MIDI input while the drum editor records. */
struct RMRecordedHit
{
    int note = 0;           ///< MIDI note
    juce::uint32 value = 0; ///< the second value the capture keeps with the note
    double timeMs = 0.0;    ///< when it was played, in milliseconds
};
