#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The band's shared reverb for a type (0 room, 1 hall, 2 plate, 3 spring; clamped) and a size (0..100, clamped):
    fully wet, no dry, room size and damping of the type, a narrower image for the spring. The band player runs it
    over the lanes' sends; a band sent into the project gets the same sound on its tracks. */
juce::Reverb::Parameters bandReverbParameters (int type, int size);
