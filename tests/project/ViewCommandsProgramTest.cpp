#include "ProgramStartSupport.h"
#include "../app/MenuPictures.h"

#include "../engine/EngineTestSupport.h"
#include "tracks/TransportBarRules.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The real program on a display of its own with a window manager, driven by mouse clicks and keys as a user gives
// them: the bar's tools and their right-click menus, the View menu's lanes and floating panels, then Ctrl+S; the song
// and the settings it wrote are read back by python's XML parser.
namespace
{
using namespace programtest;

/** The top of the transport bar in a shot of the window: the counter box starts 5 pixels below it. */
int barTopIn (const juce::Image& shot)
{
    const juce::Colour counterFill (0xff15171c);

    for (int y = 0; y + 20 < shot.getHeight(); ++y)
    {
        int run = 0;

        while (run < 20 && shot.getPixelAt (10, y + run).getPixelARGB().getNativeARGB() ==
                               counterFill.getPixelARGB().getNativeARGB())
            ++run;

        if (run == 20)
            return y - 5;
    }

    return -1;
}

/** The settings' values and the song's tracks, as python's XML parser reads them. */
juce::String readBack (const juce::File& settings, const juce::File& song)
{
    juce::String output;
    EXPECT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
values = {v.get('name'): v.get('val') for v in ET.parse(sys.argv[1]).getroot().iter('VALUE')}
print(' '.join(k + '=' + str(values.get(k)) for k in ['clickOn', 'countInBars', 'gridSnap', 'gridDivision', 'showTempoTrack']))
for t in ET.parse(sys.argv[2]).getroot().iter('TRACK'):
    clips = [c for c in t if c.tag == 'MIDICLIP']
    notes = sum(len(c.findall('.//NOTE')) for c in clips)
    print(t.get('name'), len(clips), notes)
)",
                                        {settings.getFullPathName(), song.getFullPathName()}, output),
               0)
        << output;
    return output.trim();
}
} // namespace

TEST (ViewCommandsProgram, BarToolsViewMenuAndFloatingMixerReachTheSongAndTheSettings)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";
    const auto song = screen.home.getChildFile ("songs/fixture/fixture.zellbox");
    ASSERT_TRUE (song.getParentDirectory().createDirectory());
    ASSERT_TRUE (song.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EDIT appVersion=\"0.1.0\">"
                                       "<TRACK id=\"1001\" name=\"Guitar\"/></EDIT>\n"));
    const auto shots = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-view-commands");
    shots.createDirectory();
    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, {song.getFullPathName()}, log);

    const auto main = waitForWindow (screen, "^fixture  -  Zellbox [0-9.]+$", 30000);
    ASSERT_TRUE (main.isNotEmpty()) << log.loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, main).maximised; }, 10000));
    const auto info = windowInfo (screen, main);

    const auto shoot = [&] (const juce::String& window, const juce::String& name)
    {
        const auto file = shots.getChildFile (name + ".png");
        screen.x ({"import", "-window", window, file.getFullPathName()});
        return juce::ImageFileFormat::loadFrom (file);
    };

    // The bar and the menu bar as painted.
    int barTop = -1;
    std::vector<int> words;
    ASSERT_TRUE (waitFor (
        [&]
        {
            const auto shot = shoot (main, "window");
            barTop = shot.isValid() ? barTopIn (shot) : -1;
            words = shot.isValid() ? menuBarWordsIn (shot) : std::vector<int>{};
            return barTop > 0 && words.size() >= 6;
        },
        20000))
        << "no bar or menu bar in " << shots.getChildFile ("window.png").getFullPathName();
    const auto layout = transportbar::layoutFor (info.width, 48);
    ASSERT_TRUE (layout.toolShown[transportbar::addTrack] && layout.toolShown[transportbar::metronome]);

    const auto pid = screen.x ({"xdotool", "getwindowpid", main}).trim();
    ASSERT_GT (pid.getIntValue(), 0);
    const auto programWindows = [&]
    { return juce::StringArray::fromLines (screen.x ({"xdotool", "search", "--onlyvisible", "--pid", pid, "."}).trim()); };
    const auto clickAt = [&] (int x, int y, int button)
    {
        screen.x ({"xdotool", "mousemove", "--window", main, juce::String (x), juce::String (y), "click",
                   juce::String (button)});
    };
    const auto clickTool = [&] (int tool, int button)
    {
        const auto area = layout.tools[(size_t)tool];
        clickAt (area.getCentreX(), barTop + area.getCentreY(), button);
    };

    // A pop-up is a window of the program's own, taller than a tooltip; it takes keys once it has settled.
    const auto choose = [&] (const std::function<void()>& open, int downs,
                             const juce::String& shotName = {}) -> ::testing::AssertionResult
    {
        // A click that came while the window manager was still handing the focus over may be lost: asked again.
        const auto before = programWindows();
        juce::String menu;

        // The window manager answers the raise of the main window after an earlier menu closed with a move notice,
        // which closes any menu that has come up by then: the main window is active again before a menu opens.
        for (int attempt = 0; attempt < 5 && menu.isEmpty(); ++attempt)
        {
            waitFor ([&] { return screen.x ({"xdotool", "getactivewindow"}).trim() == main; }, 3000);
            juce::Thread::sleep (300);
            open();
            waitFor (
                [&]
                {
                    for (const auto& id : programWindows())
                        if (!before.contains (id) &&
                            screen.x ({"xwininfo", "-id", id})
                                    .fromFirstOccurrenceOf ("Height:", false, false)
                                    .getIntValue() > 40)
                            menu = id;

                    return menu.isNotEmpty();
                },
                8000);
        }

        if (menu.isEmpty())
            return ::testing::AssertionFailure() << "no pop-up; " << windowNames (screen);

        juce::Thread::sleep (800);

        if (shotName.isNotEmpty())
            shoot ("root", shotName);

        juce::StringArray keys{"xdotool", "key", "--delay", "80"};

        for (int i = 0; i < downs; ++i)
            keys.add ("Down");

        keys.add (downs > 0 ? "Return" : "Escape");
        screen.x (keys);

        // Nothing is chosen by an Escape, so one that came too early is given again.
        const auto closed = waitFor (
            [&]
            {
                if (!programWindows().contains (menu))
                    return true;

                if (downs == 0)
                    screen.x ({"xdotool", "key", "Escape"});

                return false;
            },
            10000);

        if (!closed)
            return ::testing::AssertionFailure() << "the pop-up stays open";

        return ::testing::AssertionSuccess();
    };

    clickTool (transportbar::addTrack, 1);
    ASSERT_TRUE (choose ([&] { clickTool (transportbar::metronome, 3); }, 3)) << "count-in menu: 2 bars";
    ASSERT_TRUE (choose ([&] { clickTool (transportbar::metronome, 3); }, 9)) << "count-in menu: the click track";
    clickTool (transportbar::metronome, 1);
    ASSERT_TRUE (choose ([&] { clickTool (transportbar::snap, 3); }, 2)) << "grid menu: 1/8 note";
    clickTool (transportbar::snap, 1);

    const auto openMenu = [&] (int index) { return [&, index] { clickAt (words[(size_t)index], 15, 1); }; };
    ASSERT_TRUE (choose (openMenu (2), 4)) << "View > Tempo track";

    // The Edit menu shows the commands that are not built yet disabled; the shot is for a person to look at.
    ASSERT_TRUE (choose (openMenu (1), 0, "edit-menu")) << "the Edit menu";

    ASSERT_TRUE (choose (openMenu (2), 11)) << "View > Float keyboard";
    ASSERT_TRUE (choose (openMenu (2), 10)) << "View > Float mixer";

    const auto mixer = waitForWindow (screen, "^Mixer$", 10000);
    ASSERT_TRUE (mixer.isNotEmpty()) << windowNames (screen);
    EXPECT_TRUE (screen.mainWindow ("^Keyboard$").isEmpty()) << "the hidden keyboard floated without showing";

    // Owned by the main window, and above it.
    const auto owner = screen.x ({"xprop", "-id", mixer, "WM_TRANSIENT_FOR"});
    EXPECT_TRUE (owner.containsIgnoreCase ("0x" + juce::String::toHexString (main.getLargeIntValue()))) << owner;
    const auto stacking = screen.x ({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"}).toLowerCase();
    const auto hexOf = [] (const juce::String& id) { return "0x" + juce::String::toHexString (id.getLargeIntValue()); };
    EXPECT_GT (stacking.indexOf (hexOf (mixer)), stacking.indexOf (hexOf (main))) << stacking;
    const auto above = shoot ("root", "mixer-above-main");
    ASSERT_TRUE (above.isValid());

    const auto settings = screen.home.getChildFile (".config/Zellbox/Zellbox.settings");
    const auto savedBefore = song.getLastModificationTime();
    screen.x ({"xdotool", "windowactivate", "--sync", main});
    screen.x ({"xdotool", "key", "ctrl+s"});
    ASSERT_TRUE (waitFor ([&] { return song.getLastModificationTime() != savedBefore && song.loadFileAsString().contains ("Click"); }, 20000))
        << log.loadFileAsString();

    const auto lines = juce::StringArray::fromLines (readBack (settings, song));
    ASSERT_EQ (lines.size(), 4) << lines.joinIntoString ("\n");
    EXPECT_EQ (lines[0], "clickOn=1 countInBars=2.0 gridSnap=1 gridDivision=0.5 showTempoTrack=1");
    EXPECT_EQ (lines[1], "Guitar 0 0");
    EXPECT_TRUE (lines[2].endsWith (" 0 0")) << "the new track: " << lines[2];
    EXPECT_EQ (lines[3], "Click 1 32") << "eight bars of 4/4";
}
