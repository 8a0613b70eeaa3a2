#pragma once

#include "../app/ProgramOnDisplay.h"

#include <map>

// What the timeline's real-program tests share: a home whose settings keep the mixer hidden, so the timeline has
// the window's height, and a save through the window's Ctrl+S.
namespace timelinetest
{
/** Writes settings that hide the mixer (and any further "name=value" settings) into the display's home and makes
    its "songs" folder; the project file there is named name.zellbox. An invalid file when either fails. */
inline juce::File projectFileWithoutMixer (const programtest::DisplayWithWindowManager& screen,
                                           const juce::String& name, const juce::StringArray& moreSettings = {})
{
    const auto data = screen.home.getChildFile (".config").getChildFile ("Zellbox");
    const auto project = screen.home.getChildFile ("songs").getChildFile (name + ".zellbox");
    juce::String values ("  <VALUE name=\"showMixer\" val=\"0\"/>\n");

    for (const auto& setting : moreSettings)
        values << "  <VALUE name=\"" << setting.upToFirstOccurrenceOf ("=", false, false) << "\" val=\""
               << setting.fromFirstOccurrenceOf ("=", false, false) << "\"/>\n";

    const auto written = data.createDirectory() &&
                         data.getChildFile ("Zellbox.settings")
                             .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n" + values +
                                               "</PROPERTIES>\n") &&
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

/** The places of a report line, "<name> x y w h | ...", by name (the first of a name); names may hold spaces. */
inline std::map<juce::String, juce::Rectangle<int>> placesOf (const juce::String& text)
{
    std::map<juce::String, juce::Rectangle<int>> places;

    for (auto entry : juce::StringArray::fromTokens (text, "|", {}))
    {
        const auto words = juce::StringArray::fromTokens (entry.trim(), " ", {});

        if (words.size() < 5)
            continue;

        juce::StringArray name (words);
        name.removeRange (words.size() - 4, 4);
        places.emplace (name.joinIntoString (" "),
                        juce::Rectangle<int> (words[words.size() - 4].getIntValue(), words[words.size() - 3].getIntValue(),
                                              words[words.size() - 2].getIntValue(),
                                              words[words.size() - 1].getIntValue()));
    }

    return places;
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

    if (!programtest::waitFor ([&] { return !screen.wm.isRunning(); }, 30000))
        return false;

    juce::Thread::sleep (500);
    return true;
}
} // namespace timelinetest
