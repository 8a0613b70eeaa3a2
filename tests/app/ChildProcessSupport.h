#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace childtest
{
/** How a child process ended, or that it did not end in time. */
struct Ending
{
    bool ended = false;
    bool bySignal = false;
    int signal = 0;
    int exitCode = -1;
};

/** Waits up to timeoutMs for the child; kills it (SIGKILL) and reaps it when it is still running then. */
inline Ending waitForChild (pid_t child, int timeoutMs)
{
    Ending ending;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    for (;;)
    {
        const auto result = waitpid (child, &status, WNOHANG);

        if (result == child)
            break;

        if (result < 0 || std::chrono::steady_clock::now() >= deadline)
        {
            kill (child, SIGKILL);
            waitpid (child, &status, 0);
            return ending;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    ending.ended = true;
    ending.bySignal = WIFSIGNALED (status);
    ending.signal = ending.bySignal ? WTERMSIG (status) : 0;
    ending.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    return ending;
}

/** For a forked child that must fail to write into a folder: as root, whom a folder's mode stops not, it becomes a
    user who owns nothing here; otherwise the folder is made read-only (the parent makes it writable again). False
    when the switch failed. */
inline bool loseWriteAccessTo (const juce::File& folder)
{
    if (::geteuid() == 0)
    {
        ::setgroups (0, nullptr);
        return ::setgid (65534) == 0 && ::setuid (65534) == 0;
    }

    return ::chmod (folder.getFullPathName().toRawUTF8(), 0555) == 0;
}

/** Forks a child that runs body and then _exits with 0. The child writes no core file. */
inline pid_t forkChild (const std::function<void()>& body)
{
    const pid_t child = fork();

    if (child == 0)
    {
        const rlimit noCore{0, 0};
        setrlimit (RLIMIT_CORE, &noCore);
        body();
        _exit (0);
    }
    return child;
}

/** Starts a program with extra environment variables ("NAME=value") and arguments; no core file. With an output
    file, its standard output and error are appended to that file. -1 when it could not start. */
inline pid_t startProgram (const std::string& path, const std::vector<std::string>& extraEnvironment,
                           const std::string& outputFile = {}, const std::vector<std::string>& arguments = {})
{
    const pid_t child = fork();

    if (child == 0)
    {
        const rlimit noCore{0, 0};
        setrlimit (RLIMIT_CORE, &noCore);

        for (const auto& entry : extraEnvironment)
        {
            const auto equals = entry.find ('=');
            setenv (entry.substr (0, equals).c_str(), entry.substr (equals + 1).c_str(), 1);
        }

        if (!outputFile.empty())
        {
            if (const int fd = open (outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600); fd >= 0)
            {
                dup2 (fd, 1);
                dup2 (fd, 2);
            }
        }

        std::vector<char*> argv{const_cast<char*> (path.c_str())};

        for (const auto& argument : arguments)
            argv.push_back (const_cast<char*> (argument.c_str()));

        argv.push_back (nullptr);
        execv (path.c_str(), argv.data());
        _exit (127);
    }
    return child;
}

/** The part of a file after its first `from` bytes, as UTF-8 (empty when missing). */
inline juce::String fileTextFrom (const juce::File& file, juce::int64 from)
{
    juce::MemoryBlock bytes;

    if (!file.loadFileAsData (bytes) || static_cast<juce::int64> (bytes.getSize()) <= from)
        return {};

    return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()) + from,
                                   static_cast<int> (static_cast<juce::int64> (bytes.getSize()) - from));
}

/** How a program run to its end ended, and what it printed on its standard output and error. */
struct Run
{
    Ending ending;
    juce::String output;
};

/** Runs a program to its end, its output gathered in outputFile (replaced). One still running after timeoutMs is
    killed and its run reported as not ended, so a program that hangs fails its test rather than holding it. */
inline Run runToEnd (const std::string& path, const std::vector<std::string>& arguments, const juce::File& outputFile,
                     int timeoutMs = 60000)
{
    outputFile.deleteFile();
    Run run;

    if (const auto child = startProgram (path, {}, outputFile.getFullPathName().toStdString(), arguments); child > 0)
        run.ending = waitForChild (child, timeoutMs);

    run.output = outputFile.loadFileAsString();
    return run;
}

/** Whether every line feed of the text follows a carriage return. */
inline bool hasOnlyCrLfLineEnds (const juce::String& text)
{
    juce::juce_wchar previous = 0;

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c == '\n' && previous != '\r')
            return false;

        previous = c;
    }
    return true;
}

/** Polls the condition every 25 ms until it holds or the time is up; whether it held. */
inline bool waitFor (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (std::chrono::steady_clock::now() < deadline)
    {
        if (condition())
            return true;

        std::this_thread::sleep_for (std::chrono::milliseconds (25));
    }
    return condition();
}

inline bool haveDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && display[0] != 0;
}
} // namespace childtest
