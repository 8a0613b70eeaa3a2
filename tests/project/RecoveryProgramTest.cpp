#include "project/ProjectManagerTestSupport.h"

#include "app/ChildProcessSupport.h"
#include "engine/model/EditFileOperations.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

using projecttest::ProjectManagerFixture;

namespace
{
/** An X server of the test's own, so the program's windows, its focus and the keys sent to it meet no other test. */
struct PrivateDisplay
{
    pid_t pid = -1;
    juce::String name; // ":N", empty when the server did not start

    PrivateDisplay()
    {
        int fds[2];

        if (pipe (fds) != 0)
            return;

        pid = fork();

        if (pid == 0)
        {
            close (fds[0]);
            const int quiet = open ("/dev/null", O_WRONLY);
            dup2 (quiet, 1);
            dup2 (quiet, 2);
            const auto fd = std::to_string (fds[1]);
            // Without key repeat: on a busy machine xdotool's release of a key can come late enough for the server
            // to repeat it, and the repeat answers the next question the program asks.
            execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-r",
                    static_cast<char*> (nullptr));
            _exit (127);
        }

        close (fds[1]);
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};

        // The server writes its display number and a line feed once it takes connections.
        for (char c = 0; poll (&wait, 1, 20000) == 1 && read (fds[0], &c, 1) == 1 && c != '\n';)
            number += c;

        close (fds[0]);

        if (!number.empty())
            name = ":" + juce::String (number);
    }

    ~PrivateDisplay()
    {
        if (pid > 0)
        {
            kill (pid, SIGTERM);
            childtest::waitForChild (pid, 10000);
        }
    }
};

/** One start of the real program with a home (and so a data folder) of its own, its output in a log file. */
struct ProgramRun
{
    pid_t pid = -1;
    juce::File log;

    ProgramRun (const juce::String& display, const juce::File& home, const juce::File& logFile,
                const juce::String& steps)
        : log (logFile)
    {
        std::vector<std::string> environment{
            "DISPLAY=" + display.toStdString(), "HOME=" + home.getFullPathName().toStdString(),
            "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName().toStdString(),
            "XDG_RUNTIME_DIR=" + home.getChildFile ("run").getFullPathName().toStdString()};

        if (steps.isNotEmpty())
            environment.push_back ("ZELLBOX_TEST_STEPS=" + steps.toStdString());

        pid = childtest::startProgram (ZELLBOX_APP_PATH, environment, log.getFullPathName().toStdString());
    }

    ~ProgramRun()
    {
        if (pid > 0)
            endWith (SIGKILL, 10000);
    }

    /** Sends the signal and waits for the end; the exit code, or -1 when it ended otherwise or not in time. */
    int endWith (int signal, int timeoutMs)
    {
        kill (pid, signal);
        const auto ending = childtest::waitForChild (pid, timeoutMs);
        pid = -1;
        return ending.ended && !ending.bySignal ? ending.exitCode : -1;
    }

    bool logHas (const juce::String& text) const { return log.loadFileAsString().contains (text); }
};

using childtest::waitFor;

/** Runs a command for at most 20 s, on the display when one is given; its standard output, with exitCode set. */
juce::String run (const juce::StringArray& arguments, int* exitCode = nullptr, const juce::String& display = {})
{
    juce::StringArray command{"env", "DISPLAY=" + display, "timeout", "20"};

    if (display.isEmpty())
        command.removeRange (0, 2);

    command.addArray (arguments);
    juce::ChildProcess process;

    if (!process.start (command, juce::ChildProcess::wantStdOut))
        return {};

    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (20000);

    if (exitCode != nullptr)
        *exitCode = (int)process.getExitCode();

    return output;
}

/** What python3's xml.etree finds in a recovery file: "track\t<name>" for each track and "source\t<value>\t<1 when
    it names an existing file>" for each source; empty when the file is missing or does not parse. */
juce::String readWithPython (const juce::File& file)
{
    const auto script = "import os, sys, xml.etree.ElementTree as ET\n"
                        "root = ET.parse(sys.argv[1]).getroot()\n"
                        "assert root.tag == 'EDIT'\n"
                        "for e in root.iter():\n"
                        "    if e.tag == 'TRACK': print('track\\t' + e.get('name', ''))\n"
                        "    if 'source' in e.attrib:\n"
                        "        s = e.get('source'); print('source\\t%s\\t%d' % (s, os.path.isfile(s)))\n";
    int exitCode = -1;
    const auto output = run ({ZELLBOX_TEST_PYTHON, "-c", script, file.getFullPathName()}, &exitCode);
    return exitCode == 0 ? output : juce::String();
}

ino_t inodeOf (const juce::File& file)
{
    struct stat info
    {
    };
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_ino : 0;
}

/** The first window of the display whose title holds the name, or an empty text. */
juce::String findWindow (const juce::String& display, const juce::String& name)
{
    for (const auto& line :
         juce::StringArray::fromLines (run ({"xdotool", "search", "--name", name}, nullptr, display)))
        if (line.isNotEmpty() && line.containsOnly ("0123456789"))
            return line;

    return {};
}

/** The first window of the display whose title holds the name, waited for; empty when none came in time. */
juce::String waitForWindow (const juce::String& display, const juce::String& name, int timeoutMs)
{
    juce::String window;
    waitFor (
        [&]
        {
            window = findWindow (display, name);
            return window.isNotEmpty();
        },
        timeoutMs);
    return window;
}
} // namespace

TEST_F (ProjectManagerFixture, AfterAKillTheNextStartOffersTheWorkBackWithItsRecording)
{
    const PrivateDisplay display;

    if (display.name.isEmpty())
        GTEST_SKIP() << "needs Xvfb";

    // A song whose one clip plays "take.wav" from its Recordings folder.
    const auto take = root.getChildFile ("Songs/Night Drive/Recordings/take.wav");
    makeWav (take, 440);
    addWaveClip ("take.wav");
    const auto song = root.getChildFile ("Songs/Night Drive/Night Drive.zellbox");
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit(), song).wasOk());

    const auto home = root.getChildFile ("home");
    home.getChildFile (".config").createDirectory();
    home.getChildFile ("run").createDirectory();
    ::chmod (home.getChildFile ("run").getFullPathName().toRawUTF8(), 0700); // a runtime folder must be private
    const auto recovery = home.getChildFile (".config/Zellbox/recovery.zellbox");
    const juce::String renamed = "Renamed before the crash";

    {
        ProgramRun first (display.name, home, root.getChildFile ("first.log"),
                          "open " + song.getFullPathName() + "\nwait 300\nrename-track 1 " + renamed);
        ASSERT_TRUE (waitFor ([&] { return first.logHas ("Test step done: rename-track"); }, 60000))
            << first.log.loadFileAsString();
        const auto changed = juce::Time::getMillisecondCounter();

        // The autosave holds the change within one interval; then the program dies without a word.
        // Every write is a new file renamed into place, so python3 reads each autosave once.
        ino_t seen = 0;
        ASSERT_TRUE (waitFor (
            [&]
            {
                const auto inode = inodeOf (recovery);

                if (inode == seen)
                    return false;

                seen = inode;
                return readWithPython (recovery).contains ("track\t" + renamed + "\n");
            },
            25000));
        EXPECT_LE (juce::Time::getMillisecondCounter() - changed, (juce::uint32) (20000 + 1500));
        EXPECT_EQ (first.endWith (SIGKILL, 10000), -1);
    }

    ASSERT_TRUE (recovery.existsAsFile());
    const auto crashedInode = inodeOf (recovery);

    ProgramRun second (display.name, home, root.getChildFile ("second.log"), {});
    const auto question = waitForWindow (display.name, "Recover unsaved work", 60000);
    ASSERT_TRUE (question.isNotEmpty()) << second.log.loadFileAsString();

    // Beside the test's home rather than in its folder, so ZELLBOX_KEEP_TEST_HOME keeps it for a look.
    const auto shot = juce::File ("~/recovery-question.png");
    juce::Thread::sleep (500); // let it paint
    run ({"import", "-silent", "-window", question, shot.getFullPathName()}, nullptr, display.name);
    EXPECT_GT (run ({"identify", "-format", "%k", shot.getFullPathName()}).getIntValue(), 20); // text, not a blank

    run ({"xdotool", "windowfocus", "--sync", question}, nullptr, display.name);
    run ({"xdotool", "key", "--window", question, "Return"}, nullptr, display.name);
    EXPECT_TRUE (waitFor ([&] { return findWindow (display.name, "Recover unsaved work").isEmpty(); }, 10000));

    // The recovered project is the one the next autosave writes: the rename, and the take by its full path.
    ASSERT_TRUE (waitFor ([&] { return inodeOf (recovery) != crashedInode && inodeOf (recovery) != 0; }, 30000));
    const auto recovered = readWithPython (recovery);
    EXPECT_TRUE (recovered.contains ("track\t" + renamed + "\n")) << recovered;
    EXPECT_TRUE (recovered.contains ("source\t" + take.getFullPathName() + "\t1\n")) << recovered;

    // Ctrl+C closes as the window does: the recovered work is unsaved, so it is asked about first. Not saving it ("n"
    // answers No) ends cleanly, and a clean end leaves nothing to recover.
    kill (second.pid, SIGINT);
    ASSERT_TRUE (waitForWindow (display.name, "Unsaved changes", 30000).isNotEmpty()) << second.log.loadFileAsString();

    // The answer is given until the program ends: a window found before it is mapped and focused loses its key, and
    // on a busy machine a question can still be listed for a moment after it was answered.
    int status = 0;
    bool ended = false;
    waitFor (
        [&]
        {
            if (waitpid (second.pid, &status, WNOHANG) == second.pid)
                return ended = true;

            const auto question = juce::StringArray::fromLines (
                run ({"xdotool", "search", "--onlyvisible", "--name", "^Unsaved changes$"}, nullptr, display.name)
                    .trim())[0];

            if (question.isNotEmpty())
            {
                run ({"xdotool", "windowfocus", "--sync", question}, nullptr, display.name);
                run ({"xdotool", "key", "--window", question, "n"}, nullptr, display.name);
            }

            return false;
        },
        60000);

    if (ended)
        second.pid = -1;

    EXPECT_TRUE (ended && WIFEXITED (status) && WEXITSTATUS (status) == 0)
        << second.log.loadFileAsString() << "\nWindows:\n"
        << (ended ? juce::String() : run ({"xwininfo", "-root", "-tree"}, nullptr, display.name));
    EXPECT_FALSE (recovery.exists());
}
