#include "../app/MenuPictures.h"
#include "../app/ProgramOnDisplay.h"
#include "TimelineProgramSupport.h"
#include "../tracks/ClipComponentTestSupport.h"

#include "engine/model/EditFileOperations.h"
#include "engine/model/MarkerManager.h"
#include "engine/playback/TransportControl.h"

// The real program on a song with markers 1, 2 and 7 and its playhead saved at 9 s: M adds marker 8 there, a
// double-click on its flag opens "Name marker" and a typed name with Return renames it, one Ctrl+Z gives the old
// name back; an Alt-drag on the ruler across the clip and the clip menu's "Split at both edges" leave three clips.
// Each is read back from the saved project with python3's xml.etree.
namespace
{
using namespace programtest;
using TimelineMarkersProgramFixture = cliptest::ClipFixture;

/** The clips and markers of a saved project: "2+8 | 0#1:Intro 4#2: 8#7:". */
juce::String readSong (const juce::File& project)
{
    juce::String output;
    EXPECT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
edit = ET.parse(sys.argv[1]).getroot()
clips = sorted((float(c.get('start')), float(c.get('length'))) for c in edit.iter('MIDICLIP'))
markers = sorted((float(m.get('start')), m.get('markerID'), m.get('name', '')) for m in edit.iter('MARKERCLIP'))
print(' '.join('%g+%g' % c for c in clips), '|', ' '.join('%g#%s:%s' % m for m in markers))
)",
                                        {project.getFullPathName()}, output),
               0)
        << output;
    return output.trim();
}

/** The panel's bounds in the window from the log's "timeline" report, the n-th one. */
juce::Rectangle<int> timelineBounds (const juce::File& log, int n)
{
    for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
        if (line.startsWith ("Timeline bounds: ") && n-- == 0)
            return juce::Rectangle<int>::fromString (line.fromFirstOccurrenceOf ("Timeline bounds: ", false, false));

    return {};
}
} // namespace

TEST_F (TimelineMarkersProgramFixture, MarkerAtThePlayheadRenamedAndSplitAtTheRegionsEdges)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    juce::ChildProcess quietWindowManager;
    ASSERT_TRUE (timelinetest::useOpenboxWithoutMouseBindings (screen, quietWindowManager)) << "openbox was not replaced";

    const auto project = timelinetest::projectFileWithoutMixer (screen, "markers");
    ASSERT_NE (project, juce::File());

    // 120 BPM: a clip over 2-10 s and markers 1, 2 and 7 at 0, 4 and 8 s.
    track->setName ("One");
    track->insertMIDIClip ({2.0, 10.0}, "verse")->getSequence().addNote (60, 0.0, 4.0, 100, 0, nullptr);
    auto& markers = edit.getMarkerManager();
    markers.createMarker (1, 0.0)->setName ("Intro");
    markers.createMarker (2, 4.0);
    markers.createMarker (7, 8.0);
    edit.getTransport().setPosition (9.0);
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());
    ASSERT_EQ (readSong (project), "2+8 | 0#1:Intro 4#2: 8#7:");

    const auto go = screen.home.getChildFile ("go");
    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, juce::StringArray{project.getFullPathName()}, log,
                     juce::StringArray{"ZELLBOX_TEST_STEPS=wait-for " + go.getFullPathName() + "\ntimeline"});

    juce::String id;
    ASSERT_TRUE (waitFor ([&] { return (id = screen.mainWindow ("^markers  -  Zellbox")).isNotEmpty(); }, 30000))
        << log.loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, id).maximised; }, 5000));
    juce::Thread::sleep (800);
    ASSERT_TRUE (go.create());
    ASSERT_TRUE (waitFor ([&] { return !timelineBounds (log, 0).isEmpty(); }, 20000)) << log.loadFileAsString();

    // The view starts 10 pixels before 0 s at 100 pixels a second; the ruler is the panel's top 32 pixels.
    const auto info = windowInfo (screen, id);
    const auto panel = timelineBounds (log, 0) + juce::Point<int> (info.x, info.y);
    const auto xOf = [&] (double seconds) { return panel.getX() + 185 + (int)((seconds + 0.1) * 100.0); };
    const auto at = [&] (int x, int y) { screen.x ({"xdotool", "mousemove", juce::String (x), juce::String (y)}); };
    const auto key = [&] (const juce::String& k)
    {
        screen.x ({"xdotool", "key", "--window", id, k});
        juce::Thread::sleep (1000); // past the idle undo boundary
    };
    const auto save = [&] { return timelinetest::saveWithCtrlS (screen, id, project); };
    const auto shoot = [&] (const juce::String& name)
    {
        const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("zellbox-" + name + "-" + juce::String (getpid()) + ".png");
        screen.x ({"import", "-window", "root", file.getFullPathName()});
        auto image = juce::ImageFileFormat::loadFrom (file);

        if (const char* keep = std::getenv ("ZELLBOX_KEEP_SCREENSHOTS"); keep != nullptr && *keep != 0)
            file.copyFileTo (juce::File (keep).getChildFile ("zellbox-" + name + ".png"));

        file.deleteFile();
        return image;
    };

    // A click on the empty area under the row gives the timeline the keys and puts the playhead there (where it
    // was saved); M adds marker 8 at the playhead.
    screen.x ({"xdotool", "windowactivate", "--sync", id});
    at (xOf (9.0), panel.getY() + 300);
    screen.x ({"xdotool", "click", "1"});
    juce::Thread::sleep (300);
    key ("m");
    ASSERT_TRUE (save()) << log.loadFileAsString();
    ASSERT_EQ (readSong (project), "2+8 | 0#1:Intro 4#2: 8#7: 9#8:") << log.loadFileAsString();

    // A double-click on the new flag; the name typed into "Name marker" and Return.
    at (xOf (9.0) + 10, panel.getY() + 22);
    screen.x ({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
    juce::String dialog;
    ASSERT_TRUE (waitFor ([&] { return (dialog = screen.mainWindow ("^Name marker$")).isNotEmpty(); }, 10000))
        << log.loadFileAsString();
    juce::Thread::sleep (500);
    screen.x ({"xdotool", "windowactivate", "--sync", dialog});
    juce::Thread::sleep (1000); // the caret goes into the field one message later
    shoot ("name-marker");
    screen.x ({"xdotool", "key", "--window", dialog, "ctrl+a"});
    screen.x ({"xdotool", "type", "--window", dialog, "--delay", "100", "Bridge"});
    juce::Thread::sleep (300);
    screen.x ({"xdotool", "key", "--window", dialog, "Return"});
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^Name marker$").isEmpty(); }, 10000));
    juce::Thread::sleep (1000);
    ASSERT_TRUE (save()) << log.loadFileAsString();
    EXPECT_EQ (readSong (project), "2+8 | 0#1:Intro 4#2: 8#7: 9#8:Bridge");

    key ("ctrl+z");
    ASSERT_TRUE (save()) << log.loadFileAsString();
    EXPECT_EQ (readSong (project), "2+8 | 0#1:Intro 4#2: 8#7: 9#8:") << "one undo gives the old name back";

    // Alt held, a drag along the ruler above the flags from 3.5 s to 6.5 s.
    screen.x ({"xdotool", "windowactivate", "--sync", id});
    at (xOf (3.5), panel.getY() + 8);
    screen.x ({"xdotool", "keydown", "alt"});
    screen.x ({"xdotool", "mousedown", "1"});

    for (int step = 1; step <= 10; ++step)
    {
        juce::Thread::sleep (40);
        at (xOf (3.5) + 30 * step, panel.getY() + 8);
    }

    screen.x ({"xdotool", "mouseup", "1"});
    screen.x ({"xdotool", "keyup", "alt"});
    juce::Thread::sleep (400);

    // The clip's menu: "Undo", "Redo", "Split at Playhead", then the three edge splits, both edges last.
    const auto pid = screen.x ({"xdotool", "getwindowpid", id}).trim();
    const auto programWindows = [&] {
        return juce::StringArray::fromLines (
            screen.x ({"xdotool", "search", "--onlyvisible", "--pid", pid, "."}).trim());
    };
    const auto before = programWindows();
    at (xOf (5.0), panel.getY() + 32 + 50);
    screen.x ({"xdotool", "click", "3"});
    juce::String menu;
    ASSERT_TRUE (waitFor (
        [&]
        {
            for (const auto& w : programWindows())
                if (!before.contains (w) &&
                    screen.x ({"xwininfo", "-id", w}).fromFirstOccurrenceOf ("Height:", false, false).getIntValue() >
                        40)
                    menu = w;

            return menu.isNotEmpty();
        },
        10000));
    juce::Thread::sleep (800);
    const auto box = windowInfo (screen, menu);
    const auto picture = shoot ("clip-menu").getClippedImage ({box.x, box.y, box.width, box.height});
    const auto rows = menuRowsIn (picture);
    ASSERT_GE (rows.size(), 6u);
    at (box.x + 60, box.y + rows[5]);
    screen.x ({"xdotool", "click", "1"});
    ASSERT_TRUE (waitFor ([&] { return !programWindows().contains (menu); }, 10000));
    juce::Thread::sleep (800);

    const auto shot = shoot ("split-at-both-edges");
    ASSERT_TRUE (shot.isValid());

    ASSERT_TRUE (save()) << log.loadFileAsString();
    EXPECT_EQ (readSong (project), "2+1.5 3.5+3 6.5+3.5 | 0#1:Intro 4#2: 8#7: 9#8:") << log.loadFileAsString();
}
