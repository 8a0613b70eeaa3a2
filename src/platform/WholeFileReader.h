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

/** Whether the file is a regular file (symbolic links followed), the only kind a reader may open: a pipe or a
    device would hold the open or the read for ever. Looks without opening. The failure's message is worded as
    readWholeFile's. Any thread. */
juce::Result checkRegularFile (const juce::File& file);

/** checkRegularFile's answer as a plain yes or no. */
bool isRegularFile (const juce::File& file);
} // namespace zell::platform
