#pragma once

#include "ProgramWindowSupport.h"

#include "../app/ChildProcessSupport.h"
#include "../engine/devices/DeviceTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <vector>

// Starts of the real program on a display with a window manager, each with a home of its own, and the boxes it
// asks, for tests that end and start the program again.
namespace programtest
{
/** A picture of the window in the test process's home (ZELLBOX_KEEP_TEST_HOME keeps it for a look), taken once it
    has painted (looked at again for up to ten seconds, as a loaded machine paints late); whether it shows text
    rather than a blank. */
inline bool shootsText (const DisplayWithWindowManager& screen, const juce::String& window, const juce::String& name)
{
    const auto shot = juce::File ("~/" + name + ".png");

    for (int look = 0; look < 20; ++look)
    {
        juce::Thread::sleep (500);
        screen.x ({"import", "-window", window, shot.getFullPathName()});

        if (run ({"identify", "-format", "%k", shot.getFullPathName()}).getIntValue() > 20)
            return true;
    }

    return false;
}

/** The names of the visible windows of the display, for failure messages. */
inline juce::String windowNames (const DisplayWithWindowManager& screen)
{
    juce::StringArray names;

    for (const auto& id :
         juce::StringArray::fromLines (screen.x ({"xdotool", "search", "--onlyvisible", "--name", "."}).trim()))
        names.add ("\"" + screen.x ({"xdotool", "getwindowname", id}).trim() + "\"");

    names.removeString ("\"\"");
    return "windows: " + names.joinIntoString (", ");
}

/** One start of the real program with a home of its own (settings, data folder and all), its output in a log file
    there; killed however the test ends. A file size limit in bytes, when given, is set on it through prlimit. */
struct ProgramStart
{
    ProgramStart (const DisplayWithWindowManager& screen, const juce::File& home, const juce::String& logName,
                  const juce::File& project, const juce::String& steps, juce::int64 fileSizeLimit = 0)
        : log (home.getChildFile (logName))
    {
        home.getChildFile (".config").createDirectory();
        std::vector<std::string> environment{
            "DISPLAY=" + screen.display.toStdString(), "HOME=" + home.getFullPathName().toStdString(),
            "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName().toStdString()};

        if (steps.isNotEmpty())
            environment.push_back ("ZELLBOX_TEST_STEPS=" + steps.toStdString());

        std::vector<std::string> arguments;

        if (project != juce::File())
            arguments.push_back (project.getFullPathName().toStdString());

        if (fileSizeLimit <= 0)
        {
            pid =
                childtest::startProgram (ZELLBOX_APP_PATH, environment, log.getFullPathName().toStdString(), arguments);
            return;
        }

        const auto limit = std::to_string (fileSizeLimit);
        arguments.insert (arguments.begin(), {"--fsize=" + limit + ":" + limit, "--", ZELLBOX_APP_PATH});
        pid = childtest::startProgram ("/usr/bin/prlimit", environment, log.getFullPathName().toStdString(), arguments);
    }

    ~ProgramStart()
    {
        if (pid > 0)
            childtest::waitForChild (pid, 0); // kills it
    }

    /** Whether it has not ended yet; an ended one is left to waitForExit to reap. */
    bool isRunning() const
    {
        siginfo_t info{};
        return pid > 0 && waitid (P_PID, (id_t)pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    }

    /** Waits for the end; the exit code, or -1 when it was ended by a signal or did not end in time (then killed). */
    int waitForExit (int timeoutMs)
    {
        const auto ending = childtest::waitForChild (pid, timeoutMs);
        pid = -1;
        return ending.ended && !ending.bySignal ? ending.exitCode : -1;
    }

    juce::String logText() const { return log.loadFileAsString(); }

    juce::File log;
    pid_t pid = -1;
};

/** Waits for the box of that title, then gives it the key until it is gone. A close by Alt+F4 leaves the framework
    thinking Alt is still held (the window manager takes the F4), so a lone Alt goes first. */
inline ::testing::AssertionResult answerBox (const DisplayWithWindowManager& screen, const juce::String& title,
                                             const juce::String& key, const juce::String& programLog)
{
    const auto pattern = "^" + title + "$";

    if (waitForWindow (screen, pattern, 30000).isEmpty())
        return ::testing::AssertionFailure() << "no \"" << title << "\" box; " << windowNames (screen) << "\n"
                                             << programLog;

    const auto gone = waitFor (
        [&]
        {
            const auto box = screen.mainWindow (pattern);

            if (box.isEmpty())
                return true;

            screen.x ({"xdotool", "windowfocus", "--sync", box});
            screen.x ({"xdotool", "key", "--window", box, "Alt_L"});
            screen.x ({"xdotool", "key", "--window", box, key});
            return false;
        },
        20000);

    if (!gone)
        return ::testing::AssertionFailure() << "the \"" << title << "\" box took no " << key;

    return ::testing::AssertionSuccess();
}
/** Ends the program with a quit signal, answering No should it ask about unsaved work; its exit code, -1 when it
    was ended by a signal or did not end in time. */
inline int quitAnsweringNo (const DisplayWithWindowManager& screen, ProgramStart& program)
{
    ::kill (program.pid, SIGTERM);
    waitFor (
        [&]
        {
            if (!program.isRunning())
                return true;

            if (const auto box = screen.mainWindow ("^Unsaved changes$"); box.isNotEmpty())
            {
                screen.x ({"xdotool", "windowfocus", "--sync", box});
                screen.x ({"xdotool", "key", "--window", box, "n"});
            }

            return false;
        },
        30000);
    return program.waitForExit (5000);
}

/** numpy: the peak of the left channel of a 16-bit WAV (as jack_rec writes) between 0.2 s and 0.9 s, and its
    strongest frequency, as "PEAK HZ". */
inline constexpr const char* peakAndPitchScript = R"(
import sys, wave
import numpy as np
w = wave.open(sys.argv[1], 'rb')
assert w.getsampwidth() == 2
rate, channels = w.getframerate(), w.getnchannels()
a = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').reshape(-1, channels)[:, 0] / 32768.0
seg = a[int(0.2 * rate):int(0.9 * rate)]
spectrum = np.abs(np.fft.rfft(seg * np.hanning(len(seg))))
print(np.max(np.abs(seg)), np.argmax(spectrum) * rate / len(seg))
)";
/** A program test on a display of its own that plays through the tests' JACK server: skipped without one, holding
    the server's lock, and waiting at the end until the program's client has left it, so the next JACK test starts
    on an empty server. */
struct JackProgramTest : public ::testing::Test
{
    void SetUp() override
    {
        if (!engine::test::jackServerAnswers())
            GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

        jackLock = std::make_unique<engine::test::ScopedJackTestLock>();
        screen = std::make_unique<DisplayWithWindowManager>();

        if (screen->display.isEmpty())
            GTEST_SKIP() << "needs Xvfb";

        ASSERT_TRUE (screen->ready) << "no window manager on the test's X server";
    }

    void TearDown() override
    {
        program.reset();

        if (jackLock != nullptr)
            EXPECT_TRUE (engine::test::waitForJackClientToGo ("Zellbox")) << engine::test::runTool ({"jack_lsp"});
    }

    std::unique_ptr<engine::test::ScopedJackTestLock> jackLock;
    std::unique_ptr<DisplayWithWindowManager> screen;
    std::unique_ptr<ProgramStart> program;
};
} // namespace programtest
