#include "../project/ProgramStartSupport.h"

#include "../engine/EngineTestSupport.h"
#include "ClipComponentTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The real program on a display of its own with a window manager: a right click on a clip opens its menu, and
// Gain > Normalise, chosen with the keys, sets the clip's gain, which Ctrl+S writes to the song, read back by python's
// XML parser.
namespace
{
using namespace programtest;

/** The box around the rows that hold a run of at least minRun pixels near a colour: the clip's strip, not the
    track's colour bar beside its header nor the mixer strip's top. */
juce::Rectangle<int> stripOf (const juce::Image& image, juce::Colour colour, int minRun)
{
    juce::Rectangle<int> box;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0, run = 0; x <= image.getWidth(); ++x)
        {
            if (x < image.getWidth() && cliptest::distance (image.getPixelAt (x, y), colour) <= 12)
            {
                ++run;
                continue;
            }

            if (run >= minRun)
                box = box.isEmpty() ? juce::Rectangle<int> (x - run, y, run, 1) : box.getUnion ({x - run, y, run, 1});

            run = 0;
        }

    return box;
}
} // namespace

TEST (ClipMenuProgram, ARightClickOpensTheMenuAndNormaliseSetsTheGain)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";
    const auto song = screen.home.getChildFile ("songs/menu/menu.zellbox");
    ASSERT_TRUE (song.getParentDirectory().createDirectory());
    const auto sine = song.getParentDirectory().getChildFile ("sine.wav");
    juce::ChildProcess sox;
    ASSERT_TRUE (sox.start (juce::StringArray{"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", sine.getFullPathName(),
                                              "synth", "6", "sine", "220", "norm", "-6"}) &&
                 sox.waitForProcessToFinish (30000) && sox.getExitCode() == 0);
    ASSERT_TRUE (song.replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EDIT appVersion=\"0.1.0\"><TRACK id=\"1001\" name=\"Guitar\" "
        "colour=\"ffe74c3c\"><AUDIOCLIP id=\"1002\" name=\"Sine\" source=\"" +
        sine.getFullPathName() + "\" start=\"1.0\" length=\"3.0\" offset=\"0.5\" gain=\"-3\"/></TRACK></EDIT>\n"));
    const auto shots = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-clip-menu");
    shots.createDirectory();
    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, {song.getFullPathName()}, log);

    const auto main = waitForWindow (screen, "^menu  -  Zellbox [0-9.]+$", 30000);
    ASSERT_TRUE (main.isNotEmpty()) << log.loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, main).maximised; }, 10000));

    const auto shoot = [&] (const juce::String& window, const juce::String& name)
    {
        const auto file = shots.getChildFile (name + ".png");
        screen.x ({"import", "-window", window, file.getFullPathName()});

        if (const char* keep = std::getenv ("ZELLBOX_KEEP_SCREENSHOTS"); keep != nullptr && *keep != 0)
            file.copyFileTo (juce::File (keep).getChildFile (file.getFileName()));

        return juce::ImageFileFormat::loadFrom (file);
    };

    // The top edge of the clip, drawn in its track's colour; the body under it is a row of about 95 pixels.
    juce::Rectangle<int> clip;
    ASSERT_TRUE (waitFor (
        [&]
        {
            const auto shot = shoot (main, "window");
            clip = shot.isValid() ? stripOf (shot, juce::Colour (0xffe74c3c), 250) : juce::Rectangle<int>();
            return clip.getWidth() > 250;
        },
        20000))
        << clip.toString().toStdString();

    const auto pid = screen.x ({"xdotool", "getwindowpid", main}).trim();
    ASSERT_GT (pid.getIntValue(), 0);
    const auto programWindows = [&] {
        return juce::StringArray::fromLines (
            screen.x ({"xdotool", "search", "--onlyvisible", "--pid", pid, "."}).trim());
    };

    // A right click in the clip's lower body: the menu opens after the release, in a window of its own.
    const auto before = programWindows();
    screen.x ({"xdotool", "mousemove", "--window", main, juce::String (clip.getCentreX() + 40),
               juce::String (clip.getY() + 75), "click", "3"});
    juce::String menu;
    ASSERT_TRUE (waitFor (
        [&]
        {
            for (const auto& id : programWindows())
                if (!before.contains (id) &&
                    screen.x ({"xwininfo", "-id", id}).fromFirstOccurrenceOf ("Height:", false, false).getIntValue() >
                        200)
                    menu = id;

            return menu.isNotEmpty();
        },
        10000))
        << windowNames (screen);
    ASSERT_TRUE (shootsText (screen, menu, "clip-menu"));
    shoot ("root", "clip-menu");

    // Without the timeline's commands the first item that can be chosen is the Gain submenu; its first is Normalise.
    screen.x ({"xdotool", "key", "--delay", "150", "Down", "Right", "Return"});
    ASSERT_TRUE (waitFor ([&] { return !programWindows().contains (menu); }, 10000));

    // Ctrl+S, then the clip's gain and fade-out as python's XML parser reads them from the song.
    const auto saveAndRead = [&]() -> std::pair<double, double>
    {
        // By the text: two saves within a second keep the same modification time.
        const auto savedBefore = song.loadFileAsString();
        screen.x ({"xdotool", "windowactivate", "--sync", main});
        screen.x ({"xdotool", "key", "ctrl+s"});

        if (!waitFor ([&] { return song.loadFileAsString() != savedBefore; }, 20000))
        {
            ADD_FAILURE() << "not saved; " << log.loadFileAsString();
            return {};
        }

        juce::String output;
        EXPECT_EQ (engine::test::runPython ("import sys, xml.etree.ElementTree as ET\n"
                                            "clip = next(ET.parse(sys.argv[1]).getroot().iter('AUDIOCLIP'))\n"
                                            "print(clip.get('gain', '0'), clip.get('fadeOut', '0'))\n",
                                            {song.getFullPathName()}, output),
                   0)
            << output;
        const auto values = juce::StringArray::fromTokens (output.trim(), " ", "");
        return {values[0].getDoubleValue(), values[1].getDoubleValue()};
    };

    EXPECT_NEAR (saveAndRead().first, 5.7, 0.05);

    // The fade-out handle at the clip's top right corner, dragged about a second to the left.
    const auto handleX = clip.getRight() - 3, handleY = clip.getY() + 5;
    screen.x (
        {"xdotool", "mousemove", "--window", main, juce::String (handleX), juce::String (handleY), "mousedown", "1"});

    for (int step = 1; step <= 10; ++step)
        screen.x (
            {"xdotool", "mousemove", "--window", main, juce::String (handleX - step * 10), juce::String (handleY)});

    screen.x ({"xdotool", "mouseup", "1"});
    const auto faded = saveAndRead();
    EXPECT_NEAR (faded.first, 5.7, 0.05);
    EXPECT_GT (faded.second, 0.8) << "the drag set a fade";
    shoot (main, "faded");

    // One Ctrl+Z takes back the fade alone: Normalise before it stays.
    screen.x ({"xdotool", "key", "ctrl+z"});
    const auto undone = saveAndRead();
    EXPECT_LT (undone.second, 0.01);
    EXPECT_NEAR (undone.first, 5.7, 0.05);
}
