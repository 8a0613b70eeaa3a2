#include "../project/ProgramStartSupport.h"
#include "../app/MenuClicks.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The real program on a display of its own: View > "Floating master (meter, volume, mono check)" opens the Master
// window beside the docked mixer and its master panel, Preferences > "Audio & input settings..." the settings
// window, and the master panel's "+ Add effect" adds a limiter that Ctrl+S keeps. The shots are for a person to look
// at. Menus are clicked at their rows as found in their own pictures, whichever items are offered yet.
namespace
{
using namespace programtest;

/** The program on a one-track song in a home of its own, its main window maximised and its menu bar's words found;
    the steps, when given, go to the program. */
struct MasterProgram : public ::testing::Test
{
    void start (const juce::String& steps = {})
    {
        ASSERT_TRUE (screen.ready) << "no X server with openbox";
        ASSERT_TRUE (song.getParentDirectory().createDirectory());
        ASSERT_TRUE (song.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EDIT appVersion=\"0.1.0\">"
                                           "<TRACK id=\"1001\" name=\"Guitar\"/></EDIT>\n"));
        ASSERT_TRUE (shots.createDirectory());
        program = std::make_unique<Program> (screen, juce::StringArray{song.getFullPathName()}, log,
                                             steps.isEmpty() ? juce::StringArray{}
                                                             : juce::StringArray{"ZELLBOX_TEST_STEPS=" + steps});
        main = waitForWindow (screen, "^fixture  -  Zellbox [0-9.]+$", 30000);
        ASSERT_TRUE (main.isNotEmpty()) << log.loadFileAsString();
        ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, main).maximised; }, 10000));
        ASSERT_TRUE (waitFor (
            [&]
            {
                const auto shot = shoot (main, "window");
                words = shot.isValid() ? menuBarWordsIn (shot) : std::vector<int>{};
                return words.size() >= 6;
            },
            20000))
            << "no menu bar in " << shots.getChildFile ("window.png").getFullPathName();
    }

    juce::Image shoot (const juce::String& window, const juce::String& name)
    {
        const auto file = shots.getChildFile (name + ".png");
        file.deleteFile();
        screen.x ({"import", "-window", window, file.getFullPathName()});

        if (const char* keep = std::getenv ("ZELLBOX_KEEP_SCREENSHOTS"); keep != nullptr && *keep != 0)
            file.copyFileTo (juce::File (keep).getChildFile (file.getFileName()));

        return juce::ImageFileFormat::loadFrom (file);
    }

    juce::StringArray menuWindows()
    {
        return juce::StringArray::fromLines (
            screen.x ({"xdotool", "search", "--onlyvisible", "--name", "^menu$"}).trim());
    }

    /** The menu window that a click at (x, y) of the screen opened (on top of those already open); a click that came
        while the window manager was still handing the focus over may be lost, so it is given again. */
    juce::String clickForMenu (juce::Point<int> at)
    {
        const auto before = menuWindows();
        juce::String found;

        for (int attempt = 0; attempt < 3 && found.isEmpty(); ++attempt)
        {
            screen.x ({"xdotool", "mousemove", juce::String (at.x), juce::String (at.y), "click", "1"});
            waitFor (
                [&]
                {
                    for (const auto& id : menuWindows())
                        if (!before.contains (id) && windowInfo (screen, id).height > 40)
                            found = id;

                    return found.isNotEmpty();
                },
                6000);
        }

        // The menu paints a moment after it maps.
        juce::Thread::sleep (600);
        return found;
    }

    /** Where a row of a menu window is on the screen, its rows found in its picture; (-1, -1) without that row. */
    juce::Point<int> menuRow (const juce::String& menu, int row, const juce::String& shotName)
    {
        const auto rows = menuRowsIn (shoot (menu, shotName));

        if ((int)rows.size() <= row)
            return {-1, -1};

        const auto box = windowInfo (screen, menu);
        return {box.x + 60, box.y + rows[(size_t)row]};
    }

    /** Opens a menu of the menu bar and clicks its row; the window of that title it opened, or empty. */
    juce::String chooseFromMenuBar (int menuIndex, int row, const juce::String& window, const juce::String& shotName)
    {
        const auto bar = windowInfo (screen, main);
        const auto menu = clickForMenu ({bar.x + words[(size_t)menuIndex], bar.y + 15});

        if (menu.isEmpty())
            return {};

        const auto at = menuRow (menu, row, shotName);

        if (at.x < 0)
            return {};

        restAndClick (screen, at);
        return waitForWindow (screen, window, 8000);
    }

    DisplayWithWindowManager screen;
    const juce::File song = screen.home.getChildFile ("songs/fixture/fixture.zellbox");
    const juce::File shots = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("zellbox-master")
                                 .getChildFile (::testing::UnitTest::GetInstance()->current_test_info()->name());
    const juce::File log = screen.home.getChildFile ("program.log");
    std::unique_ptr<Program> program;
    juce::String main;
    std::vector<int> words;
};

/** What follows key on the last line of the log that starts with it. */
juce::String logLine (const juce::File& log, const juce::String& key)
{
    juce::String found;

    for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
        if (line.startsWith (key))
            found = line.fromFirstOccurrenceOf (key, false, false);

    return found;
}
} // namespace

TEST_F (MasterProgram, TheViewMenuOpensTheMasterMeterAndPreferencesTheAudioSettings)
{
    start();

    // View: Browser, Mixer, Keyboard, Tempo track, Key track and Chord track, then the floating master.
    const auto meter = chooseFromMenuBar (2, 6, "^Master$", "view-menu");
    ASSERT_TRUE (meter.isNotEmpty()) << windowNames (screen);
    const auto meterInfo = windowInfo (screen, meter);
    EXPECT_GE (meterInfo.width, 170);
    EXPECT_GE (meterInfo.height, 300);
    EXPECT_TRUE (shoot ("root", "master-meter").isValid());

    // Preferences: the settings window first.
    const auto settings = chooseFromMenuBar (3, 0, "^Audio & Input Settings$", "preferences-menu");
    ASSERT_TRUE (settings.isNotEmpty()) << windowNames (screen);
    EXPECT_TRUE (shoot ("root", "audio-settings").isValid());
}

TEST_F (MasterProgram, AddEffectLimiterOnTheMasterPanelIsSavedInTheMasterList)
{
    const auto go = screen.home.getChildFile ("go");
    start ("wait-for " + go.getFullPathName() + "\nmaster");
    ASSERT_TRUE (go.create());
    ASSERT_TRUE (waitFor ([&] { return logLine (log, "Master add button: ").isNotEmpty(); }, 20000))
        << log.loadFileAsString();
    const auto button = juce::Rectangle<int>::fromString (logLine (log, "Master add button: "));
    ASSERT_FALSE (button.isEmpty()) << log.loadFileAsString();
    const auto window = windowInfo (screen, main);
    const auto add = button.getCentre() + juce::Point<int> (window.x, window.y);
    EXPECT_TRUE (shoot ("root", "master-panel").isValid());

    // The add menu: "Add Master Strip  (gate + EQ + compressor)", then the "Add effect" submenu, whose third row is
    // Limiter. Resting on the submenu's row opens it.
    const auto menu = clickForMenu (add);
    ASSERT_TRUE (menu.isNotEmpty()) << "no add menu; " << windowNames (screen);
    const auto effects = menuRow (menu, 1, "add-menu");
    ASSERT_GE (effects.x, 0) << "see " << shots.getChildFile ("add-menu.png").getFullPathName();
    const auto menusBefore = menuWindows();
    juce::String submenu;

    for (int attempt = 0; attempt < 3 && submenu.isEmpty(); ++attempt)
    {
        screen.x ({"xdotool", "mousemove", juce::String (effects.x - 10 + 10 * attempt), juce::String (effects.y)});
        waitFor (
            [&]
            {
                for (const auto& id : menuWindows())
                    if (!menusBefore.contains (id) && windowInfo (screen, id).height > 40)
                        submenu = id;

                return submenu.isNotEmpty();
            },
            4000);
    }

    ASSERT_TRUE (submenu.isNotEmpty()) << "no Add effect submenu; " << windowNames (screen);
    juce::Thread::sleep (600);
    EXPECT_TRUE (shoot ("root", "add-effect-menu").isValid());
    const auto limiter = menuRow (submenu, 2, "add-effect-submenu");
    ASSERT_GE (limiter.x, 0) << "see " << shots.getChildFile ("add-effect-submenu.png").getFullPathName();

    // Across to the submenu along its own row first, so the pointer does not pass over the rows below Add effect.
    const auto sub = windowInfo (screen, submenu);
    screen.x ({"xdotool", "mousemove", juce::String (sub.x + 20), juce::String (effects.y)});
    juce::Thread::sleep (200);
    restAndClick (screen, limiter);
    ASSERT_TRUE (waitFor ([&] { return menuWindows().isEmpty(); }, 10000)) << "the menu stays open";

    // The limiter's window opens; its slot shows in the master rack.
    juce::Thread::sleep (1000);
    EXPECT_TRUE (shoot ("root", "master-limiter").isValid());

    const auto savedBefore = song.getLastModificationTime();
    screen.x ({"xdotool", "windowactivate", "--sync", main});
    screen.x ({"xdotool", "key", "--window", main, "ctrl+s"});
    ASSERT_TRUE (waitFor ([&] { return song.getLastModificationTime() > savedBefore; }, 20000))
        << log.loadFileAsString();
    juce::Thread::sleep (500);

    juce::String output;
    ASSERT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
master = ET.parse(sys.argv[1]).getroot().find('MASTERPLUGINS')
print(' '.join(p.get('type') for p in master.findall('PLUGIN')) if master is not None else 'no MASTERPLUGINS')
)",
                                        {song.getFullPathName()}, output),
               0)
        << output;
    EXPECT_TRUE (juce::StringArray::fromTokens (output.trim(), " ", {}).contains ("zellLimiter")) << output;
}
