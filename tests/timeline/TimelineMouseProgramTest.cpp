#include "../app/ProgramOnDisplay.h"
#include "TimelineProgramSupport.h"
#include "../tracks/ClipComponentTestSupport.h"

#include "engine/model/EditFileOperations.h"
#include "engine/playback/TransportControl.h"

// The real program's timeline under the mouse: a ruler click puts the playhead there, a ruler drag makes a loop
// (screenshot), a right click on it clears it and the Loop button goes off; Ctrl with the wheel zooms about the
// mouse; a double-click on an empty row makes a 16-beat "New MIDI Clip" and opens its piano roll. The clip is read
// back from the saved project with python3's xml.etree.
namespace
{
using namespace programtest;
using TimelineMouseProgramFixture = cliptest::ClipFixture;

juce::String midiClips (const juce::File& project)
{
    juce::String output;
    EXPECT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
edit = ET.parse(sys.argv[1]).getroot()
print(' '.join('%s@%.2f+%.2f' % (c.get('name'), float(c.get('start')), float(c.get('length')))
               for c in sorted(edit.iter('MIDICLIP'), key=lambda c: float(c.get('start')))))
)",
                                        {project.getFullPathName()}, output),
               0)
        << output;
    return output.trim();
}

} // namespace

TEST_F (TimelineMouseProgramFixture, RulerLoopWheelZoomAndDoubleClickMakeWhatTheySay)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    juce::ChildProcess quietWindowManager;
    ASSERT_TRUE (timelinetest::useOpenboxWithoutMouseBindings (screen, quietWindowManager)) << "openbox was not replaced";

    const auto project = timelinetest::projectFileWithoutMixer (screen, "mouse");
    ASSERT_NE (project, juce::File());

    // 120 BPM, one row with a clip over 2-3 s.
    track->setName ("One");
    track->insertMIDIClip ({2.0, 3.0}, "riff");
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());

    juce::StringArray steps{"wait-for " + screen.home.getChildFile ("go").getFullPathName(), "timeline"};

    for (int n = 1; n <= 4; ++n)
        steps.addArray ({"wait-for " + screen.home.getChildFile ("go" + juce::String (n)).getFullPathName(),
                         "transport", "timeline"});

    const auto go = [&] (int n)
    { return screen.home.getChildFile (n == 0 ? juce::String ("go") : "go" + juce::String (n)).create(); };
    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, juce::StringArray{project.getFullPathName()}, log,
                     juce::StringArray{"ZELLBOX_TEST_STEPS=" + steps.joinIntoString ("\n")});

    juce::String id;
    ASSERT_TRUE (waitFor ([&] { return (id = screen.mainWindow ("^mouse  -  Zellbox")).isNotEmpty(); }, 30000))
        << log.loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, id).maximised; }, 5000));
    juce::Thread::sleep (800);
    ASSERT_TRUE (go (0));
    ASSERT_TRUE (waitFor ([&] { return nthLogValue (log, "Timeline bounds: ", 0).isNotEmpty(); }, 20000))
        << log.loadFileAsString();

    // The view starts 10 pixels before 0 s at 100 pixels a second; the ruler is the panel's top 32 pixels.
    const auto info = windowInfo (screen, id);
    const auto panel = juce::Rectangle<int>::fromString (nthLogValue (log, "Timeline bounds: ", 0)) +
                       juce::Point<int> (info.x, info.y);
    const auto xOf = [&] (double seconds) { return panel.getX() + 185 + 10 + (int)std::lround (seconds * 100.0); };
    const auto rulerY = panel.getY() + 20;
    const auto at = [&] (int x, int y) { screen.x ({"xdotool", "mousemove", juce::String (x), juce::String (y)}); };
    const auto shoot = [&] (const juce::String& name)
    { EXPECT_TRUE (shootWindow (screen, "root", screen.home.getChildFile ("zellbox-" + name + ".png")).isValid()); };
    const auto transportAfter = [&] (int n)
    {
        EXPECT_TRUE (go (n));
        EXPECT_TRUE (waitFor ([&] { return nthLogValue (log, "Transport loop: ", n - 1).isNotEmpty(); }, 20000))
            << log.loadFileAsString();
        return nthLogValue (log, "Transport: ", n - 1) + " | " + nthLogValue (log, "Transport loop: ", n - 1);
    };

    // A click on the ruler at 6 s; then L turns looping on (there is no loop yet, so it stays off in the engine).
    screen.x ({"xdotool", "windowactivate", "--sync", id});
    at (xOf (6.0), rulerY);
    screen.x ({"xdotool", "click", "1"});
    juce::Thread::sleep (300);
    screen.x ({"xdotool", "key", "--window", id, "l"});
    juce::Thread::sleep (300);
    EXPECT_EQ (transportAfter (1), "stopped 6.000 | 0.000 0.000 off, button on") << log.loadFileAsString();

    // A drag along the ruler from 1 s to 5 s makes the loop; with the button on it loops.
    at (xOf (1.0), rulerY);
    screen.x ({"xdotool", "mousedown", "1"});

    for (int step = 1; step <= 8; ++step)
    {
        juce::Thread::sleep (40);
        at (xOf (1.0) + 50 * step, rulerY);
    }

    screen.x ({"xdotool", "mouseup", "1"});
    juce::Thread::sleep (300);
    screen.x ({"xdotool", "key", "--window", id, "l"}); // off and on again, now over a loop
    juce::Thread::sleep (200);
    screen.x ({"xdotool", "key", "--window", id, "l"});
    juce::Thread::sleep (300);
    shoot ("timeline-ruler-loop");
    EXPECT_EQ (transportAfter (2), "stopped 6.000 | 1.000 5.000 on, button on") << log.loadFileAsString();

    // A right click on the loop clears it and the Loop button goes off; Ctrl with the wheel zooms in about the mouse.
    at (xOf (3.0), rulerY);
    screen.x ({"xdotool", "click", "3"});
    juce::Thread::sleep (300);
    at (xOf (4.0), panel.getY() + 200);
    screen.x ({"xdotool", "keydown", "ctrl"});
    screen.x ({"xdotool", "click", "4"});
    screen.x ({"xdotool", "keyup", "ctrl"});
    juce::Thread::sleep (300);
    EXPECT_EQ (transportAfter (3), "stopped 6.000 | 0.000 0.000 off, button off") << log.loadFileAsString();
    const auto zoom = nthLogValue (log, "Timeline view: ", 3);
    EXPECT_NEAR (zoom.upToFirstOccurrenceOf (" ", false, false).getDoubleValue(), 120.0, 0.01) << zoom;

    // A double-click on the empty row at 4 s (now 120 pixels a second, the time under the mouse kept).
    at (xOf (4.0), panel.getY() + 32 + 50);
    screen.x ({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
    juce::String roll;
    ASSERT_TRUE (waitFor ([&] { return (roll = screen.mainWindow ("^Piano Roll - New MIDI Clip")).isNotEmpty(); },
                          15000))
        << log.loadFileAsString();
    shoot ("timeline-double-click-clip");

    ASSERT_TRUE (timelinetest::saveWithCtrlS (screen, id, project)) << log.loadFileAsString();
    EXPECT_EQ (midiClips (project), "riff@2.00+1.00 New MIDI Clip@4.00+8.00") << log.loadFileAsString();
}
