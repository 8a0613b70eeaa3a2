#pragma once

#include "../app/ProgramOnDisplay.h"

// What the timeline's real-program tests share: a home whose settings keep the mixer hidden, so the timeline has
// the window's height, and a save through the window's Ctrl+S.
namespace timelinetest
{
/** Writes settings that hide the mixer into the display's home and makes its "songs" folder; the project file
    there is named name.zellbox. An invalid file when either fails. */
inline juce::File projectFileWithoutMixer (const programtest::DisplayWithWindowManager& screen,
                                           const juce::String& name)
{
    const auto data = screen.home.getChildFile (".config").getChildFile ("Zellbox");
    const auto project = screen.home.getChildFile ("songs").getChildFile (name + ".zellbox");
    const auto written = data.createDirectory() &&
                         data.getChildFile ("Zellbox.settings")
                             .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                               "  <VALUE name=\"showMixer\" val=\"0\"/>\n</PROPERTIES>\n") &&
                         project.getParentDirectory().createDirectory();
    return written ? project : juce::File();
}

/** Presses Ctrl+S in the window and waits until the project file is newer; false when it never is. */
inline bool saveWithCtrlS (const programtest::DisplayWithWindowManager& screen, const juce::String& windowId,
                           const juce::File& project)
{
    screen.x ({"xdotool", "windowactivate", "--sync", windowId});
    const auto savedBefore = project.getLastModificationTime();
    screen.x ({"xdotool", "key", "--window", windowId, "ctrl+s"});

    if (!programtest::waitFor ([&] { return project.getLastModificationTime() > savedBefore; }, 20000))
        return false;

    juce::Thread::sleep (500);
    return true;
}
} // namespace timelinetest
