#include "../riffmill/band/RiffmillOnJack.h"
#include "../riffmill/ui/ChordPanelFixture.h"
#include "../timeline/TimelineProgramSupport.h"
#include "ProgramStartSupport.h"

#include "engine/model/Edit.h"
#include "riffmill/band/BandRig.h"

#include <iostream>

// The real program on the JACK server, with a known-plugin list that zellbox-scan-plugins wrote over the test
// plugins and a Bass lane that once played ZellTestSine at program 2 (level 0.125) and went back to General MIDI:
// the lane's instrument menu gives it ZellTestSine again (its window opens, the program kept) and the reverb;
// Riffmill's Play sounds the bass as sines; "Send to Zellbox" and Ctrl+S put the instrument, holding the lane's
// sound, first on the Bass track and the reverb last, and zellbox-render-edit renders the bass as sines.

#if defined(ZELLBOX_SCAN_PLUGINS_PATH) && defined(ZELLBOX_RENDER_EDIT_PATH)
using namespace programtest;

namespace
{
/** python's json reading of band_rig.json's Bass lane: kind, program and the fx slots as pluginId:name. */
juce::String bassLaneOf (const juce::File& rig)
{
    juce::String output;
    engine::test::runPython (R"(
import sys, json
lane = json.load(open(sys.argv[1]))['lanes'][1]
print(lane['kind'], lane['pluginName'], lane['pluginProgram'], ','.join(s['pluginId'] + ':' + s['name'] for s in lane['fx']), end='')
)",
                             {rig.getFullPathName()}, output);
    return output;
}

/** xml.etree on the saved project: the Bass lane track's plugin types in order, then its first plugin's name,
    programNum and whether its state is the one the rig's Bass lane keeps. */
const char* const bassTrackPlugins = R"(
import sys, json, xml.etree.ElementTree as ET
rig = json.load(open(sys.argv[2]))['lanes'][1]
for track in ET.parse(sys.argv[1]).getroot().iter('TRACK'):
    if track.get('zellRiffmillBand') == 'lane 1':
        plugins = track.findall('PLUGIN')
        first = plugins[0]
        print(','.join(p.get('type') for p in plugins), first.get('name'), first.get('programNum'),
              'rig-state' if first.get('state') == rig['pluginState'] and rig['pluginState'] else 'other-state')
)";
} // namespace

TEST (JackLaneSoundsProgram, TheBassLanesInstrumentAndEffectsPlayInTheBandAndGoOntoItsTrack)
{
    if (!engine::test::jackServerAnswers())
        GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

    const engine::test::ScopedJackTestLock jackLock;
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto project = timelinetest::projectFileWithoutMixer (screen, "lanes");
    ASSERT_NE (project, juce::File());
    const auto data = screen.home.getChildFile (".config").getChildFile ("Zellbox");
    const auto known = data.getChildFile ("known_plugins.xml");
    ASSERT_TRUE (data.createDirectory());
    // The instrument menu lists the instruments as the program's known list holds them, as read here.
    juce::String said;
    juce::PluginDescription sine;
    int sineRow = -1, instrumentRows = 0;

    for (const auto& d : scanTestPlugins (known, said))
        if (d.isInstrument)
        {
            if (d.name == "ZellTestSine")
            {
                sine = d;
                sineRow = instrumentRows;
            }

            ++instrumentRows;
        }

    ASSERT_GE (sineRow, 0) << "ZellTestSine was not scanned: " << said;
    BandRig rig;
    rig.lanes[1].pluginId = sine.createIdentifierString();
    rig.lanes[1].pluginName = "ZellTestSine";
    rig.lanes[1].pluginProgram = 2;
    const auto rigFile = data.getChildFile ("band_rig.json");
    ASSERT_TRUE (rigFile.replaceWithText (juce::JSON::toString (rig.toVar())));

    // The project keeps the song, so Riffmill shows it.
    const auto song = chordtest::bassOnlySong();
    ASSERT_TRUE (writeScratchSketch (screen.home, song).existsAsFile());
    auto edit = engine::Edit::createEmptyEditState ("0.1.0");
    edit.setProperty ("rmSketch", riffmill::sketchJsonText (song, {}, {}, {}), nullptr);
    ASSERT_TRUE (project.replaceWithText (edit.createXml()->toString()));

    const auto portsBefore = engine::test::portsBeforeOpening();
    RiffmillProgram program (screen, {}, {}, {project.getFullPathName()});
    ASSERT_TRUE (program.openRiffmill()) << program.log.loadFileAsString();
    const auto outputs = engine::test::waitForNewOutputPorts (portsBefore);
    ASSERT_EQ (outputs.size(), 2) << outputs.joinIntoString (", ");
    const auto shown = waitForRiffmillWindow (screen, song, program.log);
    ASSERT_TRUE (shown.id.isNotEmpty());

    const auto shots = juce::File::getSpecialLocation (juce::File::tempDirectory);
    MenuBarOnScreen menus (
        screen, shown.id,
        [&] (const juce::String& window, const juce::String& name)
        { return shootWindow (screen, window, shots.getChildFile ("zellbox-lane-sounds-" + name + ".png")); });
    const auto bassButton = shown.origin() + shown.layout.lanes[1].instrument.getCentre();

    // Clicks a row of the Bass lane's menu, and a row of the menu that opens from it.
    const auto chooseFromLaneMenu =
        [&] (size_t laneRows, size_t laneRow, size_t nextRows, size_t nextRow, const juce::String& shotName)
    {
        const auto menu = openPopupMenuAt (screen, menus, bassButton);
        ASSERT_TRUE (menu.isNotEmpty()) << "no lane menu";
        const auto rows = menus.rowsOf (menu, laneRows, shotName + "-lane-menu");
        ASSERT_EQ (rows.size(), laneRows);
        const auto before = menus.programWindows();
        ASSERT_TRUE (menus.clickRow (menu, rows[laneRow]));
        const auto next = menus.newMenu (before);
        ASSERT_TRUE (next.isNotEmpty()) << "no menu after the lane menu's row " << laneRow;
        const auto nextRowsSeen = menus.rowsOf (next, nextRows, shotName);
        ASSERT_GE (nextRowsSeen.size(), nextRows);
        ASSERT_TRUE (menus.clickRow (next, nextRowsSeen[nextRow]));
    };

    // "General MIDI", "VST instrument...", "Effects..." and the note; then the instruments in list order.
    chooseFromLaneMenu (4, 1, (size_t)instrumentRows, (size_t)sineRow, "instrument-menu");
    if (::testing::Test::HasFatalFailure())
        return;

    const auto laneWindow = [&] { return screen.mainWindow ("^ZellTestSine - Bass lane$"); };
    ASSERT_TRUE (waitFor ([&] { return laneWindow().isNotEmpty(); }, 20000)) << windowNames (screen) << "\n"
                                                                             << program.log.loadFileAsString();
    juce::Thread::sleep (500);
    EXPECT_TRUE (
        shootWindow (screen, "root", shots.getChildFile ("zellbox-lane-sounds-instrument-window.png")).isValid());
    EXPECT_EQ (bassLaneOf (rigFile), "VSTi ZellTestSine 2 ") << "the same instrument lost its program";
    screen.x ({"xdotool", "windowactivate", "--sync", laneWindow(), "key", "alt+F4"});
    ASSERT_TRUE (waitFor ([&] { return laneWindow().isEmpty(); }, 10000)) << "the lane window stayed";

    // Now "General MIDI", "VST instrument: ZellTestSine  (change)", "Choose ZellTestSine patch...", "Back to General
    // MIDI", "Effects..." and the note; the effects menu's header, then "Reverb".
    chooseFromLaneMenu (6, 4, 2, 1, "effects-menu");
    if (::testing::Test::HasFatalFailure())
        return;

    ASSERT_TRUE (waitFor ([&] { return bassLaneOf (rigFile).endsWith (" reverb:Reverb"); }, 10000))
        << bassLaneOf (rigFile);

    // Play: the first chord's bar (C, 2.67 s at 90 BPM) from half a second after Play.
    BandTake take (screen.home.getChildFile ("lane-sounds.wav"), outputs, 6);
    ASSERT_TRUE (take.started);
    take.until (0.5);
    const auto click = [&] (juce::Rectangle<int> area)
    {
        const auto p = (area + shown.origin()).getCentre();
        screen.x ({"xdotool", "mousemove", juce::String (p.x), juce::String (p.y), "click", "1"});
    };
    click (shown.layout.play);
    const auto played = take.since();
    take.recorder.waitForProcessToFinish (30000);
    click (shown.layout.stop);
    const auto bar = analysedBand (
        {"sine", take.file.getFullPathName(), juce::String (played + 0.5, 3), juce::String (played + 2.5, 3)});
    ASSERT_EQ (bar.size(), 5) << bar.joinIntoString (" ") << "\n" << program.log.loadFileAsString();
    std::cout << "band's first bar (Hz, cents off, share near, partials, peak): " << bar.joinIntoString (" ")
              << std::endl;
    const auto pitchClass = pitchClassOf (bar[0].getDoubleValue());
    EXPECT_TRUE (pitchClass == 0 || pitchClass == 4 || pitchClass == 7)
        << "not C, E or G: " << bar.joinIntoString (" ");
    EXPECT_LT (std::abs (bar[1].getDoubleValue()), 5.0) << bar.joinIntoString (" ");
    EXPECT_LT (bar[3].getDoubleValue(), 0.01) << "partials, as a SoundFont bass has: " << bar.joinIntoString (" ");
    // Program 2's level under the band's master gain of 0.75.
    EXPECT_NEAR (bar[4].getDoubleValue(), 0.125 * 0.75, 0.125 * 0.75 * 0.1) << bar.joinIntoString (" ");

    // "Send to Zellbox", then Ctrl+S in the main window with Riffmill set aside.
    click (shown.layout.send);
    ASSERT_TRUE (waitFor ([&] { return logValue (program.log, "Send to Zellbox: ").isNotEmpty(); }, 30000))
        << program.log.loadFileAsString();
    const auto mainId = screen.mainWindow ("lanes  -  Zellbox");
    ASSERT_TRUE (mainId.isNotEmpty()) << windowNames (screen);
    screen.x ({"xdotool", "windowmove", "--sync", shown.id, "820", "780"});
    juce::Thread::sleep (800);
    EXPECT_TRUE (shootWindow (screen, "root", shots.getChildFile ("zellbox-lane-sounds-sent.png")).isValid());
    ASSERT_TRUE (timelinetest::saveWithCtrlS (screen, mainId, project)) << program.log.loadFileAsString();
    juce::String plugins;
    ASSERT_EQ (
        engine::test::runPython (bassTrackPlugins, {project.getFullPathName(), rigFile.getFullPathName()}, plugins), 0)
        << plugins;
    std::cout << "Bass track in the saved project: " << plugins.trim() << std::endl;
    const auto fields = juce::StringArray::fromTokens (plugins.trim(), " ", {});
    ASSERT_EQ (fields.size(), 4) << plugins;
    EXPECT_TRUE (fields[0].startsWith ("vst,")) << plugins;
    EXPECT_TRUE (fields[0].endsWith (",reverb")) << plugins;
    EXPECT_FALSE (fields[0].contains ("soundFont")) << plugins;
    EXPECT_EQ (fields[1], "ZellTestSine");
    EXPECT_EQ (fields[2], "2");
    EXPECT_EQ (fields[3], "rig-state");

    // The saved project rendered in a process of its own sounds the bass as sines.
    const auto rendered = screen.home.getChildFile ("rendered.wav"),
               sixteen = screen.home.getChildFile ("rendered16.wav");
    const auto renderSaid =
        engine::test::runTool ({ZELLBOX_RENDER_EDIT_PATH, "--known-plugins", known.getFullPathName(),
                                project.getFullPathName(), rendered.getFullPathName()});
    ASSERT_TRUE (rendered.existsAsFile()) << renderSaid;
    juce::String converted;
    ASSERT_EQ (engine::test::runProgram ({"sox", rendered.getFullPathName(), "-b", "16", sixteen.getFullPathName()},
                                         converted),
               0)
        << converted;
    const auto offline = analysedBand ({"sine", sixteen.getFullPathName(), "0.2", "2.4"});
    ASSERT_EQ (offline.size(), 5) << offline.joinIntoString (" ") << "\n" << renderSaid;
    std::cout << "rendered bass: " << offline.joinIntoString (" ") << std::endl;
    const auto renderedClass = pitchClassOf (offline[0].getDoubleValue());
    EXPECT_TRUE (renderedClass == 0 || renderedClass == 4 || renderedClass == 7) << offline.joinIntoString (" ");
    EXPECT_LT (offline[3].getDoubleValue(), 0.01) << offline.joinIntoString (" ");
    EXPECT_GT (offline[4].getDoubleValue(), 0.01) << offline.joinIntoString (" ");

    ASSERT_TRUE (quitByClosingTheMainWindow (screen, program.program)) << "the program did not quit";
}
#endif
