#pragma once

#include "../../app/ProgramOnDisplay.h"

namespace programtest
{
/** The real program on a display, its Riffmill window opened by the test steps once the test lets it go on (so a
    test can list what exists before the program's band player does). */
struct RiffmillProgram
{
    explicit RiffmillProgram (const DisplayWithWindowManager& display)
        : screen (display)
        , program (screen, {}, log, {"ZELLBOX_TEST_STEPS=wait-for " + go.getFullPathName() + "\nriffmill"})
    {
    }

    /** Lets the program open the Riffmill window and waits for it at its first size; false, with window empty, when
        it did not show. */
    bool openRiffmill()
    {
        if (!waitFor ([this] { return screen.mainWindow().isNotEmpty(); }, 30000) || !go.create())
            return false;

        if (!waitFor ([this] { return screen.mainWindow ("^Riffmill$").isNotEmpty(); }, 20000))
            return false;

        window = screen.mainWindow ("^Riffmill$");
        return waitFor ([this] { return windowInfo (screen, window).width == 1120; }, 5000);
    }

    const DisplayWithWindowManager& screen;
    juce::File go = screen.home.getChildFile ("go"), log = screen.home.getChildFile ("program.log");
    Program program;
    juce::String window;
};
} // namespace programtest
