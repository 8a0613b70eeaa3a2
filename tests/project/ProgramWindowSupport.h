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
} // namespace programtest
