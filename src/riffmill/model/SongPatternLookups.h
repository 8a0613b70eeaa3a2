#pragma once

#include <juce_core/juce_core.h>

/*  The two questions the song reader asks of the pattern libraries. They see the user libraries as loaded at the
    moment of the call. Message thread only, like the registries they read. */

namespace riffmill
{
/** True when a melody pattern of this exact name exists: a user melody pattern, or one of the melody maker's
    built-in motifs ("riseAndFall", "call", "answer", "stepUp", "hook"). */
bool isMelodyPatternName (const juce::String& name);

/** True when a user drum groove of this exact name exists. */
bool isUserDrumPatternName (const juce::String& name);
} // namespace riffmill
