#pragma once

#include <juce_core/juce_core.h>

namespace zell
{
/** Turns an identifier into a display name: a space before each capital that does not follow a space, and the
    first letter in upper case ("popStrum" gives "Pop Strum"). Any thread. */
juce::String prettifyName (const juce::String& identifier);
} // namespace zell
