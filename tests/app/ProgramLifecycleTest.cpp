#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ChildProcessSupport.h"
#include "ProgramTestSupport.h"
#include "engine/devices/DeviceTestSupport.h"

#include "../platform/X11TestDisplay.h"

#include <chrono>
#include <csignal>
#include <optional>

// The real program on an X server of its own, without a window manager, from its start to its end.
namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

using engine::test::runTool;

/** Xvfb on a number it picks itself, and a connection that makes the window manager's atoms before the program
    starts: without them the framework never offers WM_DELETE_WINDOW, so a close message would not reach it. */
struct OwnDisplay
{
    OwnDisplay()
    {
        name = programtest::startXvfb (xvfb);

        if (name.isEmpty())
            return;

        x = XOpenDisplay (name.toRawUTF8());

        if (x == nullptr)
            return;

        for (const auto* atom : {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "WM_STATE",
                                 "WM_CHANGE_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"})
            XInternAtom (x, atom, False);

        XSync (x, False);
    }

    ~OwnDisplay()
    {
        if (x != nullptr)
            XCloseDisplay (x);

        programtest::stopXvfb (xvfb, name);
    }

    /** The main window's id, or 0. */
    ::Window mainWindow() const
    {
        // Standard output only: a warning about a window that went while it searched comes first otherwise.
        const auto found = programtest::run ({"/usr/bin/env", "DISPLAY=" + name, "xdotool", "search", "--onlyvisible",
                                              "--name", "  -  Zellbox [0-9.]+$"});
        return (::Window)juce::StringArray::fromLines (found.trim())[0].getLargeIntValue();
    }

    /** What a window manager sends when the window's close button is pressed. */
    void sendClose (::Window window) const
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom (x, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long)XInternAtom (x, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (x, window, False, NoEventMask, &event);
        XSync (x, False);
    }

    juce::File screenshot (const juce::String& fileName) const
    {
        const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (fileName);
        runTool ({"import", "-display", name, "-window", "root", file.getFullPathName()});
        std::printf ("Screenshot: %s\n", file.getFullPathName().toRawUTF8());
        return file;
    }

    bool isReady() const { return x != nullptr; }

    juce::ChildProcess xvfb;
    juce::String name;
    Display* x = nullptr;
};

/** One start of the program with a home of its own and the start-up log on. */
struct Program
{
    Program (const OwnDisplay& display, const std::vector<std::string>& extraEnvironment = {},
             const std::vector<std::string>& arguments = {})
        : home (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                    .getNonexistentChildFile ("zellbox-lifecycle", {}, false))
    {
        home.createDirectory();
        std::vector<std::string> environment{
            "DISPLAY=" + display.name.toStdString(), "HOME=" + home.getFullPathName().toStdString(),
            "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName().toStdString(),
            "ZELLBOX_STARTUP_LOG=1"};
        environment.insert (environment.end(), extraEnvironment.begin(), extraEnvironment.end());
        pid =
            childtest::startProgram (ZELLBOX_APP_PATH, environment, output.getFullPathName().toStdString(), arguments);
    }

    ~Program()
    {
        if (pid > 0 && !ended)
            childtest::waitForChild (pid, 0);

        home.deleteRecursively();
    }

    juce::File dataFile (const char* name) const { return home.getChildFile (".config/Zellbox").getChildFile (name); }

    /** The steps of StartupLog.txt, in order. */
    juce::StringArray steps() const
    {
        juce::StringArray result;

        for (const auto& line : juce::StringArray::fromLines (dataFile ("StartupLog.txt").loadFileAsString()))
            if (line.contains (" ms  "))
                result.add (line.fromFirstOccurrenceOf (" ms  ", false, false));

        return result;
    }

    bool hasStep (const juce::String& step) const { return steps().contains (step); }

    /** Waits for the end; the exit code, or -1 when it did not end in time or died of a signal. */
    int waitForEnd (int timeoutMs)
    {
        const auto ending = childtest::waitForChild (pid, timeoutMs);
        ended = true;
        return ending.ended && !ending.bySignal ? ending.exitCode : -1;
    }

    juce::File home;
    juce::File output = home.getSiblingFile (home.getFileName() + ".out");
    pid_t pid = -1;
    bool ended = false;
};

/** Whether `wanted` appears in `steps` in its order, other steps between allowed. */
::testing::AssertionResult inOrder (const juce::StringArray& steps, const juce::StringArray& wanted)
{
    int next = 0;

    for (const auto& step : steps)
        if (next < wanted.size() && step == wanted[next])
            ++next;

    if (next == wanted.size())
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "missing or out of order: \"" << wanted[next] << "\" in\n"
                                         << steps.joinIntoString ("\n");
}

const juce::StringArray startSteps{"engine start",        "engine made",        "built-in plugins + AirWindows",
                                   "temp folders purged", "plugin list loaded", "audio + MIDI devices opened",
                                   "device checks done",  "inputs enabled",     "sound font loaded",
                                   "main window made"};
const juce::StringArray shutdownSteps{"shutdown",       "output guards deleted", "transport stopped",
                                      "devices closed", "main window deleted",   "engine deleted"};

::Window waitForMainWindow (const OwnDisplay& display)
{
    ::Window window = 0;
    childtest::waitFor ([&] { return (window = display.mainWindow()) != 0; }, 30000);
    return window;
}
} // namespace

TEST (ProgramLifecycle, StartsInOrderWithTheSplashFirstAndEndsCleanlyWhenItsWindowCloses)
{
    if (!childtest::haveDisplay())
        GTEST_SKIP() << "needs Xvfb";

    OwnDisplay display;
    ASSERT_TRUE (display.isReady());
    const bool jack = engine::test::jackServerAnswers();
    std::optional<engine::test::ScopedJackTestLock> jackLock;

    if (jack)
        jackLock.emplace();

    // However the test ends, the program's client is gone from the server before the next JACK test starts.
    struct ClientGone
    {
        bool jack;
        ~ClientGone()
        {
            EXPECT_TRUE (!jack || engine::test::waitForJackClientToGo ("Zellbox")) << runTool ({"jack_lsp"});
        }
    } clientGone{jack};

    Program program (display);
    ASSERT_GT (program.pid, 0);

    // Held still once the engine starts, the splash is what the screen shows.
    ASSERT_TRUE (childtest::waitFor ([&] { return program.hasStep ("engine start"); }, 30000));
    kill (program.pid, SIGSTOP);
    const bool windowAlready = program.hasStep ("main window made");
    const auto splashShot = display.screenshot ("zellbox-lifecycle-splash.png");
    kill (program.pid, SIGCONT);

    if (!windowAlready)
    {
        const auto image = juce::ImageFileFormat::loadFrom (splashShot);
        ASSERT_TRUE (image.isValid());
        int green = 0;

        for (int y = 380; y < 620; y += 4)
            for (int x = 580; x < 1020; x += 4)
                if (const auto c = image.getPixelAt (x, y); c.getGreen() > 100 && c.getRed() < 60)
                    ++green;

        EXPECT_GT (green, 110 * 60 / 2) << "no splash in the middle of the screen";
    }

    const auto window = waitForMainWindow (display);
    ASSERT_NE (window, 0u) << "no main window on " << display.name << "; the steps:\n"
                           << program.steps().joinIntoString ("\n") << "\nthe program's output:\n"
                           << program.output.loadFileAsString();
    display.screenshot ("zellbox-lifecycle-main-window.png");
    EXPECT_TRUE (inOrder (program.steps(), startSteps));

    if (jack)
        EXPECT_TRUE (runTool ({"jack_lsp"}).contains ("Zellbox:")) << runTool ({"jack_lsp"});

    const auto closed = Clock::now();
    display.sendClose (window);
    EXPECT_EQ (program.waitForEnd (2000), 0);
    EXPECT_LT (millisecondsSince (closed), 2000.0);

    const auto steps = program.steps();
    EXPECT_TRUE (inOrder (steps, startSteps));
    EXPECT_TRUE (inOrder (juce::StringArray (steps.begin() + steps.indexOf ("main window made"),
                                             steps.size() - steps.indexOf ("main window made")),
                          shutdownSteps));
}

// A desktop's logout, Ctrl+C or a closed terminal closes the program as its window does; a second signal on the way
// out changes nothing.
TEST (ProgramLifecycle, QuitSignalsEndItAsClosingItsWindowDoes)
{
    if (!childtest::haveDisplay())
        GTEST_SKIP() << "needs Xvfb";

    OwnDisplay display;
    ASSERT_TRUE (display.isReady());

    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
    {
        SCOPED_TRACE (strsignal (signal));
        Program program (display);
        ASSERT_NE (waitForMainWindow (display), 0u);

        const auto sent = Clock::now();
        kill (program.pid, signal);
        kill (program.pid, signal);
        EXPECT_EQ (program.waitForEnd (3000), 0);
        EXPECT_LT (millisecondsSince (sent), 3000.0);
        EXPECT_TRUE (inOrder (program.steps(), shutdownSteps));

        const auto script = "import sys, xml.etree.ElementTree as t\n"
                            "names = [v.get('name') for v in t.parse(sys.argv[1]).getroot().iter('VALUE')]\n"
                            "print('win_main' in names)\n";
        const auto stored =
            runTool ({juce::SystemStats::getEnvironmentVariable ("ZELLBOX_TEST_PYTHON", "/usr/bin/python3"), "-c",
                      script, program.dataFile ("Zellbox.settings").getFullPathName()});
        EXPECT_EQ (stored.trim(), "True");
    }
}

// JACK pointed at a server that is not there: ALSA or nothing opens, never the Null device, and the window shows;
// files on the command line open once it is made, right behind the steps its construction posted.
TEST (ProgramLifecycle, WithoutItsJackServerItOpensAlsaOrNothingAndOpensCommandLineFilesOnceTheWindowIsMade)
{
    if (!childtest::haveDisplay())
        GTEST_SKIP() << "needs Xvfb";

    OwnDisplay display;
    ASSERT_TRUE (display.isReady());
    juce::TemporaryFile song (".zellbox");
    ASSERT_TRUE (song.getFile().replaceWithText ("not a song"));

    Program program (display, {"JACK_DEFAULT_SERVER=zellbox-no-such-server"},
                     {song.getFile().getFullPathName().toStdString()});
    const auto opened = [&] { return program.output.loadFileAsString().contains ("Opening from outside: "); };

    // A look that did not find the step began before the program logged it, so the time since the last such look
    // is never shorter than the time since the window, however late a loaded machine lets this thread look again.
    const auto started = Clock::now();
    auto beforeWindow = started;

    for (auto look = started; !program.hasStep ("main window made") && millisecondsSince (started) < 30000;
         look = Clock::now())
    {
        beforeWindow = look;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    ASSERT_TRUE (program.hasStep ("main window made"));

    while (!opened() && millisecondsSince (beforeWindow) < 10000)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    ASSERT_TRUE (opened());
    EXPECT_TRUE (inOrder (program.steps(), {"main window made"}));

    ASSERT_NE (waitForMainWindow (display), 0u);
    display.screenshot ("zellbox-lifecycle-command-line-file.png");
    const auto state = juce::StringArray::fromLines (program.dataFile ("AudioDeviceLog.txt").loadFileAsString())[0];
    EXPECT_TRUE (state.contains ("] ALSA | output ")) << state;
    EXPECT_FALSE (state.contains ("Null")) << state;
    kill (program.pid, SIGTERM);
    EXPECT_EQ (program.waitForEnd (3000), 0);
}
