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

/** Types the file's path into the file name box near the foot of the framework's own chooser. */
inline void typeIntoChooserNameBox (const DisplayWithWindowManager& screen, const juce::String& chooser,
                                    const juce::File& file)
{
    juce::Thread::sleep (700);
    const auto box = windowInfo (screen, chooser);
    screen.x ({"xdotool", "mousemove", "--window", chooser, juce::String (box.width / 2),
               juce::String (box.height - 64), "click", "1"});
    juce::Thread::sleep (300);
    screen.x ({"xdotool", "key", "ctrl+a"});
    screen.x ({"xdotool", "type", "--delay", "20", file.getFullPathName()});
}

/** Opens through the framework's own open chooser: the path typed into its file name box, then Return (which takes
    the chooser to the file's folder) and Return again while the chooser stays (which opens the file). */
inline void typeIntoOpenChooser (const DisplayWithWindowManager& screen, const juce::String& chooser,
                                 const juce::File& file)
{
    typeIntoChooserNameBox (screen, chooser, file);
    const auto windowIds = [&]
    { return juce::StringArray::fromLines (screen.x ({"xdotool", "search", "--onlyvisible", "--name", "."})); };

    for (int attempt = 0; attempt < 4 && windowIds().contains (chooser); ++attempt)
    {
        screen.x ({"xdotool", "key", "Return"});
        waitFor ([&] { return !windowIds().contains (chooser); }, 1500);
    }
}

/** Saves through the framework's own save chooser: the path typed into its file name box near its foot, then
    Return twice (the first takes the chooser to the typed folder, the second saves). */
inline void typeIntoSaveChooser (const DisplayWithWindowManager& screen, const juce::String& chooser,
                                 const juce::File& file)
{
    typeIntoChooserNameBox (screen, chooser, file);
    screen.x ({"xdotool", "key", "Return"});
    juce::Thread::sleep (500);
    screen.x ({"xdotool", "key", "Return"});
}
} // namespace programtest
