#include "../app/ProgramOnDisplay.h"
#include "MixerProgramSupport.h"

#include "engine/model/EditFileOperations.h"
#include "mixer/MixerPanel.h"
#include "mixer/MixerRackRules.h"
#include "tracks/TrackHeaderRules.h"

// The real program opened on two tracks and an FX channel: "+ Add effect" adds a reverb and a compressor, their slots
// are dragged into the other order, the add menu's send entry adds a send, the first header's FX button opens the
// track's rack in a popup, and Ctrl+S keeps it all.
namespace
{
using namespace programtest;
using RackProgram = cliptest::ClipFixture;

/** What follows key on the first line of the log that starts with it. */
juce::String logLine (const juce::File& log, const juce::String& key)
{
    for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
        if (line.startsWith (key))
            return line.fromFirstOccurrenceOf (key, false, false);

    return {};
}

juce::StringArray visibleWindows (const DisplayWithWindowManager& screen)
{
    return juce::StringArray::fromLines (screen.x ({"xdotool", "search", "--onlyvisible", "--name", ".*"}).trim());
}
} // namespace

TEST_F (RackProgram, InsertsAreAddedReorderedAndSentFromTheMixerAndTheHeadersFxButton)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto project = screen.home.getChildFile ("songs").getChildFile ("rack.zellbox");
    ASSERT_TRUE (project.getParentDirectory().createDirectory());
    const juce::Colour colourA (0xff3498db), colourB (0xffe67e22), colourFx (0xfff1c40f);
    track->setName ("A");
    track->setColour (colourA);
    auto b = edit.insertNewAudioTrack ({nullptr, track.get()});
    b->setName ("B");
    b->setColour (colourB);
    MixerPanel::createFxChannel (edit);
    edit.getAudioTracks().getLast()->setColour (colourFx);
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());

    const auto log = screen.home.getChildFile ("program.log");
    const auto go = screen.home.getChildFile ("go");
    Program program (screen, {project.getFullPathName()}, log,
                     {"ZELLBOX_TEST_STEPS=wait-for " + go.getFullPathName() + "\ntimeline"});

    juce::String id;
    ASSERT_TRUE (waitFor ([&] { return (id = screen.mainWindow ("^rack  -  Zellbox")).isNotEmpty(); }, 30000))
        << log.loadFileAsString();
    waitFor ([&] { return windowInfo (screen, id).maximised; }, 5000);

    juce::Image image;
    const auto shoot = [&] (const juce::String& name)
    {
        image = shootWindow (
            screen, "root",
            juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-rack-" + name + ".png"));
        return image.isValid();
    };
    const auto near = [&] (juce::Point<int> p, juce::Colour colour, int tolerance)
    { return image.isValid() && cliptest::distance (image.getPixelAt (p.x, p.y), colour) <= tolerance; };
    const auto click = [&] (juce::Point<int> p, const char* button = "1") {
        screen.x ({"xdotool", "mousemove", juce::String (p.x), juce::String (p.y), "click", button});
    };
    const auto keys = [&] (const juce::StringArray& names)
    {
        juce::StringArray command{"xdotool", "key", "--delay", "120"};
        command.addArray (names);
        screen.x (command);
    };

    // Strip A's origin on the screen, where its colour bar's corner says, once two shots agree.
    const mixertest::ShootScreen shootScreen = [&] (const juce::String& name)
    { return shoot (name) ? image : juce::Image(); };
    auto strip = mixertest::settledStrip (shootScreen, colourA, "start", 30000);
    ASSERT_GE (strip.x, 0) << "no strip A in zellbox-rack-start.png\n" << log.loadFileAsString();

    // The docked mixer is low on a new window: its splitter bar is dragged up so the whole rack shows.
    strip = mixertest::raiseMixer (screen, shootScreen, colourA, strip, 400);
    ASSERT_GE (strip.x, 0) << "the mixer did not grow: zellbox-rack-tall.png\n" << log.loadFileAsString();

    // The rack starts 100 px down the strip: name, buttons, routing, sends and automation lines above it.
    const auto row = [&] (int r) { return strip + juce::Point<int> (52, 100 + 25 * r + 11); };
    const auto dotOfRow = [&] (int r) { return strip + juce::Point<int> (2 + 8, 100 + 25 * r + 10); };
    const juce::Colour enabledDot (0xff2ecc71);

    const auto openAddMenu = [&] (int r, const juce::String& shot)
    {
        // The first click after a drag may only end the drag's mouse state; a menu that does not show is clicked
        // for again.
        auto opened = false;

        for (int attempt = 0; attempt < 3 && !opened; ++attempt)
        {
            click (row (r));
            opened = waitFor ([&] { return screen.mainWindow ("^menu$").isNotEmpty(); }, 4000);
        }

        juce::Thread::sleep (300);
        shoot (shot);
        return opened;
    };

    // Add effect > Reverb: the fourth entry opens the effects, whose fourth is Reverb.
    ASSERT_TRUE (openAddMenu (0, "add-menu")) << "no menu: see zellbox-rack-add-menu.png";
    keys ({"Down", "Down", "Down", "Down", "Right", "Down", "Down", "Down", "Return"});
    ASSERT_TRUE (waitFor ([&] { return shoot ("reverb") && near (dotOfRow (0), enabledDot, 30); }, 10000))
        << "no slot in zellbox-rack-reverb.png\n"
        << log.loadFileAsString();

    ASSERT_TRUE (openAddMenu (1, "add-menu-2"));
    keys ({"Down", "Down", "Down", "Down", "Right", "Down", "Return"});
    ASSERT_TRUE (waitFor ([&] { return shoot ("compressor") && near (dotOfRow (1), enabledDot, 30); }, 10000))
        << "no second slot in zellbox-rack-compressor.png";

    // The compressor's slot dragged onto the reverb's upper half: the drop line shows at the top of the rack.
    const auto grab = row (1) + juce::Point<int> (10, 0);
    screen.x ({"xdotool", "mousemove", juce::String (grab.x), juce::String (grab.y), "mousedown", "1"});

    const auto dropY = strip.y + 100 + 4;

    for (int step = 1; step <= 8; ++step)
    {
        juce::Thread::sleep (60);
        screen.x ({"xdotool", "mousemove", juce::String (grab.x), juce::String (grab.y + (dropY - grab.y) * step / 8)});
    }

    const auto dropLine = strip + juce::Point<int> (40, 100);
    ASSERT_TRUE (waitFor ([&] { return shoot ("drag") && near (dropLine, juce::Colour (0xff1abc9c), 30); }, 5000))
        << "no drop line in zellbox-rack-drag.png\n"
        << log.loadFileAsString();
    screen.x ({"xdotool", "mouseup", "1"});

    // "Send this track to FX" > "FX 1": a send slot below the add button, its bar at 0 dB.
    ASSERT_TRUE (openAddMenu (2, "send-menu"));
    keys ({"Down", "Down", "Down", "Down", "Down", "Right", "Return"});
    const auto sendBar = juce::Colour ((juce::uint8)58, (juce::uint8)129, (juce::uint8)165);
    const auto sendSlot = row (3) - juce::Point<int> (30, 0);
    ASSERT_TRUE (waitFor ([&] { return shoot ("send") && near (sendSlot, sendBar, 40); }, 10000))
        << "no send slot in zellbox-rack-send.png";

    // The first header's FX button opens A's rack in a popup window.
    go.create();
    ASSERT_TRUE (waitFor ([&] { return logLine (log, "Timeline rows: ").isNotEmpty(); }, 20000))
        << log.loadFileAsString();
    const auto timeline = juce::Rectangle<int>::fromString (logLine (log, "Timeline bounds: "));
    auto firstRow = juce::StringArray::fromTokens (
        juce::StringArray::fromTokens (logLine (log, "Timeline rows: "), "|", {})[0].trim(), " ", {});
    ASSERT_GE (firstRow.size(), 5) << log.loadFileAsString();
    EXPECT_EQ (firstRow[0], "A");
    firstRow.removeRange (0, firstRow.size() - 4);
    const auto header = juce::Rectangle<int>::fromString (firstRow.joinIntoString (" "));
    const auto layout = zell::layoutTrackHeader (header.getWidth(), header.getHeight(), false, false);
    const auto window = windowInfo (screen, id);
    const auto fxButton = layout.effects.getCentre() + header.getPosition() + timeline.getPosition() +
                          juce::Point<int> (window.x, window.y);

    // The rack's call-out is the new window that holds two inserts and a send; a tooltip that the
    // pointer calls up over the button is a new window too, so each is measured until the call-out shows.
    const auto windowsBefore = visibleWindows (screen);
    click (fxButton);
    juce::String popup;
    juce::StringArray seen;
    ASSERT_TRUE (waitFor (
        [&]
        {
            seen.clear();

            for (const auto& w : visibleWindows (screen))
            {
                if (windowsBefore.contains (w))
                    continue;

                const auto info = windowInfo (screen, w);
                seen.add (w + " " + juce::String (info.width) + "x" + juce::String (info.height));

                if (info.width >= 220 && info.height >= zell::mixer::rackOnlyHeight (3))
                    popup = w;
            }

            return popup.isNotEmpty();
        },
        10000))
        << "no rack popup with two inserts and a send; new windows: " << seen.joinIntoString (", ");
    ASSERT_TRUE (shoot ("popup"));

    keys ({"Escape"});
    ASSERT_TRUE (waitFor ([&] { return !visibleWindows (screen).contains (popup); }, 10000));

    screen.x ({"xdotool", "windowactivate", "--sync", id});
    const auto savedBefore = project.getLastModificationTime();
    screen.x ({"xdotool", "key", "--window", id, "ctrl+s"});
    ASSERT_TRUE (waitFor ([&] { return project.getLastModificationTime() > savedBefore; }, 20000))
        << log.loadFileAsString();
    juce::Thread::sleep (500);

    juce::String output;
    ASSERT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
a = [t for t in ET.parse(sys.argv[1]).getroot().iter('TRACK') if t.get('name') == 'A'][0]
print(' '.join(p.get('type') + ('@' + p.get('busNumber', '0') if p.get('type') == 'auxsend' else '')
               for p in a.findall('PLUGIN')))
)",
                                        {project.getFullPathName()}, output),
               0)
        << output;
    EXPECT_EQ (output.trim(), "compressor reverb volume level auxsend@0");
}
