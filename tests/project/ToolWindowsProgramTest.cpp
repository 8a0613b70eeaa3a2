#include "ProgramStartSupport.h"

#include "../app/LoopbackHttpServer.h"
#include "../engine/EngineTestSupport.h"
#include "app/AboutBox.h"

#include <set>

// The real program on a display of its own with a window manager: each tool window opened from its menu item (the
// no-sound check from the settings window's button), pictured as it first shows and owned by the main window; the
// MIDI monitor closed from its title bar; the About box read whole, closed by Return and by Escape without the
// browser, and its forum button handing the forum to the browser; the user guide and the update check against a
// loopback feed; the header's FX button showing the track's rack. The master meter left open at Exit comes back at
// the next start where it was left, and its title-bar close is remembered.
namespace
{
using namespace programtest;

/** The value of the nth line (from 1) that starts with key, once the log has it; empty after a minute. */
juce::String waitForLogValue (const juce::File& log, const juce::String& key, int nth = 1)
{
    waitFor ([&] { return logValues (log, key).size() >= nth; }, 60000);
    return logValues (log, key)[nth - 1];
}

/** The centre of an area "x y w h". */
juce::Point<int> centreOf (const juce::String& area)
{
    const auto n = juce::StringArray::fromTokens (area, " ", {});
    return n.size() == 4 ? juce::Point<int> (n[0].getIntValue() + n[2].getIntValue() / 2,
                                             n[1].getIntValue() + n[3].getIntValue() / 2)
                         : juce::Point<int>();
}

/** The settings file's value of key, as python's XML parser reads it ("<none>" when it has none). */
juce::String storedSetting (const juce::File& home, const juce::String& key)
{
    const auto found = home.findChildFiles (juce::File::findFiles, true, "Zellbox.settings");

    if (found.isEmpty())
        return "<no settings file>";

    juce::String output;
    EXPECT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
values = {v.get('name'): v.get('val') for v in ET.parse(sys.argv[1]).getroot().iter('VALUE')}
print(values.get(sys.argv[2], '<none>'))
)",
                                        {found[0].getFullPathName(), key}, output),
               0)
        << output;
    return output.trim();
}
} // namespace

TEST (ToolWindowsProgram, EachToolWindowOpensFromItsMenuOwnedByTheMainWindow)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto song = screen.home.getChildFile ("songs/tools/tools.zellbox");
    ASSERT_TRUE (song.getParentDirectory().createDirectory());
    ASSERT_TRUE (song.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EDIT appVersion=\"0.1.0\">"
                                       "<TRACK id=\"1001\" name=\"Guitar\"/></EDIT>\n"));

    // The browser is a script that writes down what it was asked to open.
    const auto bin = screen.home.getChildFile ("bin"), opened = screen.home.getChildFile ("browser.txt");
    ASSERT_TRUE (bin.createDirectory());
    ASSERT_TRUE (
        bin.getChildFile ("xdg-open")
            .replaceWithText ("#!/bin/sh\necho \"$1\" >> '" + opened.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE (bin.getChildFile ("xdg-open").setExecutePermission (true));

    const auto version = zell::applicationVersion();
    zell::testing::LoopbackHttpServer feed (
        [version] (const juce::String&)
        {
            return zell::testing::LoopbackHttpServer::Reply{
                200, "{\"version\": \"" + version + "\", \"download\": \"\", \"notes\": \"\", \"summary\": \"\"}"};
        },
        600000);
    ASSERT_TRUE (feed.isListening());

    const auto shots = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-tool-windows");
    shots.createDirectory();
    const auto shoot = [&] (const juce::String& window, const juce::String& name)
    { return shootWindow (screen, window, shots.getChildFile (name + ".png")); };
    // A picture once the window has painted: more than a few colours in it.
    const auto shootPainted = [&] (const juce::String& window, const juce::String& name)
    {
        return waitFor (
            [&]
            {
                const auto shot = shoot (window, name);
                std::set<juce::uint32> colours;

                for (int y = 0; shot.isValid() && y < shot.getHeight(); y += 3)
                    for (int x = 0; x < shot.getWidth() && colours.size() <= 20; x += 3)
                        colours.insert (shot.getPixelAt (x, y).getARGB());

                return colours.size() > 20;
            },
            20000);
    };
    const auto go = [&] (int n) { return screen.home.getChildFile ("go" + juce::String (n)); };
    const auto mainTitle = "tools  -  Zellbox " + version;

    juce::StringArray steps{
        "menu Preferences|Audio & input settings", "control Audio & Input Settings|Why is there no sound?",
        "wait-for " + go (1).getFullPathName(),    "menu Song|Tempo & time signature",
        "wait-for " + go (2).getFullPathName(),    "menu Preferences|MIDI monitor",
        "wait-for " + go (3).getFullPathName()};

    for (int n = 4; n <= 6; ++n)
        steps.addArray ({"menu Help|About Zellbox", "about", "wait-for " + go (n).getFullPathName()});

    steps.addArray ({"menu Help|User guide", "menu Help|Check for updates now", "toasts",
                     "control " + mainTitle + "|FX", "wait-for " + go (7).getFullPathName(),
                     "menu View|Floating master", "wait-for " + go (8).getFullPathName(), "menu File|Exit"});

    const juce::StringArray environment{"PATH=" + bin.getFullPathName() + ":/usr/bin:/bin", "no_proxy=127.0.0.1",
                                        "ZELLBOX_UPDATE_FEED=" + feed.address ("/latest.json"),
                                        "ZELLBOX_TEST_STEPS=" + steps.joinIntoString ("\n")};
    const auto log = screen.home.getChildFile ("program.log");
    auto program = std::make_unique<Program> (screen, juce::StringArray (song.getFullPathName()), log, environment);

    const auto main = waitForWindow (screen, "^tools  -  Zellbox [0-9.]+$", 30000);
    ASSERT_TRUE (main.isNotEmpty()) << log.loadFileAsString();
    const auto hexOf = [] (const juce::String& id) { return "0x" + juce::String::toHexString (id.getLargeIntValue()); };
    const auto ownedByMain = [&] (const juce::String& id) {
        return screen.x ({"xprop", "-id", id, "WM_TRANSIENT_FOR"}).containsIgnoreCase (hexOf (main));
    };
    // Alt+F4 to the window manager, the title bar's close, until the window has gone.
    const auto closeByTitleBar = [&] (const juce::String& id, const juce::String& pattern)
    {
        return waitFor (
            [&]
            {
                screen.x ({"xdotool", "windowactivate", "--sync", id, "key", "alt+F4"});
                return waitFor ([&] { return screen.mainWindow (pattern).isEmpty(); }, 3000);
            },
            20000);
    };

    // A tool window as it first shows: owned by the main window, of its size, pictured once painted.
    const auto toolWindow = [&] (const juce::String& pattern, int width, int height, const juce::String& shot)
    {
        const auto id = waitForWindow (screen, pattern, 30000);
        EXPECT_TRUE (id.isNotEmpty()) << pattern << " " << windowNames (screen) << "\n" << log.loadFileAsString();

        if (id.isEmpty())
            return id;

        // A window may be seen before the window manager has given it the size it asked for.
        EXPECT_TRUE (ownedByMain (id)) << pattern;
        EXPECT_TRUE (waitFor (
            [&]
            {
                const auto info = windowInfo (screen, id);
                return info.width == width && info.height == height;
            },
            10000))
            << pattern << " is " << windowInfo (screen, id).width << " x " << windowInfo (screen, id).height;
        EXPECT_TRUE (shootPainted (id, shot)) << pattern;
        return id;
    };
    const auto clickIn = [&] (const juce::String& id, juce::Point<int> at) {
        screen.x ({"xdotool", "mousemove", "--window", id, juce::String (at.x), juce::String (at.y), "click", "1"});
    };

    // Audio & Input Settings, and its "Why is there no sound?" button.
    const auto settings = toolWindow ("^Audio & Input Settings$", 430, 500, "audio-settings");
    ASSERT_TRUE (settings.isNotEmpty());
    const auto why = waitForLogValue (log, "Control Audio & Input Settings|Why is there no sound?:");
    ASSERT_TRUE (why.isNotEmpty()) << log.loadFileAsString();

    juce::String noSound;

    for (int attempt = 0; attempt < 3 && noSound.isEmpty(); ++attempt)
    {
        clickIn (settings, centreOf (why));
        noSound = waitForWindow (screen, "^Why is there no sound\\?$", 10000);
    }

    ASSERT_TRUE (noSound.isNotEmpty()) << windowNames (screen);
    EXPECT_TRUE (ownedByMain (noSound));
    EXPECT_TRUE (shootPainted (noSound, "no-sound-from-settings"));
    ASSERT_TRUE (go (1).create());

    // Tempo & Time Signature.
    EXPECT_TRUE (toolWindow ("^Tempo & Time Signature$", 470, 400, "tempo").isNotEmpty());
    ASSERT_TRUE (go (2).create());

    // The MIDI monitor, closed from its title bar.
    const auto monitor = toolWindow ("^MIDI monitor$", 600, 400, "midi-monitor");
    ASSERT_TRUE (monitor.isNotEmpty());
    EXPECT_TRUE (closeByTitleBar (monitor, "^MIDI monitor$"));
    ASSERT_TRUE (go (3).create());

    // The About box, read whole: Return closes it, then Escape, neither with the browser; then its forum button.
    const auto aboutText = "Zellbox " + version +
                           "\\n\\nMade with JUCE\\n\\nQuestions and tips: the Zellbox forum, zellbox.org/forum\\n"
                           "Credits and the other software Zellbox uses: the User guide, section 19.";
    const char* keys[] = {"Return", "Escape"};

    for (int n = 0; n < 2; ++n)
    {
        SCOPED_TRACE (keys[n]);
        EXPECT_EQ (waitForLogValue (log, "About text:", n + 1), aboutText);
        const auto box = waitForWindow (screen, "^About Zellbox$", 30000);
        ASSERT_TRUE (box.isNotEmpty()) << windowNames (screen);

        EXPECT_TRUE (ownedByMain (box));

        if (n == 0)
            EXPECT_TRUE (shootPainted (box, "about"));

        EXPECT_TRUE (waitFor (
            [&]
            {
                const auto shown = screen.mainWindow ("^About Zellbox$");

                if (shown.isEmpty())
                    return true;

                screen.x ({"xdotool", "windowactivate", "--sync", shown});
                screen.x ({"xdotool", "key", "Alt_L"});
                screen.x ({"xdotool", "key", keys[n]});
                return waitFor ([&] { return screen.mainWindow ("^About Zellbox$").isEmpty(); }, 2000);
            },
            30000))
            << log.loadFileAsString();
        ASSERT_TRUE (go (4 + n).create());
    }

    EXPECT_FALSE (opened.exists()) << opened.loadFileAsString();
    const auto buttons = juce::StringArray::fromTokens (waitForLogValue (log, "About buttons:", 3), "|", {});
    ASSERT_EQ (buttons.size(), 2) << buttons.joinIntoString ("|");
    EXPECT_TRUE (buttons[0].trim().startsWith ("OK @ "));
    ASSERT_TRUE (buttons[1].trim().startsWith ("Visit the forum @ "));
    const auto about = waitForWindow (screen, "^About Zellbox$", 30000);
    ASSERT_TRUE (about.isNotEmpty());
    EXPECT_TRUE (waitFor (
        [&]
        {
            clickIn (about, centreOf (buttons[1].fromFirstOccurrenceOf (" @ ", false, false)));
            return waitFor ([&] { return screen.mainWindow ("^About Zellbox$").isEmpty(); }, 3000);
        },
        20000));
    EXPECT_TRUE (waitFor ([&] { return opened.loadFileAsString().contains ("https://zellbox.org/forum"); }, 10000))
        << opened.loadFileAsString() << "\n"
        << log.loadFileAsString();
    ASSERT_TRUE (go (6).create());

    // The user guide goes to the browser, and the update check says what the feed said.
    EXPECT_TRUE (waitFor ([&] { return opened.loadFileAsString().containsIgnoreCase ("guide"); }, 20000))
        << opened.loadFileAsString();
    EXPECT_EQ (waitForLogValue (log, "Toasts:"), "You have the latest version (" + version + ").")
        << log.loadFileAsString();
    EXPECT_GE (feed.requestCount(), 1);
    shoot (main, "update-check-toast");

    // The header's FX button shows the track's rack in a call-out of its own.
    const auto fx = waitForLogValue (log, "Control " + mainTitle + "|FX:");
    ASSERT_TRUE (fx.isNotEmpty()) << log.loadFileAsString();
    const auto pid = screen.x ({"xdotool", "getwindowpid", main}).trim();
    const auto programWindows = [&] {
        return juce::StringArray::fromLines (
            screen.x ({"xdotool", "search", "--onlyvisible", "--pid", pid, "."}).trim());
    };
    const auto before = programWindows();
    juce::String rack;
    EXPECT_TRUE (waitFor (
        [&]
        {
            screen.x ({"xdotool", "windowactivate", "--sync", main});
            clickIn (main, centreOf (fx));
            waitFor (
                [&]
                {
                    for (const auto& id : programWindows())
                        if (!before.contains (id) && windowInfo (screen, id).height > 60)
                            rack = id;

                    return rack.isNotEmpty();
                },
                3000);
            return rack.isNotEmpty();
        },
        20000))
        << windowNames (screen);
    juce::Thread::sleep (500);
    shoot ("root", "fx-rack");
    screen.x ({"xdotool", "key", "--window", rack, "Escape"});
    ASSERT_TRUE (go (7).create());

    // The master meter, first at its own size; no smaller than 170 x 300, then moved and sized; Exit leaves it
    // open.
    const auto meter = toolWindow ("^Master$", 260, 480, "master-meter");
    ASSERT_TRUE (meter.isNotEmpty());

    // Dragged smaller with the window manager's Alt + right-button resize, from near its lower right corner.
    const auto large = windowInfo (screen, meter);
    screen.x ({"xdotool", "mousemove", juce::String (large.x + large.width - 10),
               juce::String (large.y + large.height - 10), "keydown", "alt", "mousedown", "3"});
    screen.x ({"xdotool", "mousemove", "--sync", juce::String (large.x + 40), juce::String (large.y + 40)});
    juce::Thread::sleep (300);
    screen.x ({"xdotool", "mousemove", juce::String (large.x + 20), juce::String (large.y + 20)});
    juce::Thread::sleep (300);
    screen.x ({"xdotool", "mouseup", "3", "keyup", "alt"});
    EXPECT_TRUE (waitFor ([&] { return windowInfo (screen, meter).width < large.width; }, 5000)) << "no resize";
    // The limits hold for the whole window, its frame and title bar included.
    auto frame = juce::StringArray::fromTokens (
        screen.x ({"xprop", "-id", meter, "_NET_FRAME_EXTENTS"}).fromFirstOccurrenceOf ("=", false, false), ", ", "");
    frame.removeEmptyStrings();
    ASSERT_EQ (frame.size(), 4);
    EXPECT_EQ (windowInfo (screen, meter).width + frame[0].getIntValue() + frame[1].getIntValue(), 170);
    EXPECT_EQ (windowInfo (screen, meter).height + frame[2].getIntValue() + frame[3].getIntValue(), 300);
    screen.x ({"xdotool", "windowsize", meter, "300", "520"});
    screen.x ({"xdotool", "windowmove", meter, "140", "160"});
    ASSERT_TRUE (waitFor (
        [&]
        {
            const auto now = windowInfo (screen, meter);
            return now.width == 300 && now.height == 520;
        },
        10000));
    juce::Thread::sleep (500);
    const auto left = windowInfo (screen, meter);
    ASSERT_TRUE (go (8).create());
    EXPECT_TRUE (waitFor ([&] { return !program->process.isRunning(); }, 30000)) << log.loadFileAsString();
    program.reset();
    EXPECT_EQ (storedSetting (screen.home, "masterMeterOpen"), "1");

    // The next start opens it again where it was; its title-bar close is remembered.
    const auto log2 = screen.home.getChildFile ("program2.log");
    program = std::make_unique<Program> (
        screen, juce::StringArray(), log2,
        juce::StringArray{"ZELLBOX_TEST_STEPS=wait-for " + go (9).getFullPathName() + "\nmenu File|Exit"});
    const auto again = waitForWindow (screen, "^Master$", 30000);
    ASSERT_TRUE (again.isNotEmpty()) << windowNames (screen) << "\n" << log2.loadFileAsString();
    EXPECT_TRUE (waitFor (
        [&]
        {
            const auto now = windowInfo (screen, again);
            return now.width == left.width && now.height == left.height && std::abs (now.x - left.x) <= 2 &&
                   std::abs (now.y - left.y) <= 2;
        },
        10000))
        << windowInfo (screen, again).x << " " << windowInfo (screen, again).y << " "
        << windowInfo (screen, again).width << " " << windowInfo (screen, again).height << " against " << left.x << " "
        << left.y << " " << left.width << " " << left.height;
    EXPECT_TRUE (shootPainted (again, "master-meter-again"));
    EXPECT_TRUE (closeByTitleBar (again, "^Master$"));
    EXPECT_TRUE (waitFor ([&] { return storedSetting (screen.home, "masterMeterOpen") == "0"; }, 10000));
    ASSERT_TRUE (go (9).create());
    EXPECT_TRUE (waitFor ([&] { return !program->process.isRunning(); }, 30000)) << log2.loadFileAsString();
}
