#include "RiffmillProgramSupport.h"

#include "../../project/ProgramStartSupport.h"
#include "../../project/ProgramWindowSupport.h"
#include "engine/devices/DeviceTestSupport.h"
#include "riffmill/ui/RiffmillPanelLayout.h"

using namespace programtest;

// The real program on the JACK server: a style saved from the Patterns menu, the Variation box's list opened and
// closed with Escape, Play and Stop clicked, and then one click on the Patterns word opens its menu, which stays open
// (a picture of it) rather than shutting itself again moments after the mouse came up.
TEST (JackMenuAfterPlayProgram, OneClickOpensThePatternsMenuAfterAListPlayAndStop)
{
    if (!engine::test::jackServerAnswers())
        GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

    const size_t saveRow = riffmillMenuRow (3, "Save current sound as Style...");

    const engine::test::ScopedJackTestLock jackLock;
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    riffmill::Song song;
    song.bpm = 120;
    song.genre = "50s";
    song.sections.add (twoBars ("Verse", "C", "G"));
    ASSERT_TRUE (writeScratchSketch (screen.home, song).existsAsFile());

    const auto portsBefore = engine::test::portsBeforeOpening();
    const auto go = screen.home.getChildFile ("go2");
    RiffmillProgram program (screen, {"wait-for " + go.getFullPathName(), "riffmill"});
    const auto& log = program.log;
    ASSERT_TRUE (program.openRiffmill()) << log.loadFileAsString();
    const auto id = program.window;
    const auto outputs = engine::test::waitForNewOutputPorts (portsBefore);
    ASSERT_EQ (outputs.size(), 2) << outputs.joinIntoString (", ") << "\n" << log.loadFileAsString();

    RiffmillMenuBar menus (screen, id, "zellbox-menu-after-play");
    ASSERT_TRUE (menus.findWords()) << "no six menu words in " << menus.shots.getFullPathName();

    ASSERT_TRUE (menus.choose (3, saveRow, "patterns-menu-save"));
    ASSERT_TRUE (waitForWindow (screen, "^Save as Style$", 10000).isNotEmpty()) << windowNames (screen);
    screen.x ({"xdotool", "type", "--delay", "40", "My Ballad"});
    screen.x ({"xdotool", "key", "Return"});
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^Save as Style$").isEmpty(); }, 10000));

    // The Riffmill window made again lists the style in its Variation box; its list opens and Escape closes it.
    ASSERT_TRUE (go.create());
    ASSERT_TRUE (waitFor ([&] { return nthLogValue (log, "Riffmill variations: ", 1).endsWith ("My Ballad"); }, 20000))
        << log.loadFileAsString();
    const auto info = windowInfo (screen, id);
    const auto variationBox = juce::Rectangle<int>::fromString (nthLogValue (log, "Riffmill variation box: ", 0));
    ASSERT_FALSE (variationBox.isEmpty());
    const auto list =
        openPopupMenuAt (screen, menus.menuBar, (variationBox + juce::Point<int> (info.x, info.y)).getCentre());
    ASSERT_TRUE (list.isNotEmpty()) << "the Variation box did not open";
    screen.x ({"xdotool", "key", "Escape"});
    ASSERT_TRUE (waitFor ([&] { return !menus.menuBar.programWindows().contains (list); }, 5000));

    // Play, then Stop once the band sounds.
    const auto layout = riffmillPanelLayout (info, song);
    const auto clickButton = [&] (juce::Rectangle<int> button) { clickOnRiffmillPanel (screen, info, button); };

    BandTake take (screen.home.getChildFile ("band.wav"), outputs, 6);
    ASSERT_TRUE (take.started);
    take.until (0.5);
    clickButton (layout.play);
    take.until (take.since() + 2.0);
    clickButton (layout.stop);

    // The window activated as a user would, one click on Patterns: the menu shows and is still there a moment later.
    const auto before = menus.menuBar.programWindows();
    screen.x ({"xdotool", "windowactivate", "--sync", id});
    screen.x ({"xdotool", "mousemove", "--window", id, juce::String (menus.menuBar.words[3]), "12", "click", "1"});
    const auto menu = menus.menuBar.newMenu (before, 5000);
    ASSERT_TRUE (menu.isNotEmpty()) << "no menu showed\n" << log.loadFileAsString();
    const auto closedAgain = waitFor ([&] { return !menus.menuBar.programWindows().contains (menu); }, 1500);
    EXPECT_FALSE (closedAgain) << "the menu closed by itself\n" << log.loadFileAsString();

    if (!closedAgain)
    {
        EXPECT_GE (menus.menuBar.rowsOf (menu, saveRow + 1, "patterns-menu-after-stop").size(), saveRow + 1);
        screen.x ({"xdotool", "key", "Escape"});
        EXPECT_TRUE (waitFor ([&] { return !menus.menuBar.programWindows().contains (menu); }, 5000));
    }

    EXPECT_TRUE (quitByClosingTheMainWindow (screen, program.program));
}
