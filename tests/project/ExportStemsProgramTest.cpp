#include "app/EngineStartup.h"
#include "engine/Engine.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/WaveAudioClip.h"

#include "../app/ProgramOnDisplay.h"

#include <gtest/gtest.h>

// File > Export > Stems in the real program, driven by the mouse and keys: the menu that ticks the tracks, JUCE's
// folder chooser, the format dialog and the report.
namespace
{
using namespace programtest;

/** A project of three tracks, each a sox-made sine of its own from its song folder's recordings. */
juce::File makeProject (const juce::File& folder)
{
    const auto recordings = folder.getChildFile ("Recordings");
    recordings.createDirectory();
    auto engine = zell::makeOfflineEngine();
    const auto project = folder.getChildFile ("Stems.zellbox");
    engine::Edit::Options options{*engine, engine::Edit::createEmptyEditState ("0.1.0"), {}};
    options.editFileRetriever = [recordings] { return recordings.getChildFile ("Stems.zellbox"); };
    auto edit = engine::Edit::createEdit (options);
    engine::Track* previous = nullptr;

    for (const auto* name : {"Drums", "Bass", "Keys"})
    {
        const auto sine = recordings.getChildFile (juce::String (name) + ".wav");
        run ({"sox", "-n", "-r", "44100", "-c", "2", "-b", "24", sine.getFullPathName(), "synth", "2", "sine",
              juce::String (200 + 100 * juce::String (name).length()), "gain", "-12"});
        auto track = edit->insertNewAudioTrack ({nullptr, previous});
        track->setName (name);
        track->insertWaveClip (name, sine.getFullPathName(), {{0.0, 2.0}, 0.0});
        previous = track.get();
    }

    EXPECT_TRUE (engine::EditFileOperations::saveEdit (*edit, project).wasOk());
    edit.reset();
    engine->getPluginDeleter().deleteAllNow();
    return project;
}

juce::File keptShot (const juce::String& name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
}
} // namespace

TEST (ExportStemsProgram, FileExportStemsRendersTheTickedTracksIntoTheChosenFolder)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";
    const auto project = makeProject (screen.home.getChildFile ("Stems"));
    const auto out = screen.home.getChildFile ("Out");
    ASSERT_TRUE (out.createDirectory());

    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, {project.getFullPathName()}, log);
    juce::String id;
    ASSERT_TRUE (waitFor ([&] { return (id = screen.mainWindow ("^Stems  -  Zellbox")).isNotEmpty(); }, 30000))
        << log.loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, id).maximised; }, 5000));
    juce::Thread::sleep (800);
    const auto info = windowInfo (screen, id);

    // File > Export > Stems: New, Open..., Open Recent (the project is on it), Open example song, Save, Save As,
    // Export, then its second item. The stems menu is then clicked as a user does: its last row, Keys, loses its
    // tick and the menu shows again; its first row renders. The window manager's answer to the closed menu now and
    // then closes the one shown again as well: a user then opens it again (every track ticked anew), and so does the
    // test.
    const auto openStemsMenu = [&]
    {
        screen.x ({"xdotool", "mousemove", juce::String (info.x + 25), juce::String (info.y + 12), "click", "1"});
        EXPECT_TRUE (waitFor ([&] { return screen.mainWindow ("^menu$").isNotEmpty(); }, 10000));
        juce::Thread::sleep (300);
        screen.x ({"xdotool", "key", "--delay", "120", "Down", "Down", "Down", "Down", "Down", "Down", "Down",
                   "Right", "Down", "Return"});
        return waitFor ([&] { return screen.mainWindow ("^menu$").isNotEmpty(); }, 10000);
    };
    const auto clickMenuRow = [&] (bool last)
    {
        const auto menu = windowInfo (screen, screen.mainWindow ("^menu$"));
        screen.x ({"xdotool", "mousemove", juce::String (menu.x + 80),
                   juce::String (last ? menu.y + menu.height - 12 : menu.y + 12), "click", "1"});
    };

    bool unticked = false;

    for (int attempt = 0; attempt < 3 && !unticked; ++attempt)
    {
        ASSERT_TRUE (openStemsMenu()) << log.loadFileAsString();
        juce::Thread::sleep (500);
        screen.x ({"import", "-window", "root", keptShot ("zellbox-stems-menu.png").getFullPathName()});
        const auto first = screen.mainWindow ("^menu$");
        clickMenuRow (true);
        unticked = waitFor ([&] { return screen.mainWindow ("^menu$").isNotEmpty() && screen.mainWindow ("^menu$") != first; },
                            5000);
    }

    ASSERT_TRUE (unticked) << log.loadFileAsString();
    juce::Thread::sleep (300);
    screen.x ({"import", "-window", "root", keptShot ("zellbox-stems-menu-2.png").getFullPathName()});
    clickMenuRow (false);

    // JUCE's folder chooser: the folder typed into its name box takes the chooser there, then Open.
    const auto title = "Choose a folder for the stems";
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow (title).isNotEmpty(); }, 20000))
        << screen.x ({"xdotool", "search", "--onlyvisible", "--name", "."}) << log.loadFileAsString();
    juce::Thread::sleep (700);
    const auto chooser = screen.mainWindow (title);
    const auto box = windowInfo (screen, chooser);
    screen.x ({"xdotool", "mousemove", "--window", chooser, juce::String (box.width / 2),
               juce::String (box.height - 64), "click", "1"});
    juce::Thread::sleep (300);
    screen.x ({"xdotool", "key", "ctrl+a"});
    screen.x ({"xdotool", "type", "--delay", "20", out.getFullPathName()});
    screen.x ({"xdotool", "key", "Return"});
    juce::Thread::sleep (500);
    screen.x ({"xdotool", "mousemove", "--window", chooser, juce::String (box.width - 58),
               juce::String (box.height - 25), "click", "1"});

    // The format dialog: its combo box to FLAC, then Export.
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^Export stems$").isNotEmpty(); }, 20000))
        << screen.x ({"xdotool", "search", "--onlyvisible", "--name", "."}) << log.loadFileAsString();
    juce::Thread::sleep (500);
    const auto dialog = screen.mainWindow ("^Export stems$");
    const auto dialogBox = windowInfo (screen, dialog);
    const auto clickInDialog = [&] (double x, double y)
    {
        screen.x ({"xdotool", "mousemove", "--window", dialog, juce::String (juce::roundToInt (dialogBox.width * x)),
                   juce::String (juce::roundToInt (dialogBox.height * y)), "click", "1"});
    };
    clickInDialog (0.5, 0.6);
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^menu$").isNotEmpty(); }, 10000));
    juce::Thread::sleep (300);
    screen.x ({"xdotool", "key", "--window", screen.mainWindow ("^menu$"), "--delay", "120", "Down", "Return"});
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^menu$").isEmpty(); }, 10000));
    juce::Thread::sleep (300);
    screen.x ({"import", "-window", "root", keptShot ("zellbox-stems-dialog.png").getFullPathName()});
    clickInDialog (0.35, 0.85);

    ASSERT_TRUE (waitFor ([&] { return logValue (log, "Stem export: ").isNotEmpty(); }, 60000))
        << log.loadFileAsString();
    EXPECT_EQ (logValue (log, "Stem export: "), "Stems rendered: 2 stems written to: | " + out.getFullPathName());
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^Stems rendered$").isNotEmpty(); }, 10000));
    juce::Thread::sleep (300);
    screen.x ({"import", "-window", "root", keptShot ("zellbox-stems-rendered.png").getFullPathName()});

    for (const auto* name : {"Drums.flac", "Bass.flac"})
    {
        const auto file = out.getChildFile (name);
        SCOPED_TRACE (name);
        EXPECT_EQ (run ({"/bin/sh", "-c", "flac -t -s \"$1\" && echo passed", "flac", file.getFullPathName()}).trim(),
                   "passed");
        EXPECT_EQ (run ({"soxi", "-c", file.getFullPathName()}).trim(), "2");
        EXPECT_EQ (run ({"soxi", "-s", file.getFullPathName()}).trim(), "88200");
    }

    EXPECT_FALSE (out.getChildFile ("Keys.flac").exists());
}
