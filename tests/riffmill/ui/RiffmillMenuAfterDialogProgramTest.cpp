#include "RiffmillProgramSupport.h"

#include "../../project/ProgramStartSupport.h"
#include "../../project/ProgramWindowSupport.h"

#include <gtest/gtest.h>

using namespace programtest;

namespace
{
/** One click on a menu word, then the menu once it shows, or empty. */
juce::String openWithOneClick (const DisplayWithWindowManager& screen, MenuBarOnScreen& bar, const juce::String& window,
                               size_t word)
{
    const auto before = bar.programWindows();
    screen.x ({"xdotool", "windowactivate", "--sync", window});
    screen.x ({"xdotool", "mousemove", "--window", window, juce::String (bar.words[word]), "12", "click", "1"});
    return bar.newMenu (before, 4000);
}
} // namespace

// The real program: after the "Save as Style" dialog is saved or cancelled, or the "Guitar Pattern" window is closed,
// a single click on the Patterns word opens its menu, each of twelve times (a click the menu bar drops after a
// window closed would show here as a miss, with a picture of the bar).
TEST (RiffmillMenuAfterDialogProgram, OneClickOpensTheMenuAfterADialogOrEditorCloses)
{
    const size_t saveRow = riffmillMenuRow (3, "Save current sound as Style...");
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    riffmill::Song song;
    song.genre = "50s";
    song.sections.add (twoBars ("Verse", "C", "G"));
    ASSERT_TRUE (writeScratchSketch (screen.home, song).existsAsFile());

    RiffmillProgram program (screen);
    const auto& log = program.log;
    ASSERT_TRUE (program.openRiffmill()) << log.loadFileAsString();
    RiffmillMenuBar menus (screen, program.window, "zellbox-menu-after-dialog");
    ASSERT_TRUE (menus.findWords()) << "no six menu words in " << menus.shots.getFullPathName();

    int missed = 0;
    const size_t guitarRow = riffmillMenuRow (3, "Guitar patterns...");

    for (int round = 0; round < 12; ++round)
    {
        const auto kind = round % 3;
        const juce::String title = kind == 2 ? "^Guitar Pattern$" : "^Save as Style$";
        ASSERT_TRUE (menus.choose (3, kind == 2 ? guitarRow : saveRow, "patterns-menu")) << "round " << round;
        const auto dialog = waitForWindow (screen, title, 10000);
        ASSERT_TRUE (dialog.isNotEmpty()) << windowNames (screen);

        if (kind == 0)
            screen.x ({"xdotool", "type", "--delay", "40", "V" + juce::String (round)});

        for (int attempt = 0; attempt < 5 && screen.mainWindow (title).isNotEmpty(); ++attempt)
        {
            if (kind == 2)
                screen.x ({"xdotool", "windowactivate", "--sync", dialog, "key", "alt+F4"});
            else
                screen.x ({"xdotool", "key", kind == 0 ? "Return" : "Escape"});

            waitFor ([&] { return screen.mainWindow (title).isEmpty(); }, 2000);
        }

        ASSERT_TRUE (screen.mainWindow (title).isEmpty()) << "the dialog stayed";

        const auto menu = openWithOneClick (screen, menus.menuBar, program.window, 3);

        if (menu.isEmpty())
        {
            ++missed;
            menus.shoot (program.window, "missed-" + juce::String (round));
            continue;
        }

        for (int attempt = 0; attempt < 3 && menus.menuBar.programWindows().contains (menu); ++attempt)
        {
            screen.x ({"xdotool", "key", "Escape"});
            waitFor ([&] { return !menus.menuBar.programWindows().contains (menu); }, 2000);
        }
    }

    EXPECT_EQ (missed, 0) << log.loadFileAsString();
    EXPECT_TRUE (quitByClosingTheMainWindow (screen, program.program));
}
