#pragma once

#include "../app/ProgramOnDisplay.h"

namespace programtest
{
/** The id of the first visible window of the display whose name matches, once there is one; empty after
    timeoutMs. */
inline juce::String waitForWindow (const DisplayWithWindowManager& screen, const juce::String& namePattern,
                                   int timeoutMs = 20000)
{
    juce::String id;
    waitFor (
        [&]
        {
            id = screen.mainWindow (namePattern);
            return id.isNotEmpty();
        },
        timeoutMs);
    return id;
}

/** The lines of a program's log that start with key, each without it, trimmed. */
inline juce::StringArray logValues (const juce::File& log, const juce::String& key)
{
    juce::StringArray values;

    for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
        if (line.startsWith (key))
            values.add (line.fromFirstOccurrenceOf (key, false, false).trim());

    return values;
}
} // namespace programtest
