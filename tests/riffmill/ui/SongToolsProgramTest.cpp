#include "RiffmillProgramSupport.h"

#include "../../app/MenuClicks.h"
#include "../../project/ProgramWindowSupport.h"

#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/ui/SongStarterPanel.h"

#include <gtest/gtest.h>

using namespace programtest;

namespace
{
/** The song's section names and whether any holds melody notes, as python3's json reads a sketch file. */
const char* const readSketch = R"(
import sys, json
song = json.load(open(sys.argv[1]))
melody = any(s.get('melNotes') for s in song['sections'])
print(' '.join(s['id'] for s in song['sections']) + (' | melody' if melody else ''))
)";
} // namespace

// On a fresh data folder: the starter button opens "Song starter" over the Riffmill window, a 12-bar blues is
// built and saved, Ctrl+Z brings the song before back, Song > "Melody Maker..." writes a melody that the sketch
// file keeps and the Song menu then names, and Sketch > "New song from Song starter..." opens the starter again.
TEST (SongToolsProgram, TheSongStarterAndTheMelodyMakerFromTheRiffmillWindow)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    RiffmillProgram program (screen);
    ASSERT_TRUE (program.openRiffmill()) << program.log.loadFileAsString();
    const auto id = program.window;
    const auto scratch = screen.home.getChildFile (".config/Zellbox/scratch_sketch.json");
    const auto shots = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-song-tools");
    shots.createDirectory();
    const auto shoot = [&] (const juce::String& window, const juce::String& name)
    { return shootWindow (screen, window, shots.getChildFile (name + ".png")); };

    const auto info = windowInfo (screen, id);
    const juce::Point<int> origin (info.x, info.y + RiffmillWindow::menuBarHeight);
    riffmill::PanelLayoutInput input;
    input.width = info.width;
    input.height = info.height - RiffmillWindow::menuBarHeight;
    input.starterVisible = true;
    const auto withStarter = riffmill::layoutPanel (input);
    input.starterVisible = false;
    const auto withoutStarter = riffmill::layoutPanel (input);

    const auto clickAt = [&] (juce::Point<int> p)
    {
        screen.x ({"xdotool", "mousemove", juce::String (p.x), juce::String (p.y)});
        juce::Thread::sleep (150);
        screen.x ({"xdotool", "click", "1"});
        juce::Thread::sleep (250);
    };
    const auto sketch = [&]
    {
        juce::String output;
        engine::test::runPython (readSketch, {scratch.getFullPathName()}, output);
        return output.trim();
    };
    // Play writes the sketch to its file before the band starts; Stop ends it.
    const auto playAndStop = [&]
    {
        screen.x ({"xdotool", "windowactivate", "--sync", id});
        const auto before = scratch.getLastModificationTime();
        clickAt (withoutStarter.play.getCentre() + origin);
        const auto written = waitFor ([&] { return scratch.getLastModificationTime() != before; }, 10000);
        clickAt (withoutStarter.stop.getCentre() + origin);
        return written;
    };

    ASSERT_TRUE (waitFor ([&] { return scratch.existsAsFile(); }, 10000));
    const auto songBefore = sketch();
    EXPECT_EQ (songBefore, "Verse");

    // The starter button opens the dialog over the Riffmill window.
    screen.x ({"xdotool", "windowactivate", "--sync", id});
    clickAt (withStarter.starter.getCentre() + origin);
    const auto dialog = waitForWindow (screen, "^Song starter$", 10000);
    ASSERT_TRUE (dialog.isNotEmpty()) << program.log.loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, dialog).width == 640; }, 5000))
        << windowInfo (screen, dialog).width << " x " << windowInfo (screen, dialog).height;
    const auto box = windowInfo (screen, dialog);
    EXPECT_EQ (box.height, 560);
    EXPECT_TRUE (juce::Rectangle<int> (info.x, info.y, info.width, info.height)
                     .contains (juce::Rectangle<int> (box.x, box.y, box.width, box.height)))
        << "the dialog is centred over the Riffmill window";
    juce::Thread::sleep (400);
    EXPECT_TRUE (shoot ("root", "starter-open").isValid());

    // "12-bar blues", then "Build song".
    const auto places = zell::starterLayout (640, 560);
    const juce::Point<int> dialogOrigin (box.x, box.y);
    clickAt (places.formButtons[3].getCentre() + dialogOrigin);
    clickAt (places.build.getCentre() + dialogOrigin);
    ASSERT_TRUE (waitFor ([&] { return waitForWindow (screen, "^Song starter$", 100).isEmpty(); }, 10000));
    juce::Thread::sleep (600);
    EXPECT_TRUE (shoot (id, "starter-built").isValid());

    zell::StarterControls controls;
    controls.form = "blues";
    auto spec = zell::starterSpecFrom (riffmill::genreNames(), controls);
    spec.bpm = zell::starterTempo (spec);
    juce::StringArray builtIds;

    for (const auto& section : riffmill::buildStarterSong (spec).sections)
        builtIds.add (section.id);

    ASSERT_TRUE (playAndStop());
    EXPECT_EQ (sketch(), builtIds.joinIntoString (" "));

    // Ctrl+Z brings back the song before.
    screen.x ({"xdotool", "windowactivate", "--sync", id});
    screen.x ({"xdotool", "key", "ctrl+z"});
    juce::Thread::sleep (400);
    ASSERT_TRUE (playAndStop());
    EXPECT_EQ (sketch(), songBefore);

    // Song > "Melody Maker...", then "Write melody".
    const auto melodyRow = riffmillMenuRow (2, "Melody Maker...");
    screen.x ({"xdotool", "windowactivate", "--sync", id});
    MenuBarOnScreen menuBar (screen, id, shoot);
    ASSERT_TRUE (menuBar.findWords (4)) << "no Sketch, Edit, Song and Perform in " << shots.getFullPathName();

    const auto songMenuRow = [&] (const juce::String& shotName)
    {
        screen.x ({"xdotool", "windowactivate", "--sync", id});
        const auto menu = menuBar.open (2);
        juce::Image row;

        if (menu.isNotEmpty())
        {
            const auto rows = menuBar.rowsOf (menu, melodyRow + 1, shotName);
            const auto picture = shoot (menu, shotName);

            if (rows.size() > melodyRow && picture.isValid())
                row = picture.getClippedImage ({0, rows[melodyRow] - 7, picture.getWidth(), 14}).createCopy();

            screen.x ({"xdotool", "key", "Escape"});
            waitFor ([&] { return !menuBar.programWindows().contains (menu); }, 5000);
        }

        return row;
    };
    const auto rowBefore = songMenuRow ("song-menu-before");
    ASSERT_TRUE (rowBefore.isValid());

    screen.x ({"xdotool", "windowactivate", "--sync", id});
    ASSERT_TRUE (menuBar.choose (2, melodyRow, "song-menu"));
    const auto maker = waitForWindow (screen, "^Melody Maker$", 10000);
    ASSERT_TRUE (maker.isNotEmpty()) << program.log.loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, maker).width == 540; }, 5000));
    const auto makerBox = windowInfo (screen, maker);
    screen.x ({"xdotool", "windowactivate", "--sync", maker});
    // The Write melody button: under the help text and the four rows of boxes.
    clickAt ({makerBox.x + 14 + 60, makerBox.y + 14 + 74 + 6 + 4 * 28 + 3 * 6 + 4 + 16});
    juce::Thread::sleep (600);
    EXPECT_TRUE (shoot (maker, "melody-written").isValid());

    // Closing the window (it stays above the Riffmill window, over its toolbar) deletes it.
    screen.x ({"xdotool", "windowactivate", "--sync", maker});
    screen.x ({"xdotool", "key", "alt+F4"});
    ASSERT_TRUE (waitFor ([&] { return waitForWindow (screen, "^Melody Maker$", 100).isEmpty(); }, 10000));

    ASSERT_TRUE (playAndStop());
    EXPECT_EQ (sketch(), songBefore + " | melody");

    // The Song menu's row now reads "Melody Maker (melody written)...": its picture changed.
    const auto rowAfter = songMenuRow ("song-menu-after");
    ASSERT_TRUE (rowAfter.isValid());
    bool changed = rowAfter.getWidth() != rowBefore.getWidth();

    for (int y = 0; y < rowAfter.getHeight() && !changed; ++y)
        for (int x = 0; x < rowAfter.getWidth() && !changed; ++x)
            changed = rowAfter.getPixelAt (x, y) != rowBefore.getPixelAt (x, y);

    EXPECT_TRUE (changed) << "see " << shots.getFullPathName();

    // Sketch > "New song from Song starter..." (the fourth row) opens it too; Escape closes it, building nothing.
    screen.x ({"xdotool", "windowactivate", "--sync", id});
    ASSERT_TRUE (menuBar.choose (0, 3, "sketch-menu"));
    const auto again = waitForWindow (screen, "^Song starter$", 10000);
    ASSERT_TRUE (again.isNotEmpty()) << program.log.loadFileAsString();
    screen.x ({"xdotool", "windowactivate", "--sync", again});
    screen.x ({"xdotool", "key", "Escape"});
    ASSERT_TRUE (waitFor ([&] { return waitForWindow (screen, "^Song starter$", 100).isEmpty(); }, 10000));
    ASSERT_TRUE (playAndStop());
    EXPECT_EQ (sketch(), songBefore + " | melody");
}
