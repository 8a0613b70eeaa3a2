#include "ProgramStartSupport.h"

#include "../engine/devices/DeviceTestSupport.h"
#include "../engine/playback/PlaybackTestSupport.h"
#include "project/ProjectManager.h"

#include <csignal>

using namespace programtest;

namespace
{

/** The real program against the test JACK server, with the example song "Night Drive" copied into its home. */
struct JackProgramFixture : public ::testing::Test
{
    void SetUp() override
    {
        if (!engine::test::jackServerAnswers())
            GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

        jackLock = std::make_unique<engine::test::ScopedJackTestLock>();
        ASSERT_TRUE (screen.ready) << "no X server with openbox";

        const auto example = juce::File (ZELLBOX_APP_PATH).getSiblingFile ("Examples/Night Drive");
        ASSERT_TRUE (example.copyDirectoryTo (screen.home.getChildFile ("Songs/Night Drive")));
        song = screen.home.getChildFile ("Songs/Night Drive/Night Drive.zellbox");
        ASSERT_TRUE (song.existsAsFile());
        expectedPeak = offlinePeak();
        ASSERT_GT (expectedPeak, 0.1f);
    }

    /** A test that ended early left its program to the Program's kill; the server lets go of it before the next
        JACK test starts. */
    void TearDown() override
    {
        if (jackLock != nullptr)
            EXPECT_TRUE (engine::test::waitForJackClientToGo ("Zellbox")) << engine::test::runTool ({"jack_lsp"});
    }

    /** The song's level as the engine renders it offline. */
    float offlinePeak()
    {
        juce::ScopedJuceInitialiser_GUI gui;
        engine::Engine offline{nullptr, nullptr, std::make_unique<engine::test::HeadlessBehaviour>()};
        float peak = 0;
        {
            ProjectManager manager (offline);
            manager.newProject();

            if (manager.openProject (song).wasOk())
            {
                const auto rendered =
                    engine::test::PlaybackFixture::renderOffline (*manager.getEdit(), {0.0, 1.0}, 48000.0, 256);
                peak = engine::test::PlaybackFixture::peakBetween (rendered, 48000.0, 0.2, 0.9);
            }
        }
        offline.getPluginDeleter().deleteAllNow();
        return peak;
    }

    juce::StringArray environment() const
    {
        return {"JACK_DEFAULT_SERVER=" + juce::String (std::getenv ("JACK_DEFAULT_SERVER")),
                "ZELLBOX_TEST_STEPS=wait-for " + go.getFullPathName() + "\nrename-track 1 " + renamed};
    }

    juce::String title (const juce::String& id) const
    {
        return screen.x ({"xprop", "-id", id, "WM_NAME"}).fromFirstOccurrenceOf ("= ", false, false).trim();
    }

    static juce::String titleOf (const juce::String& name)
    {
        return "\"" + name + "  -  Zellbox " + juce::String (ZELLBOX_VERSION) + "\"";
    }

    /** The two output ports that appeared since before was listed. */
    static juce::StringArray newOutputs (const juce::StringArray& before)
    {
        juce::StringArray outputs;

        for (auto port : juce::StringArray::fromLines (engine::test::runTool ({"jack_lsp"})))
            if (!before.contains (port) && (port.endsWith (":out_1") || port.endsWith (":out_2")))
                outputs.add (port.trim());

        outputs.sort (false);
        return outputs;
    }

    /** Presses Space in the window, records the outputs for a second and checks the song's sine at its level. */
    void playAndHear (const juce::String& id, const juce::StringArray& portsBefore)
    {
        juce::StringArray outputs;
        // After a killed client a loaded server can take a while to let the next one register its ports.
        ASSERT_TRUE (waitFor (
            [&]
            {
                outputs = newOutputs (portsBefore);
                return outputs.size() == 2;
            },
            30000))
            << outputs.joinIntoString (", ") << "\n" << engine::test::runTool ({"jack_lsp"});

        screen.x ({"xdotool", "windowactivate", "--sync", id});
        screen.x ({"xdotool", "key", "space"});
        juce::Thread::sleep (500);

        // jack_rec now and then closes before writing its header on a busy server; another take is fair.
        const auto recording = screen.home.getChildFile ("program-out.wav");
        juce::String output;

        for (int attempt = 0; attempt < 3; ++attempt)
        {
            recording.deleteFile();
            engine::test::runTool (
                {"jack_rec", "-f", recording.getFullPathName(), "-d", "1", "-b", "16", outputs[0], outputs[1]});
            output = run ({ZELLBOX_TEST_PYTHON, "-c", peakAndPitchScript, recording.getFullPathName()}).trim();

            if (output.getFloatValue() > 0.5f * expectedPeak)
                break;
        }

        const auto fields = juce::StringArray::fromTokens (output, " ", {});
        ASSERT_EQ (fields.size(), 2) << output;
        EXPECT_NEAR (juce::Decibels::gainToDecibels (fields[0].getFloatValue()),
                     juce::Decibels::gainToDecibels (expectedPeak), 0.3);
        EXPECT_NEAR (fields[1].getDoubleValue(), 440.0, 2.0);
    }

    /** Ends the program of the window as a clean quit does (SIGINT, by the pid its window names) and waits until
        JACK has let go of its ports, so the next JACK test finds the server free. */
    void quitAndWaitForThePortsToGo (Program& program, const juce::String& id, const juce::StringArray& portsBefore)
    {
        const auto pid = screen.x ({"xdotool", "getwindowpid", id}).trim().getIntValue();
        ASSERT_GT (pid, 0);
        ::kill (pid, SIGINT);

        // A quit signal closes as the window does, so unsaved work (a recovered project) is asked about first:
        // "n" answers No.
        EXPECT_TRUE (waitFor (
            [&]
            {
                if (!program.process.isRunning())
                    return true;

                const auto question = juce::StringArray::fromLines (
                    screen.x ({"xdotool", "search", "--onlyvisible", "--name", "^Unsaved changes$"}).trim())[0];

                if (question.isNotEmpty())
                {
                    screen.x ({"xdotool", "windowfocus", "--sync", question});
                    screen.x ({"xdotool", "key", "--window", question, "n"});
                }

                return false;
            },
            30000));
        EXPECT_TRUE (program.process.waitForProcessToFinish (5000));
        EXPECT_TRUE (waitFor ([&] { return newOutputs (portsBefore).isEmpty(); }, 10000));
    }

    std::unique_ptr<engine::test::ScopedJackTestLock> jackLock;
    DisplayWithWindowManager screen;
    juce::File song;
    juce::File go = screen.home.getChildFile ("go");
    const juce::String renamed = "Renamed by the test";
    float expectedPeak = 0;
};
} // namespace

// Opened from the command line, played with Space through JACK, changed, and saved with Ctrl+S.
TEST_F (JackProgramFixture, JackPlaysTheSongOpenedFromTheCommandLineAndCtrlSSavesIt)
{
    const auto portsBefore = juce::StringArray::fromLines (engine::test::runTool ({"jack_lsp"}));
    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, {song.getFullPathName()}, log, environment());
    const auto id = waitForWindow (screen, "^Night Drive  -  Zellbox [0-9.]+$");
    ASSERT_TRUE (id.isNotEmpty()) << log.loadFileAsString();
    EXPECT_EQ (title (id), titleOf ("Night Drive"));

    playAndHear (id, portsBefore);

    ASSERT_TRUE (go.create());
    ASSERT_TRUE (waitFor ([&] { return title (id) == titleOf ("*Night Drive"); }, 10000)) << title (id) << "\n"
                                                                                          << log.loadFileAsString();

    screen.x ({"xdotool", "windowactivate", "--sync", id});
    screen.x ({"xdotool", "key", "ctrl+s"});
    EXPECT_TRUE (waitFor ([&] { return title (id) == titleOf ("Night Drive"); }, 10000)) << title (id);

    const auto names = run ({ZELLBOX_TEST_PYTHON, "-c",
                             "import sys, xml.etree.ElementTree as t\n"
                             "print('|'.join(e.get('name') for e in t.parse(sys.argv[1]).getroot().iter('TRACK')))",
                             song.getFullPathName()});
    EXPECT_EQ (names.trim(), renamed);
    quitAndWaitForThePortsToGo (program, id, portsBefore);
}

// A change, an autosave, a kill: the next start offers the work back, and the recovered song plays.
TEST_F (JackProgramFixture, JackPlaysTheWorkRecoveredAfterAKill)
{
    const auto portsBeforeKilled = juce::StringArray::fromLines (engine::test::runTool ({"jack_lsp"}));

    {
        const auto log = screen.home.getChildFile ("killed.log");
        Program program (screen, {song.getFullPathName()}, log, environment());
        const auto id = waitForWindow (screen, "^Night Drive  -  Zellbox [0-9.]+$");
        ASSERT_TRUE (id.isNotEmpty()) << log.loadFileAsString();
        ASSERT_TRUE (go.create());
        ASSERT_TRUE (waitFor ([&] { return title (id) == titleOf ("*Night Drive"); }, 10000));

        juce::Thread::sleep (25000); // the autosave writes every 20 s
        ASSERT_TRUE (program.process.kill());
        program.process.waitForProcessToFinish (10000);
    }

    // JACK notices the killed client's end on its own; the next start waits for that.
    ASSERT_TRUE (waitFor ([&] { return newOutputs (portsBeforeKilled).isEmpty(); }, 10000));
    const auto portsBefore = juce::StringArray::fromLines (engine::test::runTool ({"jack_lsp"}));
    const auto log = screen.home.getChildFile ("next.log");
    Program next (screen, {}, log, {"JACK_DEFAULT_SERVER=" + juce::String (std::getenv ("JACK_DEFAULT_SERVER"))});
    const auto question = waitForWindow (screen, "^Recover unsaved work$");
    ASSERT_TRUE (question.isNotEmpty()) << log.loadFileAsString();

    // In the test process's home, so ZELLBOX_KEEP_TEST_HOME keeps it for a look.
    const auto shot = juce::File ("~/recover-question-over-the-window.png");
    juce::Thread::sleep (500); // let it paint
    screen.x ({"import", "-window", question, shot.getFullPathName()});
    EXPECT_GT (run ({"identify", "-format", "%k", shot.getFullPathName()}).getIntValue(), 20); // text, not a blank

    screen.x ({"xdotool", "windowactivate", "--sync", question});
    screen.x ({"xdotool", "key", "--window", question, "Return"});
    const auto id = waitForWindow (screen, "^\\*Untitled  -  Zellbox [0-9.]+$", 10000);
    ASSERT_TRUE (id.isNotEmpty()) << log.loadFileAsString();
    EXPECT_EQ (title (id), titleOf ("*Untitled"));

    playAndHear (id, portsBefore);
    quitAndWaitForThePortsToGo (next, id, portsBefore);
}
