#include "../project/ProgramStartSupport.h"
#include "../app/MenuClicks.h"

#include "../engine/EngineTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The real program on a display of its own with a window manager: Preferences > "Short fades at cut edges" switched
// off and on by mouse gives a clip that starts inside its file its automatic fade-in, which Ctrl+S writes
// to the song, read back by python's XML parser.
namespace
{
using namespace programtest;

} // namespace

TEST (EdgeFadesProgram, TheSwitchGivesACutClipItsFadeAndTheSongKeepsIt)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";
    const auto song = screen.home.getChildFile ("songs/fades/fades.zellbox");
    ASSERT_TRUE (song.getParentDirectory().createDirectory());
    const auto sine = song.getParentDirectory().getChildFile ("sine.wav");
    juce::ChildProcess sox;
    ASSERT_TRUE (sox.start (juce::StringArray{"sox", "-n", "-r", "44100", "-c", "1", sine.getFullPathName(), "synth",
                                              "6", "sine", "220"}) &&
                 sox.waitForProcessToFinish (30000) && sox.getExitCode() == 0);
    ASSERT_TRUE (song.replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EDIT appVersion=\"0.1.0\"><TRACK id=\"1001\" name=\"Guitar\">"
        "<AUDIOCLIP id=\"1002\" name=\"Sine\" source=\"" +
        sine.getFullPathName() + "\" start=\"1.0\" length=\"3.0\" offset=\"0.5\"/></TRACK></EDIT>\n"));
    const auto shots = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-edge-fades");
    shots.createDirectory();
    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, {song.getFullPathName()}, log);

    const auto main = waitForWindow (screen, "^fades  -  Zellbox [0-9.]+$", 30000);
    ASSERT_TRUE (main.isNotEmpty()) << log.loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, main).maximised; }, 10000));

    const auto shoot = [&] (const juce::String& window, const juce::String& name)
    { return shootWindow (screen, window, shots.getChildFile (name + ".png")); };

    MenuBarOnScreen menuBar (screen, main, shoot);
    ASSERT_TRUE (menuBar.findWords (6));

    // Opens Preferences and clicks the switch, the sixth row, under the two settings windows, UI size, On Stop and
    // Warp audio, found in the menu's own picture; the shot shows the toast after.
    const auto flipEdgeFades = [&] (const juce::String& shotName) -> ::testing::AssertionResult
    {
        if (auto chosen = menuBar.choose (3, 5, shotName + "-menu-only"); !chosen)
            return chosen;

        juce::Thread::sleep (300);
        shoot (main, shotName);
        return ::testing::AssertionSuccess();
    };

    const auto settings = screen.home.getChildFile (".config/Zellbox/Zellbox.settings");
    const auto stored = [&] { return settings.loadFileAsString().contains ("name=\"edgeFades\" val=\"0\""); };
    ASSERT_TRUE (flipEdgeFades ("edge-fades-off"));
    EXPECT_TRUE (waitFor (stored, 10000)) << settings.loadFileAsString();
    ASSERT_TRUE (flipEdgeFades ("edge-fades-on"));
    EXPECT_TRUE (waitFor ([&] { return !stored(); }, 10000));

    const auto savedBefore = song.getLastModificationTime();
    screen.x ({"xdotool", "windowactivate", "--sync", main});
    screen.x ({"xdotool", "key", "ctrl+s"});
    ASSERT_TRUE (waitFor ([&] { return song.getLastModificationTime() != savedBefore; }, 20000))
        << log.loadFileAsString();

    juce::String output;
    ASSERT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
values = {v.get('name'): v.get('val') for v in ET.parse(sys.argv[1]).getroot().iter('VALUE')}
clip = next(ET.parse(sys.argv[2]).getroot().iter('AUDIOCLIP'))
print(values.get('edgeFades'), clip.get('fadeIn'), clip.get('zellAutoFadeIn'), clip.get('fadeOut'), clip.get('zellAutoFadeOut'))
)",
                                        {settings.getFullPathName(), song.getFullPathName()}, output),
               0)
        << output;
    const auto values = juce::StringArray::fromTokens (output.trim(), " ", "");
    ASSERT_EQ (values.size(), 5) << output;
    EXPECT_EQ (values[0], "1");
    EXPECT_NEAR (values[1].getDoubleValue(), 0.004, 1.0e-9) << output;
    EXPECT_EQ (values[2], "1");
    EXPECT_NEAR (values[3].getDoubleValue(), 0.004, 1.0e-9) << "it ends inside its file too";
    EXPECT_EQ (values[4], "1");
}
