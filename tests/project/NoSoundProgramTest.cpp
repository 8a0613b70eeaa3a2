#include "ProgramStartSupport.h"
#include "../app/MenuClicks.h"

#include "../engine/EngineTestSupport.h"
#include "app/Palette.h"

#include <csignal>

// The real program on a display of its own with a window manager, playing through the test JACK server: a song with
// a muted track and the master at -45 dB, opened from the command line. Help > "Why is there no sound?..." is
// clicked as a user clicks it; the window that opens stays above the main window, lists the master as the problem
// and the mute as the thing to check, and its "Set the master to 0 dB" removes that row; Ctrl+S keeps the fixed
// master and the mute, read back by python's XML parser.
namespace
{
using namespace programtest;

/** The area after " @ " in an entry "<name> @ x y w h". */
juce::Rectangle<int> areaOf (const juce::String& entry)
{
    const auto numbers = juce::StringArray::fromTokens (entry.fromLastOccurrenceOf (" @ ", false, false), " ", {});
    return numbers.size() == 4 ? juce::Rectangle<int> (numbers[0].getIntValue(), numbers[1].getIntValue(),
                                                       numbers[2].getIntValue(), numbers[3].getIntValue())
                               : juce::Rectangle<int>();
}
} // namespace

TEST (NoSoundProgram, HelpOpensTheCheckAboveTheWindowAndItsFixReachesTheSavedSong)
{
    if (!engine::test::jackServerAnswers())
        GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

    engine::test::ScopedJackTestLock jackLock;
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto song = screen.home.getChildFile ("songs/quiet/quiet.zellbox");
    ASSERT_TRUE (song.getParentDirectory().createDirectory());
    const auto sine = song.getParentDirectory().getChildFile ("sine.wav");
    juce::ChildProcess sox;
    ASSERT_TRUE (sox.start (juce::StringArray{"sox", "-n", "-r", "48000", "-c", "1", sine.getFullPathName(), "synth",
                                              "3", "sine", "440"}) &&
                 sox.waitForProcessToFinish (30000) && sox.getExitCode() == 0);

    // The master at -45 dB: fader position exp ((-45 - 6) / 20).
    ASSERT_TRUE (song.replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EDIT appVersion=\"0.1.0\"><MASTERVOLUME><PLUGIN type=\"volume\" "
        "volume=\"" +
        juce::String (std::exp (-51.0 / 20.0), 7) +
        "\"/></MASTERVOLUME><TRACK id=\"1001\" name=\"Guitar\" mute=\"1\"><AUDIOCLIP id=\"1002\" name=\"Sine\" "
        "source=\"" +
        sine.getFullPathName() + "\" start=\"0.0\" length=\"3.0\"/></TRACK></EDIT>\n"));

    const auto shots = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-no-sound");
    shots.createDirectory();
    const auto shoot = [&] (const juce::String& window, const juce::String& name)
    { return shootWindow (screen, window, shots.getChildFile (name + ".png")); };

    const auto opened = screen.home.getChildFile ("opened"), fixed = screen.home.getChildFile ("fixed");
    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, {song.getFullPathName()}, log,
                     {"JACK_DEFAULT_SERVER=" + juce::String (std::getenv ("JACK_DEFAULT_SERVER")),
                      "ZELLBOX_TEST_STEPS=wait-for " + opened.getFullPathName() + "\nno-sound\nwait-for " +
                          fixed.getFullPathName() + "\nno-sound"});

    const auto main = waitForWindow (screen, "^quiet  -  Zellbox [0-9.]+$", 30000);
    ASSERT_TRUE (main.isNotEmpty()) << log.loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, main).maximised; }, 10000));

    // Help, then its second row, found in the menu's own picture.
    MenuBarOnScreen menuBar (screen, main, shoot);
    ASSERT_TRUE (menuBar.findWords (6));
    juce::String noSound;

    for (int attempt = 0; attempt < 2 && noSound.isEmpty(); ++attempt)
        if (menuBar.choose (5, 1, "help-menu"))
            noSound = waitForWindow (screen, "^Why is there no sound\\?$", 20000);

    ASSERT_TRUE (noSound.isNotEmpty()) << windowNames (screen) << "\n" << log.loadFileAsString();

    // Owned by the main window, and above it.
    const auto hexOf = [] (const juce::String& id) { return "0x" + juce::String::toHexString (id.getLargeIntValue()); };
    const auto owner = screen.x ({"xprop", "-id", noSound, "WM_TRANSIENT_FOR"});
    EXPECT_TRUE (owner.containsIgnoreCase (hexOf (main))) << owner;
    const auto stacking = screen.x ({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"}).toLowerCase();
    EXPECT_GT (stacking.indexOf (hexOf (noSound)), stacking.indexOf (hexOf (main))) << stacking;
    const auto size = windowInfo (screen, noSound);
    EXPECT_EQ (size.width, 560);
    EXPECT_EQ (size.height, 520);

    ASSERT_TRUE (opened.create());
    ASSERT_TRUE (waitFor ([&] { return logValues (log, "No-sound buttons:").size() == 1; }, 30000))
        << log.loadFileAsString();
    EXPECT_EQ (logValues (log, "No-sound title line:")[0], "1 problem, 1 to check - top of the list first.");
    const auto firstRows = juce::StringArray::fromTokens (logValues (log, "No-sound rows:")[0], "|", {});
    ASSERT_EQ (firstRows.size(), 4) << firstRows.joinIntoString ("|");
    EXPECT_TRUE (firstRows[0].trim().startsWith ("0 The master volume is turned down @")) << firstRows[0];
    EXPECT_TRUE (firstRows[1].trim().startsWith ("1 Muted tracks @")) << firstRows[1];
    EXPECT_TRUE (firstRows[2].trim().startsWith ("2 Playing through ")) << firstRows[2];
    EXPECT_TRUE (firstRows[3].trim().startsWith ("2 No MIDI keyboard found @")) << firstRows[3];

    // The first row's bar is red until the refresh after the fix moves the mute up: the picture says when.
    const auto masterRow = areaOf (firstRows[0].trim());
    const auto barColour = [&]
    {
        const auto shot = shoot (noSound, "no-sound-before-fix");
        return shot.isValid() ? shot.getPixelAt (masterRow.getX() + 2, masterRow.getY() + masterRow.getHeight() / 2)
                              : juce::Colour();
    };
    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) +
                   std::abs (a.getBlue() - b.getBlue()) <
               24;
    };
    ASSERT_TRUE (waitFor ([&] { return near (barColour(), zell::palette::error); }, 10000));
    shoot ("root", "no-sound-window");

    const auto buttons = juce::StringArray::fromTokens (logValues (log, "No-sound buttons:")[0], "|", {});
    ASSERT_TRUE (buttons[0].trim().startsWith ("Set the master to 0 dB @")) << buttons.joinIntoString ("|");
    const auto fix = areaOf (buttons[0].trim()).getCentre();
    screen.x ({"xdotool", "mousemove", "--window", noSound, juce::String (fix.x), juce::String (fix.y), "click", "1"});

    ASSERT_TRUE (waitFor (
        [&]
        {
            const auto shot = shoot (noSound, "no-sound-after-fix");
            return shot.isValid() &&
                   near (shot.getPixelAt (masterRow.getX() + 2, masterRow.getY() + masterRow.getHeight() / 2),
                         zell::palette::warning);
        },
        20000))
        << "the master's row stays";
    shoot ("root", "no-sound-window-after-fix");

    ASSERT_TRUE (fixed.create());
    ASSERT_TRUE (waitFor ([&] { return logValues (log, "No-sound buttons:").size() == 2; }, 30000))
        << log.loadFileAsString();
    EXPECT_EQ (logValues (log, "No-sound title line:")[1], "1 thing to check.");
    EXPECT_FALSE (logValues (log, "No-sound rows:")[1].contains ("master")) << logValues (log, "No-sound rows:")[1];

    const auto savedBefore = song.getLastModificationTime();
    screen.x ({"xdotool", "windowactivate", "--sync", main});
    screen.x ({"xdotool", "key", "ctrl+s"});
    ASSERT_TRUE (waitFor ([&] { return song.getLastModificationTime() != savedBefore; }, 20000))
        << log.loadFileAsString();

    juce::String output;
    ASSERT_EQ (engine::test::runPython (R"(
import sys, math, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
master = root.find('MASTERVOLUME/PLUGIN')
track = next(root.iter('TRACK'))
db = 20 * math.log(float(master.get('volume'))) + 6
print('0 dB' if abs(db) < 0.005 else '%.2f dB' % db, track.get('name'), track.get('mute'))
)",
                                        {song.getFullPathName()}, output),
               0)
        << output;
    EXPECT_EQ (output.trim(), "0 dB Guitar 1");

    // A clean quit, so the next JACK test finds the server free.
    const auto pid = screen.x ({"xdotool", "getwindowpid", main}).trim();
    ASSERT_GT (pid.getIntValue(), 0);
    ::kill (pid.getIntValue(), SIGINT);
    EXPECT_TRUE (waitFor ([&] { return !program.process.isRunning(); }, 30000));
    EXPECT_TRUE (engine::test::waitForJackClientToGo ("Zellbox")) << engine::test::runTool ({"jack_lsp"});
}
