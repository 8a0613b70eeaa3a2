#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/** A lane instrument's sound as the band rig keeps it: the state in juce::MemoryBlock's base-64 form and the
    program. Message thread. */
struct LaneInstrumentSound
{
    juce::String state; ///< empty when the instrument gave none
    int program = -1;   ///< -1 when the instrument has no programs
};

/** The block a saved state text holds; none for an empty text, one that is not in juce::MemoryBlock's base-64 form,
    or one that decodes to nothing. band_rig.json is outside input, so the stated size must match the characters
    that follow: a text never makes a block larger than itself. */
std::optional<juce::MemoryBlock> decodeSavedState (const juce::String& text);

/** Gives an instance its saved sound: the program when it is one the instance has, then the state when it decodes
    (so the state wins over the program); anything else is ignored and the instance keeps its own. */
void applySavedSound (juce::AudioProcessor&, const juce::String& state, int program);

/** The instance's sound, its state read with processing suspended so its audio callback never runs meanwhile. */
LaneInstrumentSound readSound (juce::AudioProcessor&);
