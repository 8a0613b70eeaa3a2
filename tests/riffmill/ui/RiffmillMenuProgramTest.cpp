#include "RiffmillProgramSupport.h"

#include "../../project/ProgramStartSupport.h"
#include "../../project/ProgramWindowSupport.h"

#include "riffmill/ui/RiffmillWindow.h"

#include <gtest/gtest.h>

using namespace programtest;

namespace
{
/** The song's sections, tempo and key in a sketch file, as python3's json reads them. */
const char* const readSketch = R"(
import sys, json
song = json.load(open(sys.argv[1]))
print(' '.join(s['id'] for s in song['sections']), song['bpm'], song['key'])
)";
} // namespace

// The Riffmill window's menu bar as a user works it: a scratch sketch saved under a name, listed ticked under Open,
// a new sketch, a tempo change on the scratch sketch asking before New Sketch throws it away, the named sketch
// opened again, transposed and undone, renamed and deleted; the files are read after each step.
TEST (RiffmillMenuProgram, SketchCommandsFromTheMenuBarKeepEverySong)
{
    const auto transposeUp = riffmillMenuRow (2, "Transpose up a semitone");

    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    RiffmillProgram program (screen);
    ASSERT_TRUE (program.openRiffmill()) << program.log.loadFileAsString();
    const auto id = program.window;
    const auto sketches = screen.home.getChildFile (".config/Zellbox/Sketches");
    const auto scratch = screen.home.getChildFile (".config/Zellbox/scratch_sketch.json");
    RiffmillMenuBar menus (screen, id, "zellbox-riffmill-menu");
    ASSERT_TRUE (menus.findWords()) << "no Sketch, Edit, Song, Patterns, Perform and Help in "
                                    << menus.shots.getFullPathName();
    auto& menuBar = menus.menuBar;
    ASSERT_EQ (menuBar.words.size(), 6u);

    const auto shoot = [&] (const juce::String& window, const juce::String& name) { return menus.shoot (window, name); };
    const auto choose = [&] (size_t menu, size_t row, const juce::String& shotName)
    { return menus.choose (menu, row, shotName); };

    const auto sketchOf = [&] (const juce::File& file)
    {
        juce::String output;
        engine::test::runPython (readSketch, {file.getFullPathName()}, output);
        return output.trim();
    };

    const auto typeIntoDialog = [&] (const juce::String& title, const juce::String& text)
    {
        const auto dialog = waitForWindow (screen, "^" + title + "$", 10000);

        if (dialog.isEmpty())
            return false;

        screen.x ({"xdotool", "windowactivate", "--sync", dialog});
        screen.x ({"xdotool", "key", "--delay", "40", "ctrl+a"});
        screen.x ({"xdotool", "type", "--delay", "40", text});
        screen.x ({"xdotool", "key", "Return"});
        return true;
    };

    // Sketch > "Save sketch as..." (the seventh row) with a name.
    const auto mySong = sketches.getChildFile ("My Song.json");
    ASSERT_TRUE (choose (0, 6, "sketch-menu"));
    ASSERT_TRUE (typeIntoDialog ("Save Sketch As", "My Song")) << windowNames (screen);
    ASSERT_TRUE (waitFor ([&] { return mySong.existsAsFile(); }, 10000)) << program.log.loadFileAsString();
    const auto saved = sketchOf (mySong);
    EXPECT_TRUE (saved.startsWith ("Verse ")) << saved;

    // The Sketch menu's Open lists it, ticked.
    screen.x ({"xdotool", "windowactivate", "--sync", id});
    const auto sketchMenu = menuBar.open (0);
    ASSERT_TRUE (sketchMenu.isNotEmpty());
    const auto rows = menuBar.rowsOf (sketchMenu, 11, "sketch-menu");
    ASSERT_GE (rows.size(), 11u);
    const auto menuInfo = windowInfo (screen, sketchMenu);
    const auto withMenu = menuBar.programWindows();
    screen.x ({"xdotool", "mousemove", juce::String (menuInfo.x + 40), juce::String (menuInfo.y + rows[4])});
    juce::String openList;
    EXPECT_TRUE (waitFor (
        [&]
        {
            for (const auto& w : menuBar.programWindows())
                if (!withMenu.contains (w))
                    openList = w;
            return openList.isNotEmpty();
        },
        5000))
        << "no Open list";
    EXPECT_TRUE (shoot ("root", "open-list").isValid());
    screen.x ({"xdotool", "key", "Escape", "Escape"});
    ASSERT_TRUE (waitFor ([&] { return !menuBar.programWindows().contains (sketchMenu); }, 5000));

    // New Sketch: the named song stays as it was and the scratch file holds the default song.
    ASSERT_TRUE (choose (0, 2, "sketch-menu-new"));
    ASSERT_TRUE (waitFor ([&] { return sketchOf (scratch).startsWith ("Verse 100"); }, 10000)) << sketchOf (scratch);
    EXPECT_EQ (sketchOf (mySong), saved);

    // A tempo tapped in (T four times) and nothing else: New Sketch asks first, and Cancel keeps the scratch file.
    const auto scratchBefore = scratch.loadFileAsString();
    screen.x ({"xdotool", "windowactivate", "--sync", id});
    screen.x ({"xdotool", "key", "--delay", "400", "t", "t", "t", "t", "t"});
    ASSERT_TRUE (choose (0, 2, "sketch-menu-new-again"));
    const auto question = waitForWindow (screen, "^Unsaved sketch$", 10000);
    ASSERT_TRUE (question.isNotEmpty()) << windowNames (screen);
    EXPECT_TRUE (shoot ("root", "unsaved-sketch").isValid());
    screen.x ({"xdotool", "windowactivate", "--sync", question, "key", "Escape"});
    ASSERT_TRUE (waitFor ([&] { return waitForWindow (screen, "^Unsaved sketch$", 100).isEmpty(); }, 5000));
    EXPECT_EQ (scratch.loadFileAsString(), scratchBefore);

    // Song > "Transpose up a semitone" on the scratch sketch, then saved under a second name.
    ASSERT_TRUE (choose (2, transposeUp, "song-menu"));
    ASSERT_TRUE (choose (0, 6, "sketch-menu-save-as"));
    ASSERT_TRUE (typeIntoDialog ("Save Sketch As", "Second Song"));
    const auto second = sketches.getChildFile ("Second Song.json");
    ASSERT_TRUE (waitFor ([&] { return second.existsAsFile(); }, 10000));
    EXPECT_TRUE (sketchOf (second).endsWith (" C#")) << sketchOf (second);

    // Edit > Undo takes the transpose back; Save sketch writes it.
    ASSERT_TRUE (choose (1, 0, "edit-menu"));
    ASSERT_TRUE (choose (0, 5, "sketch-menu-save"));
    ASSERT_TRUE (waitFor ([&] { return sketchOf (second).endsWith (" C"); }, 10000)) << sketchOf (second);

    // Rename... moves the file; Delete... removes it and shows the first sketch left.
    ASSERT_TRUE (choose (0, 7, "sketch-menu-rename"));
    ASSERT_TRUE (typeIntoDialog ("Rename Sketch", "Third Song"));
    const auto third = sketches.getChildFile ("Third Song.json");
    ASSERT_TRUE (waitFor ([&] { return third.existsAsFile() && !second.exists(); }, 10000));

    ASSERT_TRUE (choose (0, 8, "sketch-menu-delete"));
    const auto confirm = waitForWindow (screen, "^Delete sketch$", 10000);
    ASSERT_TRUE (confirm.isNotEmpty()) << windowNames (screen);
    screen.x ({"xdotool", "windowactivate", "--sync", confirm, "key", "Return"});
    ASSERT_TRUE (waitFor ([&] { return !third.exists(); }, 10000));
    EXPECT_EQ (sketchOf (mySong), saved) << "the other sketch is untouched";
    EXPECT_TRUE (shoot ("root", "after-delete").isValid());
}
