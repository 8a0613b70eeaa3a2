#pragma once

#include <juce_core/juce_core.h>

namespace programtest
{
/** Runs a command to its end and returns its standard output; empty when it could not start. */
inline juce::String run (const juce::StringArray& command)
{
    juce::ChildProcess process;

    if (!process.start (command, juce::ChildProcess::wantStdOut))
        return {};

    auto out = process.readAllProcessOutput();
    process.waitForProcessToFinish (20000);
    return out;
}

/** Starts Xvfb on a display number it picks itself (1600 x 1000) and returns its name, such as ":12"; empty when
    the server did not come up. The server lives as long as the process. */
inline juce::String startXvfb (juce::ChildProcess& xvfb)
{
    if (!xvfb.start (juce::StringArray{"Xvfb", "-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"},
                     juce::ChildProcess::wantStdOut))
        return {};

    juce::String number;
    char c = 0;

    // The server writes its display number and a line feed once it takes connections.
    while (xvfb.readProcessOutput (&c, 1) == 1 && c != '\n')
        number += juce::String::charToString (c);

    return number.trim().isEmpty() ? juce::String() : ":" + number.trim();
}
} // namespace programtest
