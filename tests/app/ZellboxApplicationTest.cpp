#include <gtest/gtest.h>

#include "app/ChildProcessSupport.h"
#include "app/ZellboxApplication.h"
#include "platform/InstanceChannel.h"

#include <csignal>

namespace
{
juce::File appFile() { return juce::File (ZELLBOX_APP_PATH); }

/** A real start of the program with its standard error in a file. */
struct RunningProgram
{
    juce::ChildProcess process;
    juce::File errorLog;

    RunningProgram (const juce::StringArray& arguments, const juce::File& logFile, const juce::File& program = appFile())
        : errorLog (logFile)
    {
        juce::StringArray command { "/bin/sh", "-c", "log=\"$1\"; shift; exec \"$@\" 2>\"$log\"", "sh",
                                    errorLog.getFullPathName(), program.getFullPathName() };
        command.addArray (arguments);
        EXPECT_TRUE (process.start (command, 0));
    }

    ~RunningProgram()
    {
        if (process.isRunning())
            process.kill();
        process.waitForProcessToFinish (5000);
    }

    juce::StringArray openedPaths() const
    {
        juce::StringArray paths;
        for (const auto& line : juce::StringArray::fromLines (errorLog.loadFileAsString()))
            if (line.startsWith ("Opening from outside: "))
                paths.add (line.fromFirstOccurrenceOf ("Opening from outside: ", false, false));
        return paths;
    }
};

using childtest::waitFor;
} // namespace

TEST (CommandLineFiles, OnlyExistingAbsoluteFilesOnceEach)
{
    juce::TemporaryFile song (".zellbox");
    ASSERT_TRUE (song.getFile().replaceWithText ("x"));
    const auto songPath = song.getFile().getFullPathName();
    const auto folder = song.getFile().getParentDirectory().getFullPathName();

    const juce::StringArray arguments { "--scan-plugin",
                                        "\"" + songPath + "\"",
                                        "  " + songPath + "  ",
                                        "'" + songPath + "'",
                                        song.getFile().getFileName(),
                                        folder,
                                        songPath + ".missing",
                                        "",
                                        "--" + songPath };

    EXPECT_EQ (ZellboxApplication::filesFromCommandLine (arguments), juce::StringArray (songPath));
}

TEST (HandOverMessage, AcceptedOnlyFromTheSameExecutable)
{
    const juce::String own = "/opt/Zellbox/Zellbox";

    struct Case
    {
        const char* message;
        std::optional<juce::StringArray> expected;
    };
    const Case cases[] = {
        { "ZellboxOpenFiles\n/opt/Zellbox/Zellbox\n/a.zellbox", juce::StringArray { "/a.zellbox" } },
        { "ZellboxOpenFiles\r\n/opt/Zellbox/Zellbox\r\n/a.wav\r\n\r\n  \r\n/b.mid", juce::StringArray { "/a.wav", "/b.mid" } },
        { "ZellboxOpenFiles\n/opt/Zellbox/Zellbox", std::nullopt },
        { "ZellboxOpenFiles\n/opt/zellbox/zellbox\n/a.zellbox", std::nullopt },
        { "ZellboxOpenFiles\n/other/Zellbox\n/a.zellbox", std::nullopt },
        { "OpenFiles\n/opt/Zellbox/Zellbox\n/a.zellbox", std::nullopt },
        { "", std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        EXPECT_EQ (ZellboxApplication::pathsFromHandOver (c.message, own), c.expected);
    }

    const auto made = ZellboxApplication::makeHandOver (own, { "/a b.zellbox", "/c.wav" });
    EXPECT_EQ (made, "ZellboxOpenFiles\n/opt/Zellbox/Zellbox\n/a b.zellbox\n/c.wav");
    EXPECT_EQ (ZellboxApplication::pathsFromHandOver (made, own), juce::StringArray ({ "/a b.zellbox", "/c.wav" }));
}

TEST (HandOverBetweenProcesses, SecondStartDeliversExactlyTheAllowedPaths)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display";

    juce::TemporaryFile firstLog (".log"), secondLog (".log"), song (".zellbox"), take (".wav");
    ASSERT_TRUE (song.getFile().replaceWithText ("x"));
    ASSERT_TRUE (take.getFile().replaceWithText ("y"));

    RunningProgram first ({}, firstLog.getFile());
    const auto socket = zell::platform::InstanceChannel::socketFileFor (appFile());
    ASSERT_TRUE (waitFor ([&] { return socket.exists(); }, 30000)) << firstLog.getFile().loadFileAsString();

    {
        RunningProgram second ({ song.getFile().getFullPathName(), "relative.zellbox",
                                 song.getFile().getParentDirectory().getFullPathName(),
                                 "/no/such/file.zellbox", take.getFile().getFullPathName(),
                                 song.getFile().getFullPathName(), "--verbose" },
                               secondLog.getFile());
        ASSERT_TRUE (second.process.waitForProcessToFinish (20000));
        EXPECT_EQ (second.process.getExitCode(), 0u);
    }

    const juce::StringArray expected { song.getFile().getFullPathName(), take.getFile().getFullPathName() };
    EXPECT_TRUE (waitFor ([&] { return first.openedPaths().size() >= 2; }, 10000));

    // A hand-over naming another executable, or malformed, opens nothing.
    auto forged = zell::platform::InstanceChannel::connectToRunningInstance (appFile());
    ASSERT_NE (forged, nullptr);
    forged->sendAndClose ("ZellboxOpenFiles\n/usr/bin/other\n" + song.getFile().getFullPathName());
    zell::platform::InstanceChannel::connectToRunningInstance (appFile())->sendAndClose ("ZellboxOpenFiles\n" + appFile().getFullPathName());

    // A second start without paths raises the running instance and quits.
    {
        RunningProgram plain ({}, secondLog.getFile());
        ASSERT_TRUE (plain.process.waitForProcessToFinish (20000));
    }

    // A start through a link to the same program is the same program.
    juce::TemporaryFile link;
    ASSERT_TRUE (appFile().createSymbolicLink (link.getFile(), true));
    {
        RunningProgram linked ({ take.getFile().getFullPathName() }, secondLog.getFile(), link.getFile());
        ASSERT_TRUE (linked.process.waitForProcessToFinish (20000));
    }

    juce::StringArray expectedWithLink (expected);
    expectedWithLink.add (take.getFile().getFullPathName());
    EXPECT_TRUE (waitFor ([&] { return first.openedPaths().size() >= 3; }, 10000));
    juce::Thread::sleep (300);
    EXPECT_EQ (first.openedPaths(), expectedWithLink);
    EXPECT_TRUE (first.process.isRunning());
}

TEST (UserGuideMode, ExitCodeTellsWhetherTheGuideWasWritten)
{
    juce::TemporaryFile folder;
    juce::TemporaryFile blocker;
    ASSERT_TRUE (blocker.getFile().replaceWithText ("a file, not a folder"));

    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
    };
    const Case cases[] = {
        { { "--write-user-guide", folder.getFile().getFullPathName() }, 0 },
        { { "--write-user-guide", "'" + folder.getFile().getFullPathName() + "/quoted'" }, 0 },
        { { "--write-user-guide" }, 1 },
        { { "--write-user-guide", blocker.getFile().getChildFile ("guide").getFullPathName() }, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        juce::ChildProcess process;
        juce::StringArray command { appFile().getFullPathName() };
        command.addArray (c.arguments);
        ASSERT_TRUE (process.start (command));
        ASSERT_TRUE (process.waitForProcessToFinish (30000));
        EXPECT_EQ ((int) process.getExitCode(), c.exitCode);
    }

    EXPECT_TRUE (folder.getFile().getChildFile ("Zellbox User Guide.html").existsAsFile());
    EXPECT_TRUE (folder.getFile().getChildFile ("quoted/Zellbox User Guide.html").existsAsFile());
    EXPECT_TRUE (folder.getFile().getChildFile ("Help").isDirectory());
    folder.getFile().deleteRecursively();
}
