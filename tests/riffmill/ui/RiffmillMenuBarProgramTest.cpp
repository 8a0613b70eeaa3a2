#include "RiffmillProgramSupport.h"

#include "../../project/ProgramStartSupport.h"
#include "../../project/ProgramWindowSupport.h"

#include <gtest/gtest.h>

using namespace programtest;

namespace
{
/** The menu rows the test chooses, from the menu bar the program builds. */
struct Rows
{
    size_t templates = riffmillMenuRow (1, "Templates");
    size_t addProgression = riffmillMenuRow (1, "Add progression", "Templates");
    size_t blues = riffmillMenuRow (1, "12-bar blues", "Add progression");
    size_t saveSketch = riffmillMenuRow (0, "Save sketch");
    size_t saveSketchAs = riffmillMenuRow (0, "Save sketch as...");
    size_t drumFills = riffmillMenuRow (5, "Drum fills");
    size_t drumPatterns = riffmillMenuRow (3, "Drum patterns...");
};

/** Each section of a sketch file as "name:chords:qualities", the qualities told once each, as python3's json reads
    them. */
const char* const readSections = R"(
import sys, json
song = json.load(open(sys.argv[1]))
print(' '.join('%s:%d:%s' % (s['id'].replace(' ', '_'), len(s['chords']),
                             ','.join(sorted(set(c.get('quality', 'maj') for c in s['chords']))))
               for s in song['sections']))
)";
} // namespace

// The Riffmill window's six menus as a user works them: the Song menu open (a picture), Edit > Templates > Add
// progression > "12-bar blues" adding a row of twelve dom7 chords (the sketch file read by python3's json) that
// Ctrl+Z takes back, the Patterns menu with the items whose commands are not there greyed (a picture), its "Drum
// patterns..." opening the drum editor, and Help >
// "Drum fills" handing the guide's page for that section to the browser (a stand-in xdg-open first on PATH).
TEST (RiffmillMenuBarProgram, TemplatesPatternsAndHelpFromTheMenuBar)
{
    const Rows rows;

    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    // The browser is a script that writes down the page it was given and what the page holds.
    const auto bin = screen.home.getChildFile ("bin"), opened = screen.home.getChildFile ("browser.txt");
    ASSERT_TRUE (bin.createDirectory());
    ASSERT_TRUE (bin.getChildFile ("xdg-open")
                     .replaceWithText ("#!/bin/sh\necho \"$1\" >> '" + opened.getFullPathName() + "'\ncat \"$1\" >> '" +
                                           opened.getFullPathName() + "'\n",
                                       false, false, "\n"));
    ASSERT_TRUE (bin.getChildFile ("xdg-open").setExecutePermission (true));

    const juce::File go[2] = {screen.home.getChildFile ("go1"), screen.home.getChildFile ("go2")};
    RiffmillProgram program (screen,
                             {"wait-for " + go[0].getFullPathName(), "riffmill", "wait-for " + go[1].getFullPathName(),
                              "riffmill"},
                             {"PATH=" + bin.getFullPathName() + ":/usr/bin:/bin"});
    ASSERT_TRUE (program.openRiffmill()) << program.log.loadFileAsString();
    const auto id = program.window;
    RiffmillMenuBar menus (screen, id, "zellbox-riffmill-menubar");
    ASSERT_TRUE (menus.findWords()) << "no six menu words in " << menus.shots.getFullPathName();
    auto& menuBar = menus.menuBar;
    ASSERT_EQ (menuBar.words.size(), 6u);

    // Escape closes an open menu; it is pressed again while the menu stays (a key can come before the menu takes it).
    const auto closeMenu = [&] (const juce::String& menu)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            screen.x ({"xdotool", "key", "Escape"});

            if (waitFor ([&] { return !menuBar.programWindows().contains (menu); }, 2000))
                return true;
        }

        return false;
    };

    // The Song menu open.
    screen.x ({"xdotool", "windowactivate", "--sync", id});
    const auto songMenu = menuBar.open (2);
    ASSERT_TRUE (songMenu.isNotEmpty());
    EXPECT_GE (menuBar.rowsOf (songMenu, 10, "song-menu").size(), 10u);
    EXPECT_TRUE (menus.shoot ("root", "song-menu-open").isValid());
    ASSERT_TRUE (closeMenu (songMenu));

    // Edit > Templates > Add progression > "12-bar blues".
    screen.x ({"xdotool", "windowactivate", "--sync", id});
    auto menu = menuBar.open (1);
    ASSERT_TRUE (menu.isNotEmpty());
    menu = menuBar.openSubmenu (menu, rows.templates, "edit-menu");
    ASSERT_TRUE (menu.isNotEmpty()) << "no Templates submenu";
    menu = menuBar.openSubmenu (menu, rows.addProgression, "templates-menu");
    ASSERT_TRUE (menu.isNotEmpty()) << "no Add progression submenu";
    EXPECT_TRUE (menus.shoot ("root", "add-progression-open").isValid());
    ASSERT_TRUE (menuBar.chooseIn (menu, rows.blues, "progressions"));

    ASSERT_TRUE (go[0].create());
    EXPECT_TRUE (waitFor ([&] { return nthLogValue (program.log, "Riffmill rows: ", 1).isNotEmpty(); }, 20000));
    EXPECT_EQ (nthLogValue (program.log, "Riffmill rows: ", 1), "Verse | Section");
    EXPECT_TRUE (menus.shoot (id, "blues-row-added").isValid());

    // Saved under a name, the sketch file holds the new section's twelve dom7 chords.
    const auto blues = screen.home.getChildFile (".config/Zellbox/Sketches/Blues.json");
    const auto sectionsOf = [&]
    {
        juce::String output;
        engine::test::runPython (readSections, {blues.getFullPathName()}, output);
        return output.trim();
    };
    ASSERT_TRUE (menus.choose (0, rows.saveSketchAs, "sketch-menu"));
    const auto dialog = waitForWindow (screen, "^Save Sketch As$", 10000);
    ASSERT_TRUE (dialog.isNotEmpty()) << windowNames (screen);
    screen.x ({"xdotool", "windowactivate", "--sync", dialog});
    screen.x ({"xdotool", "key", "--delay", "40", "ctrl+a"});
    screen.x ({"xdotool", "type", "--delay", "40", "Blues"});
    screen.x ({"xdotool", "key", "Return"});
    ASSERT_TRUE (waitFor ([&] { return blues.existsAsFile(); }, 10000)) << program.log.loadFileAsString();
    EXPECT_TRUE (waitFor ([&] { return sectionsOf().endsWith (" Section:12:dom7"); }, 5000)) << sectionsOf();

    // Ctrl+Z takes the row back; Save sketch writes the song without it.
    screen.x ({"xdotool", "windowactivate", "--sync", id, "key", "ctrl+z"});
    ASSERT_TRUE (go[1].create());
    EXPECT_TRUE (waitFor ([&] { return nthLogValue (program.log, "Riffmill rows: ", 2).isNotEmpty(); }, 20000));
    EXPECT_EQ (nthLogValue (program.log, "Riffmill rows: ", 2), "Verse");
    ASSERT_TRUE (menus.choose (0, rows.saveSketch, "sketch-menu-save"));
    EXPECT_TRUE (waitFor ([&] { return !sectionsOf().contains ("Section:"); }, 10000)) << sectionsOf();

    // The Patterns menu: its fifteen items and three separators, a picture with those not there yet greyed.
    screen.x ({"xdotool", "windowactivate", "--sync", id});
    const auto patternsMenu = menuBar.open (3);
    ASSERT_TRUE (patternsMenu.isNotEmpty());
    juce::Thread::sleep (300);
    EXPECT_TRUE (menus.shoot ("root", "patterns-menu").isValid());
    EXPECT_GT (windowInfo (screen, patternsMenu).height, 12 * 16) << "twelve items";
    ASSERT_TRUE (closeMenu (patternsMenu));

    // Patterns > "Drum patterns..." opens the drum editor's window.
    screen.x ({"xdotool", "windowactivate", "--sync", id});
    ASSERT_TRUE (menus.choose (3, rows.drumPatterns, "patterns-menu-drums"));
    const auto drumEditor = waitForWindow (screen, "^Drum Pattern$", 20000);
    ASSERT_TRUE (drumEditor.isNotEmpty()) << windowNames (screen);
    EXPECT_TRUE (menus.shoot ("root", "drum-editor-from-menu").isValid());
    for (int attempt = 0; attempt < 3 && screen.mainWindow ("^Drum Pattern$").isNotEmpty(); ++attempt)
    {
        screen.x ({"xdotool", "windowactivate", "--sync", drumEditor, "key", "alt+F4"});
        waitFor ([&] { return screen.mainWindow ("^Drum Pattern$").isEmpty(); }, 5000);
    }

    ASSERT_TRUE (screen.mainWindow ("^Drum Pattern$").isEmpty()) << "the drum editor stayed";

    // Help > "Drum fills": the browser gets the guide's page for that section.
    ASSERT_TRUE (menus.choose (5, rows.drumFills, "help-menu"));
    EXPECT_TRUE (waitFor ([&] { return opened.loadFileAsString().contains ("pat-fills"); }, 20000))
        << opened.loadFileAsString() << "\n"
        << program.log.loadFileAsString();
    EXPECT_FALSE (opened.loadFileAsString().contains ("pat-drums")) << "only the one section";

    EXPECT_TRUE (quitByClosingTheMainWindow (screen, program.program));
}
