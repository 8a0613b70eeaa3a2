#pragma once

#include "app/ProgramTestSupport.h"

#include <juce_core/juce_core.h>

namespace programtest
{
/** Xvfb on a display number it picks itself, for as long as the object lives. */
struct OwnDisplay
{
    OwnDisplay() { display = startXvfb (xvfb); }
    ~OwnDisplay() { xvfb.kill(); }

    /** Runs an X tool on this display; one that hangs is stopped after 20 s. */
    juce::String x (const juce::StringArray& command) const
    {
        juce::StringArray withDisplay{"/usr/bin/env", "DISPLAY=" + display, "timeout", "20"};
        withDisplay.addArray (command);
        return run (withDisplay);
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
