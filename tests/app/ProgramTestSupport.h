#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <iostream>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace programtest
{
/** Runs a command to its end and returns its standard output; empty when it could not start. With a limit, a
    command still running after it (an X tool stuck on a window that went away, on a loaded machine) is killed and
    named on standard error, so that a test fails at its next check instead of hanging until CTest's timeout. */
inline juce::String run (const juce::StringArray& command, int limitSeconds = 0)
{
    juce::ChildProcess process;

    if (!process.start (command, juce::ChildProcess::wantStdOut))
        return {};

    std::mutex lock;
    std::condition_variable finishedChanged;
    bool finished = false;
    std::thread watchdog (
        [&]
        {
            if (limitSeconds <= 0)
                return;

            std::unique_lock<std::mutex> held (lock);

            if (!finishedChanged.wait_for (held, std::chrono::seconds (limitSeconds), [&] { return finished; }))
            {
                std::cerr << "Killed after " << limitSeconds << " s: " << command.joinIntoString (" ") << std::endl;
                process.kill();
            }
        });

    auto out = process.readAllProcessOutput();
    {
        const std::lock_guard<std::mutex> held (lock);
        finished = true;
    }
    finishedChanged.notify_all();
    watchdog.join();
    process.waitForProcessToFinish (20000);
    return out;
}

/** Starts Xvfb on a display number it picks itself (1600 x 1000 unless a screen such as "1280x900x24" is given)
    and returns its name, such as ":12"; empty when the server did not come up. The server lives as long as the
    process. Keys do not repeat: on a busy machine xdotool's release of a key can come late enough for a repeat,
    which would answer the program's next question. */
inline juce::String startXvfb (juce::ChildProcess& xvfb, const juce::String& screen = "1600x1000x24")
{
    if (!xvfb.start (juce::StringArray{"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-r"},
            juce::ChildProcess::wantStdOut))
        return {};

    juce::String number;
    char c = 0;

    // The server writes its display number and a line feed once it takes connections.
    while (xvfb.readProcessOutput (&c, 1) == 1 && c != '\n')
        number += juce::String::charToString (c);

    return number.trim().isEmpty() ? juce::String() : ":" + number.trim();
}

/** Ends a server that startXvfb started as a server ends on its own, so that it takes its lock file and socket with
    it. One killed outright leaves them behind, and two servers that start at once can then both take the stale
    number: the programs of one test end up on the other's server and lose it when that test ends. */
inline void stopXvfb (juce::ChildProcess& xvfb, const juce::String& display)
{
    // The lock file names the server's process; only a child of this process is asked to end.
    const auto pid = juce::File ("/tmp/.X" + display.fromFirstOccurrenceOf (":", false, false) + "-lock")
                         .loadFileAsString()
                         .trim()
                         .getIntValue();
    const auto stat = juce::StringArray::fromTokens (juce::File ("/proc/" + juce::String (pid) + "/stat")
                                                         .loadFileAsString()
                                                         .fromLastOccurrenceOf (")", false, false),
                                                     true);

    if (display.isNotEmpty() && pid > 0 && stat[1].getIntValue() == (int)getpid())
        ::kill (pid, SIGTERM);

    if (!xvfb.waitForProcessToFinish (10000))
        xvfb.kill();
}
} // namespace programtest
