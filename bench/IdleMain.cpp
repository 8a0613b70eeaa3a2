// zellbox-idle [SECONDS]: what the real program costs while it does nothing. It writes a song of 64 tracks with 30
// MIDI clips each, starts the Zellbox beside it on that song with a fresh home, waits for its window, and reads the
// CPU the whole process uses (user and system time from /proc) over SECONDS (10 unless told) while stopped, then
// while playing (Space starts and stops it). Beside it, in the same run and the same way, a plain JUCE window of the
// same size with a 33 ms timer that repaints nothing while "stopped" and a 15-pixel strip moving a pixel a tick while
// "playing". It prints both in per cent of one core; the goal is the program stopped at most 2 %. Needs DISPLAY
// and xdotool; for the program to play on the JACK dummy server, a JACK server must answer (jackd -d dummy).

#include "ToolSupport.h"
#include "engine/Engine.h"
#include "engine/EngineBehaviour.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/MidiClip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr int numTracks = 64, clipsPerTrack = 30, windowWidth = 1400, windowHeight = 900;

struct OfflineBehaviour : public engine::EngineBehaviour
{
    bool autoInitialiseDeviceManager() override { return false; }
};

//==============================================================================
/** The peer: a window with a 33 ms timer, stopped for the first half of its life and "playing" for the second. */
struct PeerComponent : public juce::Component, private juce::Timer
{
    PeerComponent()
    {
        setOpaque (true);
        startTimer (33);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff20232a));
        g.setColour (juce::Colour (0xffff0000));
        g.fillRect (x, 0, 1, getHeight());
    }

    void timerCallback() override
    {
        if (!playing)
            return;

        repaint (x - 7, 0, 15, getHeight());
        x = 185 + (x - 184) % (getWidth() - 200);
        repaint (x - 7, 0, 15, getHeight());
    }

    bool playing = false;
    int x = 185;
};

/** Space toggles the peer's "playback", as it toggles the program's. */
struct PeerWindow : public juce::DocumentWindow
{
    PeerWindow()
        : juce::DocumentWindow ("Idle peer", juce::Colours::black, 0)
    {
        setUsingNativeTitleBar (true);
        setContentOwned (new PeerComponent(), false);
        setSize (windowWidth, windowHeight);
        setVisible (true);
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        if (key != juce::KeyPress::spaceKey)
            return false;

        auto* content = dynamic_cast<PeerComponent*> (getContentComponent());
        content->playing = !content->playing;
        return true;
    }
};

int runPeer()
{
    juce::ScopedJuceInitialiser_GUI gui;
    PeerWindow window;
    std::signal (SIGTERM, [] (int) { _exit (0); });
    juce::MessageManager::getInstance()->runDispatchLoop();
    return 0;
}

//==============================================================================
/** A command's standard output. */
juce::String run (const juce::StringArray& command)
{
    juce::ChildProcess process;

    if (!process.start (command, juce::ChildProcess::wantStdOut))
        return {};

    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (20000);
    return output;
}

/** The process's user and system time in seconds. */
double cpuSeconds (pid_t pid)
{
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", {});

    // After the name: state is field 3, utime 14 and stime 15.
    if (fields.size() < 13)
        return -1.0;

    return (fields[11].getLargeIntValue() + fields[12].getLargeIntValue()) / (double)sysconf (_SC_CLK_TCK);
}

/** The per cent of one core the process used over the seconds. */
double cpuPercentOver (pid_t pid, double seconds)
{
    const auto startCpu = cpuSeconds (pid);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
    const auto wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    return 100.0 * (cpuSeconds (pid) - startCpu) / wall;
}

pid_t start (const std::vector<std::string>& command, const juce::File& home, const juce::File& log)
{
    const auto child = fork();

    if (child == 0)
    {
        const auto homePath = home.getFullPathName().toStdString();
        setenv ("HOME", homePath.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", (homePath + "/.config").c_str(), 1);

        if (const auto fd = open (log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND, 0600); fd >= 0)
        {
            dup2 (fd, 1);
            dup2 (fd, 2);
        }

        std::vector<char*> argv;

        for (const auto& part : command)
            argv.push_back (const_cast<char*> (part.c_str()));

        argv.push_back (nullptr);
        execv (argv[0], argv.data());
        _exit (127);
    }

    return child;
}

void stop (pid_t child)
{
    kill (child, SIGTERM);

    for (int i = 0; i < 200 && waitpid (child, nullptr, WNOHANG) == 0; ++i)
        usleep (50000);

    kill (child, SIGKILL);
    waitpid (child, nullptr, 0);
}

/** The first visible window whose name starts with the text, waited for up to 30 s; empty when none showed. */
juce::String waitForWindow (const juce::String& namePattern, pid_t child)
{
    for (int i = 0; i < 300; ++i)
    {
        if (waitpid (child, nullptr, WNOHANG) == child)
            return {};

        const auto id = juce::StringArray::fromLines (
            run ({"xdotool", "search", "--onlyvisible", "--name", namePattern}).trim())[0];

        if (id.isNotEmpty())
            return id;

        usleep (100000);
    }

    return {};
}

struct Figures
{
    double stopped = -1.0, playing = -1.0;
};

/** Shows the window at the benchmark's size, lets it settle, and measures it stopped and playing. */
Figures measure (pid_t child, const juce::String& window, double seconds)
{
    run ({"xdotool", "windowsize", window, juce::String (windowWidth), juce::String (windowHeight)});
    run ({"xdotool", "windowactivate", "--sync", window});
    std::this_thread::sleep_for (std::chrono::seconds (3));

    Figures figures;
    figures.stopped = cpuPercentOver (child, seconds);
    run ({"xdotool", "windowactivate", "--sync", window});
    run ({"xdotool", "key", "--window", window, "space"});
    std::this_thread::sleep_for (std::chrono::seconds (1));
    figures.playing = cpuPercentOver (child, seconds);
    run ({"xdotool", "key", "--window", window, "space"});
    return figures;
}

juce::File writeSong (const juce::File& home, juce::String& error)
{
    const auto song = home.getChildFile ("songs/idle.zellbox");
    song.getParentDirectory().createDirectory();
    engine::Engine engine (std::make_unique<benchsupport::FolderPropertyStorage> (home.getChildFile ("engine")),
                           nullptr, std::make_unique<OfflineBehaviour>());
    auto edit = engine::Edit::createEdit ({engine, engine::Edit::createEmptyEditState ("0.1.0"), {}}, &error);

    if (edit == nullptr)
        return {};

    for (int t = 0; t < numTracks; ++t)
    {
        auto track = edit->insertNewAudioTrack ({nullptr, edit->getAudioTracks().getLast()});
        track->setName ("Track " + juce::String (t + 1));

        for (int c = 0; c < clipsPerTrack; ++c)
        {
            auto clip = track->insertMIDIClip ({c * 4.0, c * 4.0 + 3.5}, "Clip " + juce::String (c + 1));

            for (int n = 0; n < 8; ++n)
                clip->getSequence().addNote (48 + (n * 5 + t) % 24, n * 0.875, 0.75, 100, 0, nullptr);
        }
    }

    if (const auto saved = engine::EditFileOperations::saveEdit (*edit, song); saved.failed())
    {
        error = saved.getErrorMessage();
        return {};
    }

    return song;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc > 1 && std::string (argv[1]) == "--peer")
        return runPeer();

    const auto seconds = argc > 1 ? juce::jmax (1.0, std::atof (argv[1])) : 10.0;

    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        std::fprintf (stderr, "zellbox-idle: set DISPLAY to a running X server.\n");
        return 1;
    }

    const auto home = juce::File::createTempFile ("zellbox-idle-home");
    home.createDirectory();
    const auto removeHome = [&home] { home.deleteRecursively(); };
    juce::String error;
    juce::File song;

    {
        juce::ScopedJuceInitialiser_GUI gui;
        song = writeSong (home, error);
    }

    if (song == juce::File())
    {
        std::fprintf (stderr, "zellbox-idle: could not write the song: %s\n", error.toRawUTF8());
        removeHome();
        return 1;
    }

    const auto here = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto log = home.getChildFile ("program.log");
    const auto program =
        start ({here.getSiblingFile ("Zellbox").getFullPathName().toStdString(), song.getFullPathName().toStdString()},
               home, log);
    const auto programWindow = waitForWindow ("^idle  -  Zellbox", program);

    if (programWindow.isEmpty())
    {
        stop (program);
        std::fprintf (stderr, "zellbox-idle: the program showed no window for the song:\n%s\n",
                      log.loadFileAsString().toRawUTF8());
        removeHome();
        return 1;
    }

    const auto ours = measure (program, programWindow, seconds);
    stop (program);

    const auto peer = start ({here.getFullPathName().toStdString(), "--peer"}, home, log);
    const auto peerWindow = waitForWindow ("^Idle peer$", peer);

    if (peerWindow.isEmpty())
    {
        stop (peer);
        std::fprintf (stderr, "zellbox-idle: the peer window did not show.\n");
        removeHome();
        return 1;
    }

    const auto theirs = measure (peer, peerWindow, seconds);
    stop (peer);
    removeHome();

    std::printf ("CPU over %.0f s, %d tracks x %d clips, per cent of one core: stopped Zellbox %.1f %%, plain JUCE "
                 "window with a 33 ms timer %.1f %%; playing Zellbox %.1f %%, plain JUCE window %.1f %%\n",
                 seconds, numTracks, clipsPerTrack, ours.stopped, theirs.stopped, ours.playing, theirs.playing);
    return 0;
}
