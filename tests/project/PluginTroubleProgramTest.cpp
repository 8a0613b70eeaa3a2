#include "ProgramStartSupport.h"

#include "../engine/devices/DeviceTestSupport.h"
#include "../engine/plugins/UnmadeTestVst3.h"

#include <csignal>

// The real program with the tests' crashing or hanging VST3 on a track of a song: the first start ends, the crash
// report or the freeze log naming the plugin, and the next start opens the song (or the recovered work) with the
// plugin off, says so, and plays the other tracks.
namespace
{
using namespace programtest;

struct Song
{
    juce::File home, project, recovery, failedList, marker;
};

struct PluginTroubleProgram : public JackProgramTest
{
    /** A home whose known-plugin list names the plugin, and a copy of the example song with a second track,
        "Trouble", playing it; the project's text is also the recovery file's when asked for. */
    Song prepare (const juce::String& homeName, const juce::String& pluginName, bool asRecovery)
    {
        Song song;
        song.home = screen->home.getChildFile (homeName);
        const auto data = song.home.getChildFile (".config/Zellbox");
        const auto folder = song.home.getChildFile ("Songs/Night Drive");
        EXPECT_TRUE (juce::File (ZELLBOX_APP_PATH).getSiblingFile ("Examples/Night Drive").copyDirectoryTo (folder));
        EXPECT_TRUE (data.createDirectory());
        song.project = folder.getChildFile ("Night Drive.zellbox");
        song.recovery = data.getChildFile ("recovery.zellbox");
        song.failedList = data.getChildFile ("PluginScanFailed.txt");
        song.marker = data.getChildFile ("PluginTrouble.txt");

        description = engine::test::describeWithoutMaking (pluginName);
        EXPECT_EQ (description.name, pluginName);
        juce::KnownPluginList known;
        known.addType (description);
        EXPECT_TRUE (known.createXml()->writeTo (data.getChildFile ("known_plugins.xml")));

        const auto track = "  <TRACK id=\"9000001\" name=\"Trouble\">\n    <PLUGIN type=\"vst\" id=\"9000002\" name=\"" +
                           description.name + "\" manufacturer=\"Zellbox Tests\" format=\"VST3\" fileOrIdentifier=\"" +
                           description.fileOrIdentifier + "\" uid=\"" +
                           juce::String::toHexString (description.uniqueId) +
                           "\" isInstrument=\"0\"/>\n    <PLUGIN type=\"volume\" id=\"9000003\"/>\n  </TRACK>\n</EDIT>";
        auto text = song.project.loadFileAsString().replace ("</EDIT>", track);

        if (asRecovery)
        {
            // The recovery file names its audio by full paths.
            text = text.replace ("source=\"sine.wav\"",
                                 "source=\"" + folder.getChildFile ("Recordings/sine.wav").getFullPathName() + "\"");
            EXPECT_TRUE (song.recovery.replaceWithText (text));
        }
        else
        {
            EXPECT_TRUE (song.project.replaceWithText (text));
        }

        return song;
    }

    void start (const Song& song, const juce::String& logName, bool withProject)
    {
        program = std::make_unique<ProgramStart> (*screen, song.home, logName,
                                                  withProject ? song.project : juce::File(), juce::String());
        ASSERT_GT (program->pid, 0);
    }

    /** Waits for the program's end; how it ended. */
    childtest::Ending ending (int timeoutMs)
    {
        const auto pid = std::exchange (program->pid, -1);
        return childtest::waitForChild (pid, timeoutMs);
    }

    /** The next start: the song opens (with or without the recovery question) with the plugin off, and the box
        naming it and why is shown and answered. */
    void expectTheNextStartTurnsItOff (const Song& song, bool recovered, const juce::String& why)
    {
        const auto portsBefore = engine::test::portsBeforeOpening();
        start (song, "next.log", !recovered);
        ASSERT_FALSE (HasFatalFailure());

        if (recovered)
            ASSERT_TRUE (answerBox (*screen, "Recover unsaved work", "Return", program->logText()));

        const auto box = waitForWindow (*screen, "^Plugin turned off$", 30000);
        ASSERT_TRUE (box.isNotEmpty()) << program->logText() << windowNames (*screen);
        EXPECT_TRUE (shootsText (*screen, box, "plugin-turned-off-" + song.home.getFileName()));
        EXPECT_TRUE (program->logText().contains ("Plugins turned off: This plugin is off: | \"" + description.name +
                                                  "\" on \"Trouble\": " + why))
            << program->logText();
        EXPECT_TRUE (song.failedList.loadFileAsString().startsWith (description.fileOrIdentifier + "\t" + why));
        EXPECT_FALSE (song.marker.exists());
        ASSERT_TRUE (answerBox (*screen, "Plugin turned off", "Return", program->logText())); // keep it off

        window = waitForWindow (*screen, recovered ? "^\\*Untitled  -  Zellbox [0-9.]+$"
                                                   : "^Night Drive  -  Zellbox [0-9.]+$",
                                30000);
        ASSERT_TRUE (window.isNotEmpty()) << program->logText() << windowNames (*screen);
        hearTheSine (portsBefore);
    }

    bool quit() { return quitAnsweringNo (*screen, *program) == 0; }

    /** Plays with Space and records the program's outputs for a second: the song's sine, at its level. */
    void hearTheSine (const juce::StringArray& portsBefore)
    {
        const auto outputs = engine::test::waitForNewOutputPorts (portsBefore);
        ASSERT_EQ (outputs.size(), 2) << outputs.joinIntoString (", ");
        screen->x ({"xdotool", "windowactivate", "--sync", window});
        screen->x ({"xdotool", "key", "--window", window, "space"});

        const auto recording = screen->home.getChildFile ("heard.wav");
        juce::String output;

        // jack_rec now and then closes before writing its header on a busy server; another take is fair.
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            recording.deleteFile();
            engine::test::runTool (
                {"jack_rec", "-f", recording.getFullPathName(), "-d", "1", "-b", "16", outputs[0], outputs[1]});

            if (engine::test::runPython (peakAndPitchScript, {recording.getFullPathName()}, output) == 0 &&
                output.getFloatValue() > 0.2f)
                break;
        }

        const auto fields = juce::StringArray::fromTokens (output.trim(), " ", {});
        ASSERT_EQ (fields.size(), 2) << output;
        EXPECT_GT (fields[0].getFloatValue(), 0.3f) << "the Sine track plays"; // sox's vol 0.5, through the volume
        EXPECT_NEAR (fields[1].getDoubleValue(), 440.0, 2.0);
    }

    juce::PluginDescription description;
    juce::String window;
};
} // namespace

// A plugin that crashes when the song (or, in the second case, the recovered work) loads: the crash report names it,
// and from the next start on it is off.
TEST_F (PluginTroubleProgram, APluginThatCrashedTheProgramIsOffAtTheNextStart)
{
    for (const bool recovered : {false, true})
    {
        SCOPED_TRACE (recovered ? "the recovered work" : "the song");
        const auto song = prepare (recovered ? "crash-recovered" : "crash-song", "ZellTestCrash", recovered);
        start (song, "first.log", !recovered);
        ASSERT_FALSE (HasFatalFailure());

        if (recovered)
            ASSERT_TRUE (answerBox (*screen, "Recover unsaved work", "Return", program->logText()));

        const auto crashed = ending (60000);
        EXPECT_TRUE (crashed.ended && crashed.bySignal && crashed.signal == SIGSEGV)
            << crashed.exitCode << " " << crashed.signal << "\n"
            << program->logText();

        const auto report = song.home.getChildFile (".config/Zellbox/CrashLog.txt").loadFileAsString();
        EXPECT_TRUE (report.contains ("ZellTestCrash.so+0x")) << report;
        EXPECT_TRUE (report.contains ("Plugin running when it crashed: " + description.fileOrIdentifier)) << report;
        EXPECT_TRUE (song.marker.loadFileAsString().startsWith (description.fileOrIdentifier +
                                                                "\tIt crashed Zellbox (SIGSEGV) on "));
        ASSERT_TRUE (engine::test::waitForJackClientToGo ("Zellbox"));

        expectTheNextStartTurnsItOff (song, recovered, "It crashed Zellbox (SIGSEGV) on ");
        ASSERT_FALSE (HasFatalFailure());
        EXPECT_TRUE (quit()) << program->logText();
        ASSERT_TRUE (engine::test::waitForJackClientToGo ("Zellbox"));
    }
}

// A plugin that hangs when the song loads: a quit signal the stuck program never takes ends it within 15 s, with
// the freeze log saying so and naming the plugin, and the next start has the plugin off.
TEST_F (PluginTroubleProgram, AHangingPluginEndsWithTheQuitSignalAndIsOffAtTheNextStart)
{
    const auto song = prepare ("hang-song", "ZellTestHang", false);
    const auto freezeLog = song.home.getChildFile (".config/Zellbox/FreezeLog.txt");
    start (song, "first.log", true);
    ASSERT_FALSE (HasFatalFailure());
    ASSERT_TRUE (waitFor ([&] { return freezeLog.loadFileAsString().contains ("Zellbox stopped responding"); }, 60000))
        << program->logText();
    EXPECT_TRUE (freezeLog.loadFileAsString().contains ("ZellTestHang.so+0x")) << freezeLog.loadFileAsString();

    const auto signalled = juce::Time::getMillisecondCounter();
    ::kill (program->pid, SIGTERM);
    const auto ended = ending (30000);
    const auto tookMs = juce::Time::getMillisecondCounter() - signalled;
    EXPECT_TRUE (ended.ended && ended.bySignal && ended.signal == SIGTERM) << ended.exitCode << " " << ended.signal;
    EXPECT_LT (tookMs, 15000u);
    EXPECT_TRUE (freezeLog.loadFileAsString().contains ("it did not take the quit signal (SIGTERM) within 10.0 s"))
        << freezeLog.loadFileAsString();
    EXPECT_TRUE (song.marker.loadFileAsString().startsWith (description.fileOrIdentifier +
                                                            "\tIt stopped Zellbox responding on "));
    ASSERT_TRUE (engine::test::waitForJackClientToGo ("Zellbox"));

    expectTheNextStartTurnsItOff (song, false, "It stopped Zellbox responding on ");
    ASSERT_FALSE (HasFatalFailure());
    EXPECT_TRUE (quit()) << program->logText();
}
