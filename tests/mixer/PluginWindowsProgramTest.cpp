#include "../app/MenuClicks.h"
#include "../app/ProgramOnDisplay.h"
#include "../engine/devices/DeviceTestSupport.h"
#include "EffectEditorTestSupport.h"
#include "MixerProgramSupport.h"
#include "PluginLogTestSupport.h"

#include "engine/model/EditFileOperations.h"

// The real program on a song whose track "A" holds the gain VST3 and a delay, the gain in the known-plugin list
// given to the program: a click on each slot opens the plugin's window with the preset bar over its editor, the
// delay takes a factory preset from the bar's box, "Save..." keeps the gain's settings as a preset, and Space in a
// plugin window plays and stops the song.
namespace
{
using namespace programtest;

struct PluginWindowsProgram : public editortest::EditorFixture
{
    DisplayWithWindowManager screen;
    const juce::Colour colourA{0xff3498db};
    juce::File project = screen.home.getChildFile ("songs").getChildFile ("plugins.zellbox");
    juce::File data = screen.home.getChildFile (".config/Zellbox");
    juce::File log = screen.home.getChildFile ("program.log");
    juce::Image image;

    /** Writes the song and the known-plugin list into the program's home. */
    void prepare()
    {
        ASSERT_TRUE (project.getParentDirectory().createDirectory());
        ASSERT_TRUE (data.createDirectory());
        const auto gain = engine::test::addKnownTestPlugin (engine, "ZellTestGain");
        ASSERT_TRUE (
            engine.getPluginManager().knownPluginList.createXml()->writeTo (data.getChildFile ("known_plugins.xml")));

        auto track = addTrack (edit);
        track->setName ("A");
        track->setColour (colourA);
        track->pluginList.insertPlugin (
            edit.getPluginCache().createNewPlugin (engine::ExternalPlugin::xmlTypeName, gain), 0);
        track->pluginList.insertPlugin (edit.getPluginCache().createNewPlugin ("delay", {}), 1);
        ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());
    }

    bool shoot (const juce::String& name)
    {
        image = shootWindow (screen, "root",
                             juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("zellbox-plugin-windows-" + name + ".png"));
        return image.isValid();
    }

    juce::String findWindow (const juce::String& title) const
    {
        return juce::StringArray::fromLines (
            screen.x ({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}).trim())[0];
    }

    /** Strip A's origin once the mixer is raised so its rack shows whole; (-1, -1) when it did not settle. */
    juce::Point<int> raisedStrip()
    {
        const mixertest::ShootScreen shootScreen = [&] (const juce::String& name)
        { return shoot (name) ? image : juce::Image(); };
        const auto strip = mixertest::settledStrip (shootScreen, colourA, "start", 30000);

        if (strip.x < 0)
            return strip;

        return mixertest::raiseMixer (screen, shootScreen, colourA, strip, 60);
    }

    /** Clicks the rack's slot (the rack starts 100 px down the strip, a slot every 25 px) until the window of that
        title shows; its id, or empty. The first click after a drag may only end the drag. */
    juce::String openSlot (juce::Point<int> strip, int slot, const juce::String& title)
    {
        const auto at = strip + juce::Point<int> (52, 100 + 25 * slot + 11);
        juce::String window;

        for (int attempt = 0; attempt < 4 && window.isEmpty(); ++attempt)
        {
            screen.x ({"xdotool", "mousemove", juce::String (at.x), juce::String (at.y), "click", "1"});
            waitFor ([&] { return (window = findWindow (title)).isNotEmpty(); }, 8000);
        }

        return window;
    }

    /** The window's content area once it is at least that wide, and its picture shows the bar's ground at its left
        edge, where the box leaves 4 pixels of it. */
    WindowInfo shownWithBar (const juce::String& window, const juce::String& name, int width)
    {
        WindowInfo box;
        waitFor ([&] { return (box = windowInfo (screen, window)).width >= width; }, 10000);
        waitFor (
            [&]
            {
                return shoot (name) &&
                       editortest::EditorFixture::near (image, {(float)box.x + 1.0f, (float)box.y + 15.0f},
                                                        juce::Colour (0xff2b2f38), 6);
            },
            10000);
        return box;
    }
};

TEST_F (PluginWindowsProgram, SlotsOpenWindowsUnderThePresetBarAndPresetsAreChosenAndSaved)
{
    ASSERT_TRUE (screen.ready) << "no X server with openbox";
    prepare();
    const auto go = screen.home.getChildFile ("go");
    Program program (screen, {project.getFullPathName()}, log,
                     {"ZELLBOX_TEST_STEPS=wait-for " + go.getFullPathName() + "\nfocus"});

    juce::String id;
    ASSERT_TRUE (waitFor ([&] { return (id = screen.mainWindow ("^plugins  -  Zellbox")).isNotEmpty(); }, 30000))
        << log.loadFileAsString();
    waitFor ([&] { return windowInfo (screen, id).maximised; }, 5000);
    const auto strip = raisedStrip();
    ASSERT_GE (strip.x, 0) << "no raised strip A in zellbox-plugin-windows-tall.png\n" << log.loadFileAsString();

    // The gain's own 300 x 120 editor in a host 360 wide, under the bar; one line in the log.
    const auto gain = openSlot (strip, 0, "ZellTestGain");
    ASSERT_TRUE (gain.isNotEmpty()) << "no ZellTestGain window\n" << log.loadFileAsString();
    const auto gainBox = shownWithBar (gain, "gain", 360);
    EXPECT_EQ (gainBox.width, 360);
    EXPECT_EQ (gainBox.height, 150);
    EXPECT_TRUE (editortest::EditorFixture::near (image, {(float)gainBox.x + 1.0f, (float)gainBox.y + 15.0f},
                                                  juce::Colour (0xff2b2f38), 6))
        << "no preset bar in zellbox-plugin-windows-gain.png";

    const auto pluginLog = data.getChildFile ("PluginLog.txt");
    ASSERT_TRUE (waitFor ([&] { return pluginLog.existsAsFile(); }, 10000));
    EXPECT_EQ (plugintest::singleOpenedLine (pluginLog), "match");

    // Asked again, the same window comes to the front and nothing more is logged.
    screen.x ({"xdotool", "windowmove", "--sync", gain, "700", "80"});
    const auto delay = openSlot (strip, 1, "Delay");
    ASSERT_TRUE (delay.isNotEmpty()) << "no Delay window\n" << log.loadFileAsString();
    const auto delayBox = shownWithBar (delay, "delay", 380);
    const auto gainAgain = strip + juce::Point<int> (52, 100 + 11);
    screen.x ({"xdotool", "mousemove", juce::String (gainAgain.x), juce::String (gainAgain.y), "click", "1"});
    EXPECT_TRUE (waitFor ([&] { return screen.x ({"xdotool", "getactivewindow"}).trim() == gain; }, 10000));
    EXPECT_EQ (juce::StringArray::fromLines (
                   screen.x ({"xdotool", "search", "--onlyvisible", "--name", "^ZellTestGain$"}).trim())
                   .size(),
               1);
    EXPECT_EQ (juce::StringArray::fromLines (pluginLog.loadFileAsString().trim()).size(), 1);
    shoot ("gain-again");

    // The delay's box: its heading, then the seven echoes; the seventh is "Dub echo".
    screen.x ({"xdotool", "windowactivate", "--sync", delay});
    MenuBarOnScreen menus (screen, delay,
                           [&] (const juce::String& window, const juce::String& name)
                           {
                               return shootWindow (screen, window,
                                                   juce::File::getSpecialLocation (juce::File::tempDirectory)
                                                       .getChildFile ("zellbox-plugin-windows-" + name + ".png"));
                           });
    const auto before = menus.programWindows();
    juce::String menu;

    for (int attempt = 0; attempt < 3 && menu.isEmpty(); ++attempt)
    {
        screen.x (
            {"xdotool", "mousemove", juce::String (delayBox.x + 40), juce::String (delayBox.y + 15), "click", "1"});
        waitFor (
            [&]
            {
                for (const auto& window : menus.programWindows())
                    if (!before.contains (window) && windowInfo (screen, window).height > 30)
                        menu = window;

                return menu.isNotEmpty();
            },
            8000);
    }

    ASSERT_TRUE (menu.isNotEmpty()) << "the delay's preset box opened no menu";
    const auto rows = menus.rowsOf (menu, 8, "delay-presets");
    ASSERT_EQ (rows.size(), 8u) << "zellbox-plugin-windows-delay-presets.png";
    ASSERT_TRUE (menus.clickRow (menu, rows[7]));
    shoot ("dub-echo");

    // "Save..." on the gain's bar, the name typed into the dialog.
    // The gain's window was moved aside: the button is found where the window is now.
    screen.x ({"xdotool", "windowactivate", "--sync", gain});
    const auto gainNow = windowInfo (screen, gain);
    const auto saveAt = juce::Point<int> (gainNow.x + gainNow.width - 104, gainNow.y + 15);
    juce::String dialog;

    for (int attempt = 0; attempt < 3 && dialog.isEmpty(); ++attempt)
    {
        screen.x ({"xdotool", "mousemove", juce::String (saveAt.x), juce::String (saveAt.y), "click", "1"});
        waitFor ([&] { return (dialog = findWindow ("Save preset")).isNotEmpty(); }, 8000);
    }

    ASSERT_TRUE (dialog.isNotEmpty()) << "no \"Save preset\" dialog\n" << log.loadFileAsString();
    shoot ("save-dialog");
    screen.x ({"xdotool", "windowactivate", "--sync", dialog});
    screen.x ({"xdotool", "type", "--delay", "60", "Mine"});
    screen.x ({"xdotool", "key", "Return"});
    const auto mine = data.getChildFile ("Presets/VST - ZellTestGain/Mine.xml");
    ASSERT_TRUE (waitFor ([&] { return mine.existsAsFile(); }, 10000)) << log.loadFileAsString();
    shoot ("saved-preset");
    juce::String output;
    ASSERT_EQ (engine::test::runPython ("import sys, xml.etree.ElementTree as ET\n"
                                        "root = ET.parse(sys.argv[1]).getroot()\n"
                                        "print(root.tag, root.get('name'), 'id' in root.attrib)\n",
                                        {mine.getFullPathName()}, output),
               0)
        << output;
    EXPECT_EQ (output.trim(), "PLUGIN ZellTestGain False");

    // Ctrl+S in the main window keeps the delay's new length: 0.75 beats at 120 BPM.
    screen.x ({"xdotool", "windowactivate", "--sync", id});
    go.create();
    waitFor ([&] { return log.loadFileAsString().contains ("Keyboard focus"); }, 5000);
    const auto savedBefore = project.getLastModificationTime();
    screen.x ({"xdotool", "key", "--clearmodifiers", "ctrl+s"});
    ASSERT_TRUE (waitFor ([&] { return project.getLastModificationTime() > savedBefore; }, 20000))
        << log.loadFileAsString();
    juce::String length;
    ASSERT_TRUE (waitFor (
        [&]
        {
            engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
a = [t for t in ET.parse(sys.argv[1]).getroot().iter('TRACK') if t.get('name') == 'A'][0]
print([p for p in a.findall('PLUGIN') if p.get('type') == 'delay'][0].get('length', 'none'))
)",
                                     {project.getFullPathName()}, length);
            return length.trim() == "375";
        },
        10000))
        << length;
}

// On the JACK server: Space in a plugin window starts the song (its position advances) and stops it; Ctrl+Space is
// not the window's.
struct JackPluginWindowProgram : public PluginWindowsProgram
{
};

TEST_F (JackPluginWindowProgram, SpaceInAPluginWindowPlaysAndStopsTheSong)
{
    if (!engine::test::jackServerAnswers())
        GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

    engine::test::ScopedJackTestLock jackLock;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";
    prepare();
    const auto go = [&] (int n) { return screen.home.getChildFile ("go" + juce::String (n)); };
    Program program (screen, {project.getFullPathName()}, log,
                     {"JACK_DEFAULT_SERVER=" + juce::String (std::getenv ("JACK_DEFAULT_SERVER")),
                      "ZELLBOX_TEST_STEPS=wait-for " + go (1).getFullPathName() +
                          "\ntransport\nwait 500\ntransport\nwait-for " + go (2).getFullPathName() +
                          "\ntransport\nwait 300\ntransport\nwait-for " + go (3).getFullPathName() + "\ntransport"});

    juce::String id;
    ASSERT_TRUE (waitFor ([&] { return (id = screen.mainWindow ("^plugins  -  Zellbox")).isNotEmpty(); }, 30000))
        << log.loadFileAsString();
    waitFor ([&] { return windowInfo (screen, id).maximised; }, 5000);
    const auto strip = raisedStrip();
    ASSERT_GE (strip.x, 0) << "no raised strip A\n" << log.loadFileAsString();
    const auto delay = openSlot (strip, 1, "Delay");
    ASSERT_TRUE (delay.isNotEmpty()) << "no Delay window\n" << log.loadFileAsString();
    shownWithBar (delay, "jack-delay", 380);

    /** The transport lines logged so far: (playing, position). */
    const auto transportLines = [&]
    {
        std::vector<std::pair<bool, double>> lines;

        for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
            if (line.startsWith ("Transport: "))
                lines.push_back (
                    {line.contains (": playing "), line.fromLastOccurrenceOf (" ", false, false).getDoubleValue()});

        return lines;
    };
    const auto pressInDelay = [&] (const juce::String& key)
    {
        screen.x ({"xdotool", "windowactivate", "--sync", delay});
        screen.x ({"xdotool", "key", "--clearmodifiers", key});
    };

    pressInDelay ("space");
    ASSERT_TRUE (go (1).create());
    ASSERT_TRUE (waitFor ([&] { return transportLines().size() >= 2; }, 20000)) << log.loadFileAsString();
    auto lines = transportLines();
    EXPECT_TRUE (lines[0].first && lines[1].first) << log.loadFileAsString();
    EXPECT_GT (lines[1].second, lines[0].second + 0.2) << "the position did not advance";

    pressInDelay ("space");
    ASSERT_TRUE (go (2).create());
    ASSERT_TRUE (waitFor ([&] { return transportLines().size() >= 4; }, 20000)) << log.loadFileAsString();
    lines = transportLines();
    EXPECT_FALSE (lines[2].first || lines[3].first) << log.loadFileAsString();
    EXPECT_DOUBLE_EQ (lines[2].second, lines[3].second);

    pressInDelay ("ctrl+space");
    ASSERT_TRUE (go (3).create());
    ASSERT_TRUE (waitFor ([&] { return transportLines().size() >= 5; }, 20000)) << log.loadFileAsString();
    EXPECT_FALSE (transportLines()[4].first) << "Ctrl+Space played the song";
    shoot ("jack-done");

    // The server lets go of the program before the next JACK test starts.
    program.process.kill();
    EXPECT_TRUE (engine::test::waitForJackClientToGo ("Zellbox")) << engine::test::runTool ({"jack_lsp"});
}
} // namespace
