#include "../app/ProgramOnDisplay.h"
#include "TimelineProgramSupport.h"
#include "../tracks/ClipComponentTestSupport.h"

#include "engine/model/EditFileOperations.h"

// The real program opened from the command line on a song with a clip at 1-3 s on "One" above an empty "Two": the
// clip dragged to the next row (one Ctrl+Z puts it back), Edit > "Split at playhead", Ctrl+C, Ctrl+V over the
// right half (which gives way), Delete, an Alt-dragged region closed with Edit > "Ripple delete region", and a
// right-edge trim held past the panel's right edge, which scrolls until the button is up. Each result is read back
// from the project saved with Ctrl+S, by python3's xml.etree.
namespace
{
using namespace programtest;
using timelinetest::nthValue;
using ClipEditingProgramFixture = cliptest::ClipFixture;

/** "One:1+2 | Two:" from a saved project: each track's audio clips as start+length, by start. */
juce::String readClips (const juce::File& project)
{
    juce::String output;
    EXPECT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
edit = ET.parse(sys.argv[1]).getroot()
rows = []
for track in edit.iter('TRACK'):
    if track.get('name') in ('One', 'Two'):
        clips = sorted((float(c.get('start')), float(c.get('length'))) for c in track.findall('AUDIOCLIP'))
        rows.append(track.get('name') + ':' + ','.join('%g+%g' % (round(s, 3), round(l, 3)) for s, l in clips))
print(' | '.join(rows))
)",
                                        {project.getFullPathName()}, output),
               0)
        << output;
    return output.trim();
}
} // namespace

TEST_F (ClipEditingProgramFixture, ClipsAreDraggedTrimmedSplitCopiedPastedAndRegionsClosed)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    juce::ChildProcess quietWindowManager;
    ASSERT_TRUE (timelinetest::useOpenboxWithoutMouseBindings (screen, quietWindowManager))
        << "openbox was not replaced";

    const auto project = timelinetest::projectFileWithoutMixer (screen, "clips");
    ASSERT_NE (project, juce::File());
    const auto wav = screen.home.getChildFile ("songs").getChildFile ("tone.wav");
    ASSERT_TRUE (waveformtest::writeWav (wav, 1, 30.0, waveformtest::loud));
    track->setName ("One");
    edit.insertNewAudioTrack ({nullptr, track.get()})->setName ("Two");
    track->insertWaveClip ("tone", wav.getFullPathName(), {{1.0, 3.0}, 0.0});
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());
    ASSERT_EQ (readClips (project), "One:1+2 | Two:");

    // Report n (the timeline) comes once marker n exists; the two menu steps wait for markers of their own.
    const auto marker = [&screen] (const juce::String& name) { return screen.home.getChildFile ("go-" + name); };
    juce::StringArray steps;
    const auto reports = [&] (int from, int to)
    {
        for (int n = from; n < to; ++n)
            steps.addArray ({"wait-for " + marker (juce::String (n)).getFullPathName(), "timeline"});
    };
    reports (0, 2);
    steps.addArray ({"wait-for " + marker ("split").getFullPathName(), "menu Edit|Split at playhead"});
    reports (2, 4);
    steps.addArray ({"wait-for " + marker ("ripple").getFullPathName(), "menu Edit|Ripple delete region"});
    reports (4, 80);

    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, {project.getFullPathName()}, log, {"ZELLBOX_TEST_STEPS=" + steps.joinIntoString ("\n")});

    juce::String id;
    ASSERT_TRUE (waitFor ([&] { return (id = screen.mainWindow ("^clips  -  Zellbox")).isNotEmpty(); }, 30000))
        << log.loadFileAsString();
    waitFor ([&] { return windowInfo (screen, id).maximised; }, 5000);
    juce::Thread::sleep (800);

    int next = 0;
    const auto report = [&]
    {
        const auto n = next++;
        marker (juce::String (n)).create();
        EXPECT_TRUE (waitFor ([&] { return nthValue (log, "Timeline view: ", n).isNotEmpty(); }, 20000))
            << log.loadFileAsString();
        return n;
    };
    const auto runMenuStep = [&] (const juce::String& name, const juce::String& line)
    {
        marker (name).create();
        return waitFor ([&] { return log.loadFileAsString().contains ("Test step done: " + line); }, 20000);
    };
    const auto scrollOf = [&] (int n)
    { return juce::StringArray::fromTokens (nthValue (log, "Timeline view: ", n), " ", {})[1].getDoubleValue(); };

    const auto first = report();
    const auto panel = juce::Rectangle<int>::fromString (nthValue (log, "Timeline bounds: ", first));
    ASSERT_FALSE (panel.isEmpty()) << log.loadFileAsString();

    // In the window: the view starts 10 pixels before 0 s at 100 pixels a second; rows of 100 pixels under the
    // 32-pixel ruler.
    const auto xOf = [&] (double seconds) { return panel.getX() + 185 + juce::roundToInt ((seconds + 0.1) * 100.0); };
    const auto rowY = [&] (int row, int within) { return panel.getY() + 32 + 100 * row + within; };
    const auto move = [&] (int x, int y) {
        screen.x ({"xdotool", "mousemove", "--window", id, juce::String (x), juce::String (y)});
    };
    const auto key = [&] (const juce::String& k)
    {
        screen.x ({"xdotool", "key", "--window", id, k});
        juce::Thread::sleep (1000); // past the idle undo boundary
    };
    const auto click = [&] (int x, int y)
    {
        move (x, y);
        screen.x ({"xdotool", "click", "1"});
        juce::Thread::sleep (600);
    };
    const auto dragTo = [&] (int x0, int y0, int x1, int y1, bool release)
    {
        move (x0, y0);
        screen.x ({"xdotool", "mousedown", "1"});

        for (int step = 1; step <= 8; ++step)
        {
            juce::Thread::sleep (40);
            move (x0 + (x1 - x0) * step / 8, y0 + (y1 - y0) * step / 8);
        }

        if (release)
        {
            juce::Thread::sleep (100);
            screen.x ({"xdotool", "mouseup", "1"});
            juce::Thread::sleep (600);
        }
    };
    const auto save = [&] { return timelinetest::saveWithCtrlS (screen, id, project); };
    const auto shoot = [&] (const juce::String& name)
    {
        return shootWindow (screen, "root",
                            juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("zellbox-clip-editing-" + name + ".png"));
    };

    screen.x ({"xdotool", "windowactivate", "--sync", id});

    // The clip dragged by its upper half one row down, then back with one Ctrl+Z.
    dragTo (xOf (2.0), rowY (0, 20), xOf (2.0), rowY (1, 20), true);
    EXPECT_TRUE (shoot ("dragged-to-next-row").isValid());
    ASSERT_TRUE (save()) << log.loadFileAsString();
    EXPECT_EQ (readClips (project), "One: | Two:1+2") << log.loadFileAsString();
    key ("ctrl+z");
    ASSERT_TRUE (save()) << log.loadFileAsString();
    EXPECT_EQ (readClips (project), "One:1+2 | Two:") << "one undo puts it back";

    // A click at 2 s selects the clip and puts the playhead there; Edit > "Split at playhead" cuts it.
    report(); // the last before the menu step
    click (xOf (2.0), rowY (0, 30));
    ASSERT_TRUE (runMenuStep ("split", "menu Edit|Split at playhead")) << log.loadFileAsString();
    juce::Thread::sleep (1000);
    ASSERT_TRUE (save()) << log.loadFileAsString();
    EXPECT_EQ (readClips (project), "One:1+1,2+1 | Two:") << log.loadFileAsString();

    // The right half copied at 2.5 s and pasted at the playhead there: the half under it gives way.
    click (xOf (2.5), rowY (0, 30));
    key ("ctrl+c");
    key ("ctrl+v");
    ASSERT_TRUE (save()) << log.loadFileAsString();
    EXPECT_EQ (readClips (project), "One:1+1,2+0.51,2.5+1 | Two:") << log.loadFileAsString();

    // Delete takes the pasted clip, which is selected.
    key ("Delete");
    ASSERT_TRUE (save()) << log.loadFileAsString();
    EXPECT_EQ (readClips (project), "One:1+1,2+0.51 | Two:") << log.loadFileAsString();

    // Alt held, a drag along the ruler from 1.5 s to 2 s, then Edit > "Ripple delete region".
    report();
    report();
    screen.x ({"xdotool", "windowactivate", "--sync", id});
    screen.x ({"xdotool", "keydown", "alt"});
    dragTo (xOf (1.5), panel.getY() + 8, xOf (2.0), panel.getY() + 8, true);
    screen.x ({"xdotool", "keyup", "alt"});
    ASSERT_TRUE (runMenuStep ("ripple", "menu Edit|Ripple delete region")) << log.loadFileAsString();
    juce::Thread::sleep (1000);
    ASSERT_TRUE (save()) << log.loadFileAsString();
    EXPECT_EQ (readClips (project), "One:1+0.5,1.5+0.51 | Two:") << log.loadFileAsString();

    // The last clip's right edge held past the panel's right edge: the view scrolls on while the button is down
    // and stops once it is up.
    dragTo (xOf (2.01) - 3, rowY (0, 70), panel.getRight() - 4, rowY (0, 70), false);
    const auto held = report();
    juce::Thread::sleep (700);
    const auto stillHeld = report();
    EXPECT_TRUE (shoot ("trim-held-1").isValid());
    juce::Thread::sleep (700);
    EXPECT_TRUE (shoot ("trim-held-2").isValid());
    EXPECT_GT (scrollOf (stillHeld), scrollOf (held)) << log.loadFileAsString();
    screen.x ({"xdotool", "mouseup", "1"});
    juce::Thread::sleep (300);
    const auto released = report();
    juce::Thread::sleep (700);
    EXPECT_DOUBLE_EQ (scrollOf (report()), scrollOf (released)) << "the scrolling stops with the button";

    ASSERT_TRUE (save()) << log.loadFileAsString();
    const auto clips = readClips (project);
    const auto last = clips.fromLastOccurrenceOf (",", false, false).upToFirstOccurrenceOf (" ", false, false);
    EXPECT_TRUE (clips.startsWith ("One:1+0.5,1.5+")) << clips;
    EXPECT_GT (last.fromFirstOccurrenceOf ("+", false, false).getDoubleValue(), 5.0) << clips;
}
