#include "../app/ProgramOnDisplay.h"
#include "TimelineProgramSupport.h"
#include "../tracks/ClipComponentTestSupport.h"

#include "engine/model/EditFileOperations.h"

// The real program on a song 60 s long: the scroll bars dragged with the mouse move the view, a double-click on the
// transport bar's counter opens "Go to position", and "1:30.5" with Return moves the playhead and brings it a
// quarter into the view; Ctrl+S keeps the playhead and the view in the project.
namespace
{
using namespace programtest;

/** The text after the key on the n-th (from 0) log line starting with it, or empty. */
juce::String logValue (const juce::File& log, const juce::String& key, int n)
{
    for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
        if (line.startsWith (key) && n-- == 0)
            return line.fromFirstOccurrenceOf (key, false, false).trim();

    return {};
}

juce::Rectangle<int> rectangleIn (const juce::String& text)
{
    return juce::Rectangle<int>::fromString (text.trim());
}

using NavigationProgramFixture = cliptest::ClipFixture;
} // namespace

TEST_F (NavigationProgramFixture, ScrollBarsAndGoToPositionAreSaved)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto project = timelinetest::projectFileWithoutMixer (screen, "nav");
    ASSERT_NE (project, juce::File());

    // Fourteen rows of 100 pixels, more than the screen shows; the last clip ends at 60 s.
    engine::AudioTrack* previous = track.get();
    track->insertMIDIClip ({0.0, 60.0});

    for (int i = 1; i < 14; ++i)
    {
        previous = edit.insertNewAudioTrack ({nullptr, previous}).get();
        previous->setName ("Track " + juce::String (i + 1));
        previous->insertMIDIClip ({i * 2.0, i * 2.0 + 4.0});
    }

    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());

    const auto marker = [&screen] (int n) { return screen.home.getChildFile ("go" + juce::String (n)); };
    const auto log = screen.home.getChildFile ("program.log");
    juce::StringArray testSteps;

    constexpr int reports = 6;

    for (int n = 0; n < reports; ++n)
        testSteps.addArray ({"wait-for " + marker (n).getFullPathName(), "timeline"});

    Program program (screen, juce::StringArray{project.getFullPathName()}, log,
                     juce::StringArray{"ZELLBOX_TEST_STEPS=" + testSteps.joinIntoString ("\n")});

    juce::String id;
    ASSERT_TRUE (waitFor ([&] { return (id = screen.mainWindow ("^nav  -  Zellbox")).isNotEmpty(); }, 30000))
        << log.loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, id).maximised; }, 5000));
    juce::Thread::sleep (800);

    const auto report = [&] (int n)
    {
        marker (n).create();
        waitFor ([&] { return logValue (log, "Transport counter: ", n).isNotEmpty(); }, 20000);
        return juce::StringArray::fromTokens (logValue (log, "Timeline view: ", n), " ", {});
    };

    const auto before = report (0);
    ASSERT_EQ (before.size(), 4) << log.loadFileAsString();
    EXPECT_EQ (before[0].getDoubleValue(), 100.0);
    EXPECT_EQ (before[1].getDoubleValue(), -10.0);
    EXPECT_EQ (before[2].getDoubleValue(), 0.0);

    const auto panel = rectangleIn (logValue (log, "Timeline bounds: ", 0));
    const auto bars = juce::StringArray::fromTokens (logValue (log, "Timeline scroll bars: ", 0), "|", {});
    ASSERT_EQ (bars.size(), 2);
    const auto origin = juce::Point<int> (windowInfo (screen, id).x, windowInfo (screen, id).y);
    const auto horizontal = rectangleIn (bars[0]) + origin, vertical = rectangleIn (bars[1]) + origin;
    const auto counter = rectangleIn (logValue (log, "Transport counter: ", 0)) + origin;
    ASSERT_GT (horizontal.getWidth(), 200) << bars[0];
    ASSERT_GT (vertical.getHeight(), 200) << bars[1];
    ASSERT_LT (vertical.getHeight(), 14 * 100) << "the rows must not all fit";

    const auto move = [&] (juce::Point<int> p) {
        screen.x ({"xdotool", "mousemove", juce::String (p.x), juce::String (p.y)});
    };
    const auto drag = [&] (juce::Point<int> from, juce::Point<int> by)
    {
        move (from);
        screen.x ({"xdotool", "mousedown", "1"});

        for (int step = 1; step <= 8; ++step)
        {
            juce::Thread::sleep (50);
            move (from + by * step / 8);
        }

        juce::Thread::sleep (100);
        screen.x ({"xdotool", "mouseup", "1"});
        juce::Thread::sleep (300);
    };

    // Both thumbs start at their bars' start: grab each a few pixels in and drag it along.
    drag ({horizontal.getX() + 8, horizontal.getCentreY()}, {horizontal.getWidth() / 4, 0});
    drag ({vertical.getCentreX(), vertical.getY() + 8}, {0, vertical.getHeight() / 5});

    const auto shot = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-nav-bars.png");
    screen.x ({"import", "-window", "root", shot.getFullPathName()});
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (shot).isValid()) << shot.getFullPathName();

    if (const char* keep = std::getenv ("ZELLBOX_KEEP_SCREENSHOTS"); keep != nullptr && *keep != 0)
        shot.copyFileTo (juce::File (keep).getChildFile (shot.getFileName()));

    // On a busy machine the program may still be taking in the drags' last moves when a report is asked for: the
    // view is read once two reports agree.
    auto dragged = report (1);

    for (int n = 2; n < reports; ++n)
    {
        const auto again = report (n);

        if (again == dragged)
            break;

        dragged = again;
    }

    // The horizontal bar's range is in seconds: a quarter of the bar is a quarter of the song and one view.
    ASSERT_EQ (dragged.size(), 4) << log.loadFileAsString();
    const auto visibleSeconds = (panel.getWidth() - 185) / 100.0;
    const auto scrolledSeconds = dragged[1].getDoubleValue() / 100.0;
    EXPECT_NEAR (scrolledSeconds, (60.0 + (panel.getWidth() - 185 - 12) / 100.0) / 4.0, 2.0);
    const auto scrollY = dragged[2].getDoubleValue();
    EXPECT_GT (scrollY, 100.0);
    EXPECT_LE (scrollY, 14 * 100 - (panel.getHeight() - 32 - 12));

    // The counter's double-click opens the go-to window with the caret in its field.
    move (counter.getCentre());
    screen.x ({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
    juce::String dialog;
    ASSERT_TRUE (waitFor ([&] { return (dialog = screen.mainWindow ("^Go to position$")).isNotEmpty(); }, 10000))
        << log.loadFileAsString();
    juce::Thread::sleep (500);
    screen.x ({"xdotool", "type", "--delay", "60", "1:30.5"});
    screen.x ({"xdotool", "key", "Return"});
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^Go to position$").isEmpty(); }, 10000));
    juce::Thread::sleep (300);

    ASSERT_TRUE (timelinetest::saveWithCtrlS (screen, id, project)) << log.loadFileAsString();

    juce::String output;
    ASSERT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
print(float(root.find('TRANSPORT').get('position')), float(root.get('zellScrollX')), float(root.get('zellScrollY')),
      float(root.get('zellZoomX')))
)",
                                        {project.getFullPathName()}, output),
               0)
        << output;
    const auto stored = juce::StringArray::fromTokens (output.trim(), " ", {});
    ASSERT_EQ (stored.size(), 4) << output;
    EXPECT_NEAR (stored[0].getDoubleValue(), 90.5, 1e-9);
    EXPECT_NEAR (stored[1].getDoubleValue(), (90.5 - 0.25 * visibleSeconds) * 100.0, 1e-6);
    EXPECT_NEAR (stored[2].getDoubleValue(), scrollY, 1e-2) << "the log shows a few digits";
    EXPECT_EQ (stored[3].getDoubleValue(), 100.0);
}
