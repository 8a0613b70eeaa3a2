#pragma once

#include <juce_core/juce_core.h>

namespace riffmill
{
/** The deepest nesting of arrays and objects in JSON text, counted outside strings; counting stops once it passes
    limit, so the result is at most limit + 1. The framework's JSON parser recurses once per level, so text from a
    file or another program is measured with this before it is parsed. Any thread. */
int jsonNestingDepth (const juce::String& text, int limit);
} // namespace riffmill
