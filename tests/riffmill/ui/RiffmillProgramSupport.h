#pragma once

#include "../../app/ProgramOnDisplay.h"

#include "riffmill/ui/RiffmillPanelLayout.h"

namespace programtest
{
/** A screenshot of the whole display, written to the temporary folder under name and read back. */
inline juce::Image screenshot (const DisplayWithWindowManager& screen, const juce::String& name)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    screen.x ({"import", "-window", "root", file.getFullPathName()});
    return juce::ImageFileFormat::loadFrom (file);
}

/** The Riffmill window of the running program, brought to the front: its X id, its place on the screen and where
    the panel puts its controls for the song shown. An empty id when no window showed. */
struct RiffmillOnScreen
{
    juce::String id;
    WindowInfo info;
    riffmill::PanelLayout layout;

    /** The panel's top left on the screen. */
    juce::Point<int> origin() const { return {info.x, info.y}; }
};

/** Waits for the Riffmill window at its opening size and activates it; the log goes into any failure. */
inline RiffmillOnScreen waitForRiffmillWindow (const DisplayWithWindowManager& screen, const riffmill::Song& song,
                                               const juce::File& log)
{
    RiffmillOnScreen shown;
    const auto window = [&screen] { return screen.mainWindow ("^Riffmill$"); };
    EXPECT_TRUE (waitFor ([&] { return window().isNotEmpty(); }, 30000)) << log.loadFileAsString();
    const auto id = window();

    if (id.isEmpty() || !waitFor ([&] { return windowInfo (screen, id).width == 1120; }, 5000))
        return shown;

    screen.x ({"xdotool", "windowactivate", "--sync", id});
    juce::Thread::sleep (800);

    shown.id = id;
    shown.info = windowInfo (screen, id);
    riffmill::PanelLayoutInput input;
    input.width = shown.info.width;
    input.height = shown.info.height;
    input.featureRowsWanted = riffmill::wantedFeatureRows (song);
    shown.layout = riffmill::layoutPanel (input);
    return shown;
}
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
