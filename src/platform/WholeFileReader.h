#pragma once

#include <juce_core/juce_core.h>

namespace zell::platform
{
/** Reads the whole of a user's or an outside file into memory. Only a regular file is read (symbolic links are
    followed to one), and only up to maxBytes: a folder, a pipe or a device named as a file, or a file larger than
    the cap, gives a message at once rather than a read that waits or never ends. The message says what is wrong
    in words that follow a caller's "cannot read <file>: " ("there is no such file", "it is a pipe, not a regular
    file" ...). Any thread. */
juce::Result readWholeFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& contents);

/** The same, as text (UTF-8, or UTF-16 with its byte-order mark, as juce::String::createStringFromData reads it). */
juce::Result readWholeTextFile (const juce::File& file, juce::int64 maxBytes, juce::String& text);
} // namespace zell::platform
