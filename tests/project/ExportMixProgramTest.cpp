#include "app/EngineStartup.h"
#include "engine/Engine.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/WaveAudioClip.h"

#include "../app/ProgramOnDisplay.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// File > Export > Mix in the real program: the slot the menu item calls, the option menu, the chooser, the render
// and the report, driven by the mouse on an X server of the test's own with a window manager.
namespace
{
using programtest::run;
using programtest::waitFor;

struct ExportMixProgramTest : public ::testing::Test
{
    ExportMixProgramTest()
    {
        root = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                   .getNonexistentChildFile ("zellbox-export-mix-program", {}, false);
        root.getChildFile ("home/.config").createDirectory();

        display = programtest::startXvfb (xvfb);

        if (display.isNotEmpty())
            ready = programtest::DisplayWithWindowManager::startWindowManager (wm, display);
    }

    ~ExportMixProgramTest() override
    {
        if (program.isRunning())
            program.kill();

        wm.kill();
        programtest::stopXvfb (xvfb, display);
        root.deleteRecursively();
    }

    juce::String x (const juce::StringArray& command) const
    {
        juce::StringArray withDisplay{"/usr/bin/env", "DISPLAY=" + display};
        withDisplay.addArray (command);
        return run (withDisplay);
    }

    /** A visible window whose name matches, or empty. */
    juce::String window (const juce::String& pattern) const
    {
        return juce::StringArray::fromLines (x ({"xdotool", "search", "--onlyvisible", "--name", pattern}).trim())[0];
    }

    /** A project with a 1 kHz sine at -12 dBFS from 0.5 s for 3.5 s, in its song folder's recordings as the
        program keeps them. */
    juce::File makeProject()
    {
        const auto sine = root.getChildFile ("Song/Recordings/sine.wav");
        sine.getParentDirectory().createDirectory();
        run ({"sox", "-n", "-r", "44100", "-c", "2", "-b", "24", sine.getFullPathName(), "synth", "3.5", "sine", "1000",
              "gain", "-12", "pad", "0.5"});

        auto engine = zell::makeOfflineEngine();
        const auto project = root.getChildFile ("Song/Song.zellbox");
        engine::Edit::Options options{*engine, engine::Edit::createEmptyEditState ("0.1.0"), {}};
        options.editFileRetriever = [sine] { return sine.getSiblingFile ("Song.zellbox"); };
        auto edit = engine::Edit::createEdit (options);
        edit->insertNewAudioTrack ({})->insertWaveClip ("Sine", sine.getFullPathName(), {{0.0, 4.0}, 0.0});
        EXPECT_TRUE (engine::EditFileOperations::saveEdit (*edit, project).wasOk());
        edit.reset();
        engine->getPluginDeleter().deleteAllNow();
        return project;
    }

    void start (const juce::String& steps)
    {
        const auto home = root.getChildFile ("home").getFullPathName();
        log = root.getChildFile ("program.log");
        const auto script = "DISPLAY=" + display + " HOME='" + home + "' XDG_CONFIG_HOME='" + home +
                            "/.config' ZELLBOX_TEST_STEPS='" + steps + "' exec '" + juce::String (ZELLBOX_APP_PATH) +
                            "' 2>'" + log.getFullPathName() + "'";
        EXPECT_TRUE (program.start ({"/bin/sh", "-c", script}, 0));
    }

    bool logHas (const juce::String& text) const { return log.loadFileAsString().contains (text); }

    juce::File root, log;
    juce::ChildProcess xvfb, wm, program;
    juce::String display;
    bool ready = false;
};
} // namespace

TEST_F (ExportMixProgramTest, TheMenuSlotExportsTheMixAndReportsIt)
{
    ASSERT_TRUE (ready) << "no X server with openbox";
    const auto project = makeProject();
    const auto typed = root.getChildFile ("Exports/My Mix.mp3");
    typed.getParentDirectory().createDirectory();

    // The slot is called once the song's window is up and maximised; on a loaded machine the menu it shows is
    // now and then closed before it is drawn, so the test may have it called again (at most twice more).
    const juce::File go[] = {root.getChildFile ("go0"), root.getChildFile ("go1"), root.getChildFile ("go2")};
    start ("open " + project.getFullPathName() + "\nwait-for " + go[0].getFullPathName() + "\nslot onExportMix\nwait-for " +
           go[1].getFullPathName() + "\nslot onExportMix\nwait-for " + go[2].getFullPathName() + "\nslot onExportMix");
    ASSERT_TRUE (waitFor (
        [&]
        {
            const auto id = window ("^Song  -  Zellbox");
            const auto state = id.isNotEmpty() ? x ({"xwininfo", "-wm", "-id", id}) : juce::String();
            return state.contains ("Maximized Vert") && state.contains ("Maximized Horz");
        },
        30000))
        << log.loadFileAsString();
    juce::Thread::sleep (300);
    bool menuShown = false;
    int calls = 0;

    while (calls < 3 && !menuShown)
    {
        ASSERT_TRUE (go[calls++].create());
        menuShown = waitFor ([&] { return window ("^menu$").isNotEmpty(); }, 10000);
    }

    ASSERT_TRUE (menuShown) << log.loadFileAsString();
    juce::Thread::sleep (700);

    // The menu is clicked as a user would: "Normalize to -1 dB" (the menu shows again, ticked), then WAV. Rows are
    // found from the menu's own window: Normalize 172 pixels below its top, WAV 203.
    const auto clickMenuRow = [&] (int y)
    {
        const auto menu = window ("^menu$");
        const auto geometry = x ({"xdotool", "getwindowgeometry", menu});
        const auto at = geometry.fromFirstOccurrenceOf ("Position:", false, false).trim();
        const auto left = at.upToFirstOccurrenceOf (",", false, false).getIntValue();
        const auto top = at.fromFirstOccurrenceOf (",", false, false).getIntValue();
        x ({"xdotool", "mousemove", juce::String (left + 80), juce::String (top + y), "click", "1"});
    };

    // The window manager's answer to the closed menu now and then closes the one shown again as well; a user then
    // opens it again, and so does the test, with the slot's next call.
    const auto first = window ("^menu$");
    clickMenuRow (172);
    const auto shownAgain = [&] { return window ("^menu$").isNotEmpty() && window ("^menu$") != first; };
    bool again = waitFor (shownAgain, 5000);

    while (!again && calls < 3)
    {
        ASSERT_TRUE (go[calls++].create());
        again = waitFor (shownAgain, 10000);
    }

    ASSERT_TRUE (again) << log.loadFileAsString();
    juce::Thread::sleep (300);
    clickMenuRow (203);
    const auto chooserShown = waitFor ([&] { return window ("Export mix as WAV").isNotEmpty(); }, 20000);

    ASSERT_TRUE (chooserShown) << x ({"xdotool", "search", "--onlyvisible", "--name", "."});
    juce::Thread::sleep (700);

    // Into the name box along the chooser's bottom, then the name typed with the extension of another format.
    const auto chooser = window ("Export mix as WAV");
    const auto geometry = x ({"xdotool", "getwindowgeometry", chooser});
    const auto size = geometry.fromFirstOccurrenceOf ("Geometry:", false, false).trim();
    const auto width = size.upToFirstOccurrenceOf ("x", false, false).getIntValue();
    const auto height = size.fromFirstOccurrenceOf ("x", false, false).getIntValue();
    x ({"xdotool", "mousemove", "--window", chooser, juce::String (width / 2), juce::String (height - 64), "click",
        "1"});
    juce::Thread::sleep (300);
    x ({"xdotool", "key", "ctrl+a"});
    x ({"xdotool", "type", "--delay", "20", typed.getFullPathName()});
    // The first Return takes the chooser to the typed folder, the second saves.
    x ({"xdotool", "key", "Return"});
    juce::Thread::sleep (500);
    x ({"xdotool", "key", "Return"});

    ASSERT_TRUE (waitFor ([&] { return logHas ("Mix export: Export complete"); }, 60000)) << log.loadFileAsString();
    const auto exported = typed.withFileExtension ("wav");
    const auto shot =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-export-mix.png");
    // The report's window follows the log line once the message loop gets to it.
    EXPECT_TRUE (waitFor ([&] { return window ("Export complete").isNotEmpty(); }, 20000));
    x ({"import", "-window", "root", shot.getFullPathName()});

    // Normalised to -1 dB, at the default 44.1 kHz and 24 bits, four seconds long.
    EXPECT_TRUE (logHas ("Mix exported to: | " + exported.getFullPathName() + " |  | Boosted by 11.0 dB"))
        << log.loadFileAsString();
    EXPECT_EQ (run ({"soxi", "-r", exported.getFullPathName()}).trim(), "44100");
    EXPECT_EQ (run ({"soxi", "-b", exported.getFullPathName()}).trim(), "24");
    EXPECT_EQ (run ({"soxi", "-s", exported.getFullPathName()}).trim(), "176400");
    EXPECT_FALSE (typed.exists());
}
