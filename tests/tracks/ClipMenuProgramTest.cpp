#include "../project/ProgramStartSupport.h"

#include "../app/MenuPictures.h"

#include "../engine/EngineTestSupport.h"
#include "ClipComponentTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The real program on a display of its own with a window manager: a right click on a clip opens its menu, and
// Gain > Normalise, chosen with the keys, sets the clip's gain, which Ctrl+S writes to the song, read back by python's
// XML parser; at a desktop scale other than 1 the menu still opens at the pointer.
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

/** The real program on a song of one clip that starts half a second into its sox-made sine, at a desktop scale;
    it finds the clip's top edge in the main window and opens the clip's menu with a right click. */
struct ClipMenuOnDisplay
{
    explicit ClipMenuOnDisplay (const juce::String& screenSize = "1600x1000x24") : screen (screenSize) {}

    DisplayWithWindowManager screen;
    juce::File song = screen.home.getChildFile ("songs/menu/menu.zellbox");
    juce::File log = screen.home.getChildFile ("program.log");
    juce::File shots = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-clip-menu");
    std::unique_ptr<Program> program;
    juce::String main, pid;
    juce::Rectangle<int> clip;

    /** Whether the program showed the song and its clip; failures are reported as they happen. */
    bool start (float desktopScale)
    {
        if (!screen.ready)
        {
            ADD_FAILURE() << "no X server with openbox";
            return false;
        }

        const auto sine = song.getSiblingFile ("sine.wav");
        juce::ChildProcess sox;

        if (!song.getParentDirectory().createDirectory() ||
            !sox.start (juce::StringArray{"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", sine.getFullPathName(),
                                          "synth", "6", "sine", "220", "norm", "-6"}) ||
            !sox.waitForProcessToFinish (30000) || sox.getExitCode() != 0)
        {
            ADD_FAILURE() << "sox could not make the sine";
            return false;
        }

        EXPECT_TRUE (song.replaceWithText (
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EDIT appVersion=\"0.1.0\"><TRACK id=\"1001\" name=\"Guitar\" "
            "colour=\"ffe74c3c\"><AUDIOCLIP id=\"1002\" name=\"Sine\" source=\"" +
            sine.getFullPathName() + "\" start=\"1.0\" length=\"3.0\" offset=\"0.5\" gain=\"-3\"/></TRACK></EDIT>\n"));

        if (desktopScale != 1.0f)
        {
            const auto settings = screen.home.getChildFile (".config/Zellbox/Zellbox.settings");
            EXPECT_TRUE (settings.getParentDirectory().createDirectory() &&
                         settings.replaceWithText ("<PROPERTIES><VALUE name=\"uiScale\" val=\"" +
                                                   juce::String (desktopScale) + "\"/></PROPERTIES>\n"));
        }

        shots.createDirectory();
        program = std::make_unique<Program> (screen, juce::StringArray{song.getFullPathName()}, log);
        main = waitForWindow (screen, "^menu  -  Zellbox [0-9.]+$", 30000);

        if (main.isEmpty())
        {
            ADD_FAILURE() << "no main window; " << log.loadFileAsString();
            return false;
        }

        if (!waitFor ([&] { return windowInfo (screen, main).maximised; }, 10000))
        {
            ADD_FAILURE() << "the main window was not maximised";
            return false;
        }

        // The top edge of the clip, drawn in its track's colour; the body under it is a row of about 95 pixels
        // (times the scale).
        const auto minRun = juce::roundToInt (250 * desktopScale);
        const auto found = waitFor (
            [&]
            {
                const auto shot = shoot (main, "window");
                clip = shot.isValid() ? stripOf (shot, juce::Colour (0xffe74c3c), minRun) : juce::Rectangle<int>();
                return clip.getWidth() > minRun;
            },
            20000);

        if (!found)
        {
            ADD_FAILURE() << "no clip in the window: " << clip.toString();
            return false;
        }

        pid = screen.x ({"xdotool", "getwindowpid", main}).trim();
        return pid.getIntValue() > 0;
    }

    juce::Image shoot (const juce::String& window, const juce::String& name) const
    {
        return shootWindow (screen, window, shots.getChildFile (name + ".png"));
    }

    juce::StringArray programWindows() const
    {
        return juce::StringArray::fromLines (
            screen.x ({"xdotool", "search", "--onlyvisible", "--pid", pid, "."}).trim());
    }

    /** A right click at a point of the main window; the menu's window that opens after the release, or empty. */
    juce::String rightClickForMenu (juce::Point<int> inWindow) const
    {
        const auto before = programWindows();
        screen.x ({"xdotool", "mousemove", "--window", main, juce::String (inWindow.x), juce::String (inWindow.y),
                   "click", "3"});
        juce::String menu;
        const auto opened = waitFor (
            [&]
            {
                for (const auto& id : programWindows())
                    if (!before.contains (id) && screen.x ({"xwininfo", "-id", id})
                                                         .fromFirstOccurrenceOf ("Height:", false, false)
                                                         .getIntValue() > 200)
                        menu = id;

                return menu.isNotEmpty();
            },
            10000);

        if (!opened)
            ADD_FAILURE() << "no menu opened; " << windowNames (screen);

        return menu;
    }
};
} // namespace

TEST (ClipMenuProgram, ARightClickOpensTheMenuAndNormaliseSetsTheGain)
{
    ClipMenuOnDisplay on;
    ASSERT_TRUE (on.start (1.0f));
    auto& screen = on.screen;
    const auto& main = on.main;
    const auto& clip = on.clip;
    const auto& song = on.song;
    const auto& log = on.log;
    const auto programWindows = [&] { return on.programWindows(); };
    const auto shoot = [&] (const juce::String& window, const juce::String& name) { return on.shoot (window, name); };

    // A right click in the clip's lower body: the menu opens after the release, in a window of its own.
    const auto menu = on.rightClickForMenu ({clip.getCentreX() + 40, clip.getY() + 75});
    ASSERT_TRUE (menu.isNotEmpty());
    ASSERT_TRUE (shootsText (screen, menu, "clip-menu"));
    shoot ("root", "clip-menu");

    // The Gain submenu is the ninth row (after Undo, Redo, the split and the glue rows, the bounce and the send to the
    // Comp track), found in the menu's picture; its first item is Normalise.
    const auto pointAt = [&] (const juce::String& window, int y)
    {
        const auto box = windowInfo (screen, window);
        screen.x ({"xdotool", "mousemove", juce::String (box.x + 40), juce::String (box.y + y)});
        juce::Thread::sleep (250);
        screen.x ({"xdotool", "mousemove", juce::String (box.x + 44), juce::String (box.y + y)});
        juce::Thread::sleep (250);
    };

    const auto rows = menuRowsIn (shoot (menu, "clip-menu-rows"));
    ASSERT_GT (rows.size(), 8u);
    const auto before = programWindows();
    pointAt (menu, rows[8]);
    juce::String gain;
    ASSERT_TRUE (waitFor (
        [&]
        {
            for (const auto& id : programWindows())
                if (!before.contains (id))
                    gain = id;

            return gain.isNotEmpty();
        },
        10000));
    juce::Thread::sleep (300);
    const auto gainRows = menuRowsIn (shoot (gain, "gain-menu"));
    ASSERT_FALSE (gainRows.empty());
    pointAt (gain, gainRows[0]);
    screen.x ({"xdotool", "click", "1"});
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

// At a desktop scale of 1.5 the menu opens where the right click was: its left edge at the pointer, and beside it
// (where the menu is taller than the room below the pointer, the framework moves it up to fit the screen). The screen
// is tall enough for the whole menu in one column: a menu too tall for the screen splits into columns and moves left.
TEST (ClipMenuProgram, AtADesktopScaleTheMenuOpensAtThePointer)
{
    ClipMenuOnDisplay on ("1600x1600x24"); // the whole clip menu fits one column at this scale
    ASSERT_TRUE (on.start (1.5f));

    const juce::Point<int> inWindow{on.clip.getCentreX(), on.clip.getY() + 100};
    const auto window = windowInfo (on.screen, on.main);
    const auto pointer = inWindow + juce::Point<int> (window.x, window.y);
    const auto menu = on.rightClickForMenu (inWindow);
    ASSERT_TRUE (menu.isNotEmpty());
    ASSERT_TRUE (shootsText (on.screen, menu, "clip-menu-scaled"));
    on.shoot ("root", "clip-menu-scaled");

    const auto box = windowInfo (on.screen, menu);
    constexpr int slack = 6; // rounding through the scale, both ways
    EXPECT_NEAR (box.x, pointer.x, slack)
        << "menu at " << box.x << ", " << box.y << ", pointer at " << pointer.toString();
    EXPECT_TRUE (box.y - slack <= pointer.y && pointer.y <= box.y + box.height + slack)
        << "menu at " << box.x << ", " << box.y << " (" << box.height << " high), pointer at " << pointer.toString();
    on.screen.x ({"xdotool", "key", "Escape"});
}
