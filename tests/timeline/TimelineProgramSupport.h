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

/** The value after key on the n-th (from 0) line of the log that starts with it, or empty. */
inline juce::String nthValue (const juce::File& log, const juce::String& key, int n)
{
    for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
        if (line.startsWith (key) && n-- == 0)
            return line.fromFirstOccurrenceOf (key, false, false);

    return {};
}

/** Replaces the display's openbox with one without mouse bindings, so that Alt with a drag reaches the program
    instead of moving its window; the new one runs in manager. False when it did not take over. */
inline bool useOpenboxWithoutMouseBindings (const programtest::DisplayWithWindowManager& screen,
                                            juce::ChildProcess& manager)
{
    const auto rc = screen.home.getChildFile ("openbox-rc.xml");

    if (!rc.replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <mouse><dragThreshold>1</dragThreshold><doubleClickTime>400</doubleClickTime></mouse>
</openbox_config>
)"))
        return false;

    if (!manager.start (juce::StringArray{"/bin/sh", "-c",
                                          "DISPLAY=" + screen.display + " exec openbox --replace --config-file '" +
                                              rc.getFullPathName() + "' >/dev/null 2>&1"},
                        0))
        return false;

    if (!programtest::waitFor ([&] { return !screen.wm.isRunning(); }, 10000))
        return false;

    juce::Thread::sleep (500);
    return true;
}
} // namespace timelinetest
