#include "../app/ProgramOnDisplay.h"
#include "../tracks/ClipComponentTestSupport.h"
#include "TimelineProgramSupport.h"

#include "engine/model/ChordTrack.h"
#include "engine/model/EditFileOperations.h"

// The real program's lanes under the mouse, with the tempo lane shown and chords on the chord lane: a click in the
// tempo lane's upper half adds a tempo change, one in its lower half a time signature at the bar; the song's first
// tempo does not move when dragged; a chord dragged along its lane moves (screenshot). The saved project is read
// back by python3's xml.etree.
namespace
{
using namespace programtest;
using TimelineLanesProgramFixture = cliptest::ClipFixture;

/** "tempos | time signatures | chords" of a saved project: "0@120 6@120 | 0 8 | C@2.00 F@3.00". */
juce::String readLanes (const juce::File& project)
{
    juce::String output;
    EXPECT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
edit = ET.parse(sys.argv[1]).getroot()
tempos = sorted((float(t.get('startBeat', '0')), float(t.get('bpm', '120'))) for t in edit.iter('TEMPO'))
sigs = sorted(float(t.get('startBeat', '0')) for t in edit.iter('TIMESIG'))
chords = sorted((float(c.get('start')), c.get('name')) for c in edit.iter('CHORDCLIP'))
print(' '.join('%g@%g' % t for t in tempos), '|', ' '.join('%g' % s for s in sigs), '|',
      ' '.join('%s@%.2f' % (c[1], c[0]) for c in chords))
)",
                                        {project.getFullPathName()}, output),
               0)
        << output;
    return output.trim();
}
} // namespace

TEST_F (TimelineLanesProgramFixture, TempoLanePressesAddChangesAndChordsDrag)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    juce::ChildProcess quietWindowManager;
    ASSERT_TRUE (timelinetest::useOpenboxWithoutMouseBindings (screen, quietWindowManager)) << "openbox was not replaced";

    const auto project = timelinetest::projectFileWithoutMixer (screen, "lanes", {"showTempoTrack=1"});
    ASSERT_NE (project, juce::File());

    track->setName ("One");
    auto& chords = edit.ensureChordTrack();
    chords.insertNewClip (engine::ClipType::chord, "C", {1.0, 2.0});
    chords.insertNewClip (engine::ClipType::chord, "F", {3.0, 4.0});
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());
    ASSERT_EQ (readLanes (project), "0@120 | 0 | C@1.00 F@3.00");

    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, juce::StringArray{project.getFullPathName()}, log,
                     juce::StringArray{"ZELLBOX_TEST_STEPS=wait-for " +
                                       screen.home.getChildFile ("go").getFullPathName() + "\ntimeline"});

    juce::String id;
    ASSERT_TRUE (waitFor ([&] { return (id = screen.mainWindow ("^lanes  -  Zellbox")).isNotEmpty(); }, 30000))
        << log.loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, id).maximised; }, 5000));
    ASSERT_TRUE (screen.home.getChildFile ("go").create());
    ASSERT_TRUE (waitFor ([&] { return nthLogValue (log, "Timeline bounds: ", 0).isNotEmpty(); }, 20000))
        << log.loadFileAsString();

    // The ruler is the panel's top 32 pixels, the tempo lane the next 32 (its lower half from 48), then the chords.
    const auto info = windowInfo (screen, id);
    const auto panel = juce::Rectangle<int>::fromString (nthLogValue (log, "Timeline bounds: ", 0)) +
                       juce::Point<int> (info.x, info.y);
    const auto xOf = [&] (double seconds) { return panel.getX() + 185 + 10 + (int)std::lround (seconds * 100.0); };
    const auto tempoY = panel.getY() + 40, timeSigY = panel.getY() + 56, chordY = panel.getY() + 80;
    const auto at = [&] (int x, int y) { screen.x ({"xdotool", "mousemove", juce::String (x), juce::String (y)}); };
    const auto dragAlong = [&] (int fromX, int toX, int y)
    {
        at (fromX, y);
        screen.x ({"xdotool", "mousedown", "1"});

        for (int step = 1; step <= 5; ++step)
        {
            juce::Thread::sleep (40);
            at (fromX + (toX - fromX) * step / 5, y);
        }

        screen.x ({"xdotool", "mouseup", "1"});
    };

    screen.x ({"xdotool", "windowactivate", "--sync", id});
    at (xOf (3.0), tempoY);
    screen.x ({"xdotool", "click", "1"});
    at (xOf (4.7), timeSigY);
    screen.x ({"xdotool", "click", "1"});
    dragAlong (xOf (0.0) + 4, xOf (2.0), tempoY); // the song's first tempo stays at the start
    dragAlong (xOf (1.3), xOf (2.3), chordY);     // C, grabbed 0.3 s in, to start at 2 s
    juce::Thread::sleep (300);
    EXPECT_TRUE (shootWindow (screen, "root", screen.home.getChildFile ("zellbox-timeline-lanes.png")).isValid());

    ASSERT_TRUE (timelinetest::saveWithCtrlS (screen, id, project)) << log.loadFileAsString();
    EXPECT_EQ (readLanes (project), "0@120 6@120 | 0 8 | C@2.00 F@3.00") << log.loadFileAsString();
}
