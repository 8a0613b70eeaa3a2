#include "RiffmillProgramSupport.h"

#include "../../project/ProgramStartSupport.h"
#include "engine/devices/DeviceTestSupport.h"

#include <gtest/gtest.h>

#include <iostream>

// The real program on the JACK server with a known-plugin list scanned by zellbox-scan-plugins over the test
// plugins and a band rig whose Bass lane plays ZellTestSine at program 2 (level 0.125): the lane's instrument menu
// opens the lane instrument window, owned by the Riffmill window; its keyboard and a MIDI port (the midi test step)
// play the instrument on the device, and closing the window keeps its sound in band_rig.json. A lane whose
// instrument is not in the list says so.

using namespace programtest;

namespace
{
/** The lane's program and the first bytes of the instrument's own state, python's reading of pluginState: the base-64
    form of juce::MemoryBlock holds the VST3 host's state (an XML document after an eight-byte header), whose
    IComponent element holds the plugin's state in the same form. */
const char* const readRigLane = R"(
import sys, json, struct, xml.etree.ElementTree as ET
alphabet = '.ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+'
def decode(text):
    size, chars = text.split('.', 1)
    bits = sum(alphabet.index(c) << (6 * i) for i, c in enumerate(chars))
    return (bits & ((1 << (8 * int(size))) - 1)).to_bytes(int(size), 'little')
lane = json.load(open(sys.argv[1]))['lanes'][int(sys.argv[2])]
host = decode(lane['pluginState'])
magic, length = struct.unpack('<II', host[:8])
root = ET.fromstring(host[8:8 + length].rstrip(b'\0'))
print(lane['pluginProgram'], '%08x' % magic, decode(root.find('IComponent').text.strip())[:4].hex())
)";
} // namespace

TEST (JackLaneInstrumentProgram, TheBassLanesInstrumentOpensPlaysAndKeepsItsSound)
{
    if (!engine::test::jackServerAnswers())
        GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

    const engine::test::ScopedJackTestLock jackLock;
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto data = screen.home.getChildFile (".config").getChildFile ("Zellbox");
    ASSERT_TRUE (data.createDirectory());
    const auto known = data.getChildFile ("known_plugins.xml");
    juce::String said;
    const auto scanned = scanTestPlugins (known, said);
    ASSERT_TRUE (said.contains ("plugin\tZellTestSine\tinstrument")) << said;
    juce::String sineId;

    for (const auto& d : scanned)
        if (d.name == "ZellTestSine")
            sineId = d.createIdentifierString();

    ASSERT_TRUE (sineId.isNotEmpty());
    const auto rig = data.getChildFile ("band_rig.json");
    ASSERT_TRUE (rig.replaceWithText (R"({"name": "Stage", "lanes": [{}, {"kind": "VSTi", "pluginId": ")" + sineId +
                                      R"(", "pluginName": "ZellTestSine", "pluginProgram": 2}, {},
                                      {"kind": "VSTi", "pluginId": "VST3-Gone-1-2", "pluginName": "Gone Synth"}]})"));

    // A MIDI port plays A3 for a second once the test lets it.
    const auto midiGo = screen.home.getChildFile ("midi-go"), midiFile = screen.home.getChildFile ("a3.mid");
    {
        juce::MidiMessageSequence notes;
        notes.addEvent (juce::MidiMessage::noteOn (1, 57, 0.8f), 0.0);
        notes.addEvent (juce::MidiMessage::noteOff (1, 57), 960.0);
        juce::MidiFile file;
        file.setTicksPerQuarterNote (480);
        file.addTrack (notes);
        juce::FileOutputStream out (midiFile);
        ASSERT_TRUE (file.writeTo (out));
    }

    const auto log = screen.home.getChildFile ("program.log");
    const auto portsBefore = engine::test::portsBeforeOpening();
    Program program (
        screen, {}, log,
        {"ZELLBOX_TEST_STEPS=riffmill\nwait-for " + midiGo.getFullPathName() + "\nmidi " + midiFile.getFullPathName()});
    const auto riffmill = waitForRiffmillWindow (screen, riffmill::Song(), log);
    ASSERT_FALSE (riffmill.id.isEmpty()) << windowNames (screen);
    const auto outputs = engine::test::waitForNewOutputPorts (portsBefore);
    ASSERT_EQ (outputs.size(), 2) << outputs.joinIntoString (", ") << "\n" << log.loadFileAsString();

    const auto shots = juce::File::getSpecialLocation (juce::File::tempDirectory);
    MenuBarOnScreen menus (screen, riffmill.id,
                           [&] (const juce::String& window, const juce::String& name)
                           { return shootWindow (screen, window, shots.getChildFile (name + ".png")); });

    // The lane's menu: "General MIDI", then "Choose ZellTestSine patch..." (a "VST instrument" row above it when the
    // band tools offer one), "Back to General MIDI" and the greyed note last.
    const auto chooseSecondRow = [&] (int lane, const juce::String& shotName)
    {
        const auto menu = openPopupMenuAt (screen, menus,
                                        riffmill.origin() + riffmill.layout.lanes[(size_t)lane].instrument.getCentre());
        ASSERT_TRUE (menu.isNotEmpty()) << "no menu for lane " << lane;
        const auto rows = menus.rowsOf (menu, 4, shotName);
        ASSERT_GE (rows.size(), 4u);
        ASSERT_TRUE (menus.clickRow (menu, rows[rows.size() == 4 ? 1 : 2]));
    };

    const auto laneWindow = [&] { return screen.mainWindow ("^ZellTestSine - Bass lane$"); };
    chooseSecondRow (1, "zellbox-lane-instrument-menu");
    ASSERT_TRUE (waitFor ([&] { return laneWindow().isNotEmpty(); }, 20000)) << windowNames (screen);
    const auto id = laneWindow();
    juce::Thread::sleep (500);
    const auto info = windowInfo (screen, id);
    EXPECT_GE (info.width, 520);

    // Owned by the Riffmill window: transient for it.
    const auto transient = screen.x ({"xprop", "-id", id, "WM_TRANSIENT_FOR"});
    EXPECT_EQ (transient.fromLastOccurrenceOf ("# ", false, false).trim().getHexValue64(),
               riffmill.id.getLargeIntValue())
        << transient;
    EXPECT_TRUE (shootWindow (screen, "root", shots.getChildFile ("zellbox-lane-instrument-window.png")).isValid());

    // A4 is the 20th white key from C2, the lowest shown; pressed in its lower half for a second and a half.
    BandTake take (shots.getChildFile ("zellbox-lane-instrument.wav"), outputs, 9);
    ASSERT_TRUE (take.started);
    take.until (1.0);
    const auto key = juce::Point<int> (info.x + 4 + 19 * 14 + 7, info.y + info.height - 19);
    screen.x ({"xdotool", "mousemove", juce::String (key.x), juce::String (key.y), "mousedown", "1"});
    take.until (2.5);
    screen.x ({"xdotool", "mouseup", "1"});
    take.until (4.0);
    ASSERT_TRUE (midiGo.create());
    take.recorder.waitForProcessToFinish (30000);

    juce::String runs;
    ASSERT_EQ (engine::test::runPython (soundRunsScript, {take.file.getFullPathName(), "-40"}, runs), 0) << runs;
    std::cout << "runs of sound (start s, length s, Hz, peak):\n" << runs << std::endl;
    const auto lines = juce::StringArray::fromLines (runs.trim());
    ASSERT_EQ (lines.size(), 2) << runs;

    for (const auto& [line, hertz] : {std::pair (lines[0], 440.0), std::pair (lines[1], 220.0)})
    {
        const auto fields = juce::StringArray::fromTokens (line, " ", {});
        EXPECT_NEAR (fields[2].getDoubleValue(), hertz, 3.0) << line;
        EXPECT_NEAR (fields[3].getDoubleValue(), 0.125, 0.01) << line; // program 2's level
    }

    // Closed as the user closes it: the rig keeps program 2 and the instrument's own state (its program, as int32).
    screen.x ({"xdotool", "windowactivate", "--sync", id, "key", "alt+F4"});
    ASSERT_TRUE (waitFor ([&] { return laneWindow().isEmpty(); }, 10000)) << "the lane window stayed";
    juce::String lane;
    ASSERT_TRUE (waitFor (
        [&]
        {
            lane = {};
            return engine::test::runPython (readRigLane, {rig.getFullPathName(), "1"}, lane) == 0;
        },
        10000))
        << lane;
    EXPECT_EQ (lane.trim(), "2 21324356 02000000");

    // The Guitar lane names an instrument the list lacks.
    chooseSecondRow (3, "zellbox-lane-instrument-gone-menu");
    const auto notFound = [&] { return screen.mainWindow ("^Instrument not found$"); };
    ASSERT_TRUE (waitFor ([&] { return notFound().isNotEmpty(); }, 10000)) << windowNames (screen);
    juce::Thread::sleep (300);
    EXPECT_TRUE (shootWindow (screen, "root", shots.getChildFile ("zellbox-lane-instrument-not-found.png")).isValid());
    screen.x ({"xdotool", "windowactivate", "--sync", notFound(), "key", "Return"});
    EXPECT_TRUE (waitFor ([&] { return notFound().isEmpty(); }, 10000));
    EXPECT_TRUE (screen.mainWindow ("^Gone Synth - Guitar lane$").isEmpty());

    // The lane window goes with the Riffmill window that owns it.
    chooseSecondRow (1, "zellbox-lane-instrument-again-menu");
    ASSERT_TRUE (waitFor ([&] { return laneWindow().isNotEmpty(); }, 20000)) << windowNames (screen);
    screen.x ({"xdotool", "windowactivate", "--sync", riffmill.id, "key", "alt+F4"});
    EXPECT_TRUE (waitFor ([&] { return laneWindow().isEmpty() && screen.mainWindow ("^Riffmill$").isEmpty(); }, 10000))
        << windowNames (screen);

    ASSERT_TRUE (quitByClosingTheMainWindow (screen, program)) << "the program did not quit";
}
