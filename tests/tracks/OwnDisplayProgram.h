#pragma once

#include "app/ProgramTestSupport.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

namespace programtest
{
/** Xvfb on a display number it picks itself, for as long as the object lives. */
struct OwnDisplay
{
    OwnDisplay() { display = startXvfb (xvfb); }
    ~OwnDisplay() { stopXvfb (xvfb, display); }

    /** Runs an X tool on this display; one that hangs is stopped after 20 s. */
    juce::String x (const juce::StringArray& command) const
    {
        juce::StringArray withDisplay{"/usr/bin/env", "DISPLAY=" + display, "timeout", "20"};
        withDisplay.addArray (command);
        return run (withDisplay);
    }

    /** The first visible window whose name matches the pattern, waited for at most timeoutMs; empty when none
        shows. */
    juce::String waitForWindow (const juce::String& namePattern, int timeoutMs = 30000) const
    {
        for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;; juce::Thread::sleep (100))
        {
            const auto window = juce::StringArray::fromLines (
                x ({"xdotool", "search", "--onlyvisible", "--name", namePattern}).trim())[0];

            if (window.isNotEmpty() || juce::Time::getMillisecondCounter() >= end)
                return window;
        }
    }

    /** A picture of a window written to shot, and copied into the folder ZELLBOX_KEEP_SCREENSHOTS names; invalid
        when none could be taken. */
    juce::Image shoot (const juce::String& window, const juce::File& shot) const
    {
        x ({"import", "-window", window, shot.getFullPathName()});

        if (const char* keep = std::getenv ("ZELLBOX_KEEP_SCREENSHOTS"); keep != nullptr && *keep != 0)
            shot.copyFileTo (juce::File (keep).getChildFile (shot.getFileName()));

        return juce::ImageFileFormat::loadFrom (shot);
    }

    juce::ChildProcess xvfb;
    juce::String display;
};

/** The real program on a display, opening a project, with its home (and settings) in a folder of the test's and
    its error output in a log there; stopped however the test ends. */
struct ProgramOnDisplay : juce::ChildProcess
{
    ProgramOnDisplay (const OwnDisplay& screen, const juce::File& home, const juce::File& project)
        : log (home.getChildFile ("program.log"))
    {
        home.getChildFile (".config").createDirectory();
        started = start (juce::StringArray{"/bin/sh", "-c",
                                           "DISPLAY=" + screen.display + " HOME='" + home.getFullPathName() +
                                               "' XDG_CONFIG_HOME='" + home.getFullPathName() + "/.config' exec '" +
                                               juce::String (ZELLBOX_APP_PATH) + "' '" + project.getFullPathName() +
                                               "' 2>'" + log.getFullPathName() + "'"},
                         0);
    }

    ~ProgramOnDisplay() { kill(); }

    juce::File log;
    bool started = false;
};
} // namespace programtest
