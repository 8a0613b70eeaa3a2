/*
 * Tests the application at two levels: the command-line filter and the hand-over message are
 * called directly, while starts, hand-overs, the guide option and the shut-down guard run in child
 * processes. RunningProgram starts the built program with its standard error in a log, and the
 * hand-over tests learn from its "Opening from outside: " lines which paths reached an instance.
 * Order matters there: the first start has to hold the instance channel before a second one can
 * deliver to it. StuckType and StuckDevice supply an audio device that never stops, so only the
 * guard can end that child.
 */
#include <gtest/gtest.h>

#include "app/ChildProcessSupport.h"
#include "app/EngineStartup.h"
#include "app/FakeAudioDevices.h"
#include "app/ZellboxApplication.h"
#include "engine/devices/DeviceTestSupport.h"
#include "platform/InstanceChannel.h"

#include <csignal>

namespace
{
// The same file is started as the program and used to derive the socket, so both refer to one
// instance.
juce::File appFile()
{
    return juce::File (ZELLBOX_APP_PATH);
}

/** A real start of the program with its standard error in a file. */
struct RunningProgram
{
    juce::ChildProcess process;
    juce::File errorLog;

    RunningProgram (const juce::StringArray& arguments, const juce::File& logFile,
                    const juce::File& program = appFile())
        : errorLog (logFile)
    {
        // The shell takes "sh" as $0 and the log as $1; after the shift, "$@" is the program with
        // its arguments, each still a separate word, so spaces in paths need no quoting. The exec
        // replaces the shell, so kill() and getExitCode() act on the program itself.
        juce::StringArray command{"/bin/sh",
                                  "-c",
                                  "log=\"$1\"; shift; exec \"$@\" 2>\"$log\"",
                                  "sh",
                                  errorLog.getFullPathName(),
                                  program.getFullPathName()};
        command.addArray (arguments);
        // No stream flags: nothing is piped to the test, so the program cannot block on a pipe
        // that nobody reads.
        EXPECT_TRUE (process.start (command, 0));
    }

    // Ends the program even when a failed ASSERT leaves the test early.
    ~RunningProgram()
    {
        if (process.isRunning())
            process.kill();
        process.waitForProcessToFinish (5000);
    }

    // Reads the log afresh on each call, so it can be polled; paths come in the order they were
    // logged. It works by line, so a path holding a line break would be cut at the break.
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
    // TemporaryFile only picks a name, and the filter accepts only files that exist.
    ASSERT_TRUE (song.getFile().replaceWithText ("x"));
    const auto songPath = song.getFile().getFullPathName();
    const auto folder = song.getFile().getParentDirectory().getFullPathName();

    // The double-quoted, padded and single-quoted forms all reduce to one path, which may appear
    // only once. The rest must go: an option, a bare file name, a folder, a missing file, an empty
    // argument, and an existing path turned into an option by its leading dashes.
    const juce::StringArray arguments{"--scan-plugin",
                                      "\"" + songPath + "\"",
                                      "  " + songPath + "  ",
                                      "'" + songPath + "'",
                                      song.getFile().getFileName(),
                                      folder,
                                      songPath + ".missing",
                                      "",
                                      "--" + songPath};

    EXPECT_EQ (ZellboxApplication::filesFromCommandLine (arguments), juce::StringArray (songPath));
}

TEST (HandOverMessage, AcceptedOnlyFromTheSameExecutable)
{
    const juce::String own = "/opt/Zellbox/Zellbox";

    // An empty optional means the whole message is refused, which differs from an accepted list of
    // paths.
    struct Case
    {
        juce::StringArray message;
        std::optional<juce::StringArray> expected;
    };
    // A message is a tag, the sender's executable, then the paths. The second row shows that paths
    // keep line breaks and outer spaces, unlike command-line arguments, and only the empty entry
    // is dropped. A message without paths is refused even from the right executable, and the
    // executable is compared with regard to case.
    const Case cases[] = {
        {{"ZellboxOpenFiles", own, "/a.zellbox"}, juce::StringArray{"/a.zellbox"}},
        {{"ZellboxOpenFiles", own, "/a\nb.wav", "", " /c d.mid "}, juce::StringArray{"/a\nb.wav", " /c d.mid "}},
        {{"ZellboxOpenFiles", own}, std::nullopt},
        {{"ZellboxOpenFiles", "/opt/zellbox/zellbox", "/a.zellbox"}, std::nullopt},
        {{"ZellboxOpenFiles", "/other/Zellbox", "/a.zellbox"}, std::nullopt},
        {{"OpenFiles", own, "/a.zellbox"}, std::nullopt},
        {{}, std::nullopt},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message.joinIntoString ("|"));
        EXPECT_EQ (ZellboxApplication::pathsFromHandOver (c.message, own), c.expected);
    }

    // Writing and reading have to agree: what makeHandOver builds, pathsFromHandOver must return
    // unchanged.
    const auto made = ZellboxApplication::makeHandOver (own, {"/a b.zellbox", "/c.wav"});
    EXPECT_EQ (made, (juce::StringArray{"ZellboxOpenFiles", own, "/a b.zellbox", "/c.wav"}));
    EXPECT_EQ (ZellboxApplication::pathsFromHandOver (made, own), juce::StringArray ({"/a b.zellbox", "/c.wav"}));
}

TEST (HandOverBetweenProcesses, SecondStartDeliversExactlyTheAllowedPaths)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display";

    juce::TemporaryFile firstLog (".log"), secondLog (".log"), song (".zellbox"), take (".wav");
    ASSERT_TRUE (song.getFile().replaceWithText ("x"));
    ASSERT_TRUE (take.getFile().replaceWithText ("y"));

    // Started without paths, so every path in its log must have come from another process.
    RunningProgram first ({}, firstLog.getFile());
    const auto socket = zell::platform::InstanceChannel::socketFileFor (appFile());
    // The socket file shows that the first start holds the channel; without this wait the second
    // could claim it and stay open.
    ASSERT_TRUE (waitFor ([&] { return socket.exists(); }, 30000)) << firstLog.getFile().loadFileAsString();

    {
        // Of these seven arguments only the song and the take may arrive, the repeated song once.
        // The block ends the second process before the log is judged.
        RunningProgram second ({song.getFile().getFullPathName(), "relative.zellbox",
                                song.getFile().getParentDirectory().getFullPathName(), "/no/such/file.zellbox",
                                take.getFile().getFullPathName(), song.getFile().getFullPathName(), "--verbose"},
                               secondLog.getFile());
        ASSERT_TRUE (second.process.waitForProcessToFinish (20000));
        EXPECT_EQ (second.process.getExitCode(), 0u);
    }

    const juce::StringArray expected{song.getFile().getFullPathName(), take.getFile().getFullPathName()};
    // Only waits for the two paths; the exact comparison comes after the bad messages below, so
    // that it catches anything they open.
    EXPECT_TRUE (waitFor ([&] { return first.openedPaths().size() >= 2; }, 10000));

    // A hand-over cut off mid-path, one naming another executable, or malformed, opens nothing.
    const auto whole = zell::platform::InstanceChannel::encodeMessage (
        ZellboxApplication::makeHandOver (appFile().getFullPathName(), {take.getFile().getFullPathName()}));
    // Without its last three bytes the message ends inside the take's path.
    zell::platform::InstanceChannel::connectToRunningInstance (appFile())->sendBytesAndClose (whole.getData(),
                                                                                              whole.getSize() - 3);
    auto forged = zell::platform::InstanceChannel::connectToRunningInstance (appFile());
    ASSERT_NE (forged, nullptr);
    // The song exists, so the foreign executable name is the only reason to refuse it.
    forged->sendAndClose ({"ZellboxOpenFiles", "/usr/bin/other", song.getFile().getFullPathName()});
    zell::platform::InstanceChannel::connectToRunningInstance (appFile())->sendAndClose (
        {"ZellboxOpenFiles", appFile().getFullPathName()});

    // A second start without paths raises the running instance and quits.
    {
        RunningProgram plain ({}, secondLog.getFile());
        ASSERT_TRUE (plain.process.waitForProcessToFinish (20000));
    }

    // A start through a link to the same program is the same program.
    juce::TemporaryFile link;
    ASSERT_TRUE (appFile().createSymbolicLink (link.getFile(), true));
    {
        RunningProgram linked ({take.getFile().getFullPathName()}, secondLog.getFile(), link.getFile());
        ASSERT_TRUE (linked.process.waitForProcessToFinish (20000));
    }

    // The full list is song, take, take: repeats are dropped within one start, but a later start
    // may open the same file again.
    juce::StringArray expectedWithLink (expected);
    expectedWithLink.add (take.getFile().getFullPathName());
    EXPECT_TRUE (waitFor ([&] { return first.openedPaths().size() >= 3; }, 10000));
    // Gives a wrongly accepted path time to reach the log before the exact comparison.
    juce::Thread::sleep (300);
    EXPECT_EQ (first.openedPaths(), expectedWithLink);
    EXPECT_TRUE (first.process.isRunning());
}

TEST (UserGuideMode, ExitCodeTellsWhetherTheGuideWasWritten)
{
    // Just a name at first; the program has to create the folder itself.
    juce::TemporaryFile folder;
    juce::TemporaryFile blocker;
    ASSERT_TRUE (blocker.getFile().replaceWithText ("a file, not a folder"));

    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
    };
    // The quoted row must lose its quotes, as the check for the "quoted" folder below confirms.
    // The failures are a missing folder argument and a folder that would lie beneath a regular
    // file.
    const Case cases[] = {
        {{"--write-user-guide", folder.getFile().getFullPathName()}, 0},
        {{"--write-user-guide", "'" + folder.getFile().getFullPathName() + "/quoted'"}, 0},
        {{"--write-user-guide"}, 1},
        {{"--write-user-guide", blocker.getFile().getChildFile ("guide").getFullPathName()}, 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        juce::ChildProcess process;
        juce::StringArray command{appFile().getFullPathName()};
        command.addArray (c.arguments);
        ASSERT_TRUE (process.start (command));
        ASSERT_TRUE (process.waitForProcessToFinish (30000));
        EXPECT_EQ ((int)process.getExitCode(), c.exitCode);
    }

    EXPECT_TRUE (folder.getFile().getChildFile ("Zellbox User Guide.html").existsAsFile());
    EXPECT_TRUE (folder.getFile().getChildFile ("quoted/Zellbox User Guide.html").existsAsFile());
    EXPECT_TRUE (folder.getFile().getChildFile ("Help").isDirectory());
    // TemporaryFile deletes a single file and would leave a filled folder behind.
    folder.getFile().deleteRecursively();
}

// Two starts 0.15 s apart: the first claims the channel at once, so the second always hands over, even before the
// first has its window; a path holding a line break arrives whole.
TEST (HandOverBetweenProcesses, TwoStartsCloseTogetherGiveOneWindowAndOneFileList)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display";

    // A new folder for each run, so no log of an earlier run can satisfy the checks.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("zellbox-two-starts", {}, false);
    ASSERT_TRUE (folder.createDirectory());
    const auto song = folder.getChildFile ("first song.zellbox");
    const auto take = folder.getChildFile ("take\nwith a line break.wav");
    ASSERT_TRUE (song.replaceWithText ("x"));
    ASSERT_TRUE (take.replaceWithText ("y"));
    const auto firstLog = folder.getChildFile ("first.log"), secondLog = folder.getChildFile ("second.log");

    // Here the first start has a path of its own, so its log must show both that one and the one
    // handed over.
    RunningProgram first ({song.getFullPathName()}, firstLog);
    juce::Thread::sleep (150);
    {
        RunningProgram second ({take.getFullPathName()}, secondLog);
        // A second start that opened its own window would keep running, and this wait would time
        // out.
        ASSERT_TRUE (second.process.waitForProcessToFinish (20000)) << "the second start did not hand over";
        EXPECT_EQ (second.process.getExitCode(), 0u);
    }

    // Searches the whole text, as openedPaths() would return only "take" up to the line break; the
    // closing "\n" makes sure the path is complete.
    const auto opened = [&] (const juce::File& file)
    { return firstLog.loadFileAsString().contains ("Opening from outside: " + file.getFullPathName() + "\n"); };
    EXPECT_TRUE (waitFor ([&] { return opened (song) && opened (take); }, 20000)) << firstLog.loadFileAsString();
    EXPECT_TRUE (first.process.isRunning());

    // One visible main window, seen by the window system.
    juce::String windows;
    // Gives -1 if xdotool cannot be started, which fails the checks below instead of passing for
    // no windows. Otherwise it prints one window id per line, so two lines count as 2; the text
    // stays in windows for the failure message.
    const auto countWindows = [&]
    {
        juce::ChildProcess search;
        // Its standard output only: a warning about a window that went while it searched is no window.
        if (!search.start (juce::StringArray{"xdotool", "search", "--onlyvisible", "--name", "  -  Zellbox [0-9.]+$"},
                           juce::ChildProcess::wantStdOut))
            return -1;
        windows = search.readAllProcessOutput().trim();
        return windows.isEmpty() ? 0 : juce::StringArray::fromLines (windows).size();
    };
    EXPECT_TRUE (waitFor ([&] { return countWindows() >= 1; }, 20000));
    // Leaves time for a second window to appear before the exact count.
    juce::Thread::sleep (500);
    EXPECT_EQ (countWindows(), 1) << windows;

    // Lies outside the test's folder, so it survives the deletion below. Nothing is asserted about
    // it, so a missing import tool does not fail the test.
    const auto screenshot =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-two-starts.png");
    juce::ChildProcess import;
    if (import.start (juce::StringArray{"import", "-window", "root", screenshot.getFullPathName()}))
        import.waitForProcessToFinish (20000);
    std::printf ("Screenshot of the two starts: %s\n", screenshot.getFullPathName().toRawUTF8());

    // The program's log lies in the folder, so the program ends before the folder goes.
    first.process.kill();
    first.process.waitForProcessToFinish (5000);
    folder.deleteRecursively();
}

namespace
{
/** A device whose stop never returns, as a driver that hangs in its close. */
struct StuckDevice : public fakeaudio::Device
{
    using fakeaudio::Device::Device;
    void stop() override
    {
        for (;;)
            std::this_thread::sleep_for (std::chrono::hours (1));
    }
};

// The type and output names must match the attributes of the DEVICESETUP element in the test, or
// this device is not the one opened.
struct StuckType : public fakeaudio::Type
{
    StuckType()
        : fakeaudio::Type ("Stuck", {"Stuck Output"})
    {
    }
    juce::AudioIODevice* createDevice (const juce::String& output, const juce::String&) override
    {
        return new StuckDevice (output, getTypeName(), true);
    }
};
} // namespace

// The shut-down's guard ends a process whose device close hangs, 20 s after it began, with the exit code.
TEST (ShutdownGuard, EndsAShutDownWhoseDeviceNeverClosesAfterTwentySeconds)
{
    // Taken before the fork, so the measured time includes the child's engine start.
    const auto started = std::chrono::steady_clock::now();
    // In a process of its own, the endless stop and the guard's exit cannot take the test program
    // with them.
    const auto child = childtest::forkChild (
        []
        {
            // Makes this thread JUCE's message thread before the engine is built.
            juce::MessageManager::getInstance();
            const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                    .getNonexistentChildFile ("zellbox-stuck-" + juce::String (getpid()), {}, false);
            engine::Engine engine (std::make_unique<engine::test::FolderStorage> (folder), nullptr,
                                   std::make_unique<engine::test::HeadlessBehaviour>());
            // The type has to be known and the setup stored before initialise() looks for a device
            // to open.
            engine.getDeviceManager().deviceManager.addAudioDeviceType (std::make_unique<StuckType>());
            juce::XmlElement setup ("DEVICESETUP");
            setup.setAttribute ("deviceType", "Stuck");
            setup.setAttribute ("audioOutputDeviceName", "Stuck Output");
            engine.getPropertyStorage().setXmlProperty (engine::SettingID::audiosettings, setup);
            engine.getDeviceManager().initialise (0, 2);

            // A separate code for a failed set-up, so it cannot be mistaken for the guard's 0.
            if (engine.getDeviceManager().getCurrentDeviceTypeName() != "Stuck")
                _exit (3);

            // Started before stopEngine, which blocks this thread in the device's stop and would
            // never reach a later line.
            ZellboxApplication::startShutdownGuard (0);
            zell::stopEngine (engine);
            // Reached only if the stop returned. _exit skips the exit handlers and static
            // destructors inherited from the parent.
            _exit (4);
        });

    // Twice the guard's time, so a guard that never fires shows as a child that has not ended.
    const auto ending = childtest::waitForChild (child, 40000);
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    ASSERT_TRUE (ending.ended);
    EXPECT_FALSE (ending.bySignal);
    EXPECT_EQ (ending.exitCode, 0) << "3: the stuck device did not open, 4: its close returned";
    // The lower bound rules out an early exit; the upper one leaves about two seconds for the
    // engine start, so a start of 0.5 s gives about 20.5.
    EXPECT_GE (seconds, 19.0);
    EXPECT_LE (seconds, 22.0);
}
