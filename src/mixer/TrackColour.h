#pragma once

#include <juce_graphics/juce_graphics.h>

namespace engine
{
class Track;
}

namespace zell
{
/** A track's colour: its own when that has any alpha, else one of eight palette colours picked by the framework's
    32-bit hash of the key. Callers pass the decimal text of the track's item ID as the key, so a track keeps its
    colour when it is renamed or moved. Any thread. */
juce::Colour trackColour (juce::Colour own, const juce::String& key);

/** trackColour of a track's own colour and its item ID. Message thread. */
juce::Colour trackColour (const engine::Track&);
} // namespace zell
