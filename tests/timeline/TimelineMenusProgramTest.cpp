#include "../app/MenuClicks.h"
#include "../app/ProgramOnDisplay.h"
#include "../project/ExportTestSupport.h"
#include "../project/ProgramStartSupport.h"
#include "TimelineProgramSupport.h"
#include "../tracks/ClipComponentTestSupport.h"

#include "engine/model/EditFileOperations.h"
#include "engine/model/MarkerManager.h"

// The real program's own timeline menus: a right click on the rows opens the rows' menu (screenshot) and its
// "Add track" adds a row; a right click on a marker's flag opens the marker menu (screenshot) and its "Delete
// marker" takes the marker away. Both read back from the saved project with python3's xml.etree.
namespace
{
using namespace programtest;
using TimelineMenusProgramFixture = cliptest::ClipFixture;

/** The saved project's track names and its markers' names: "One,Track 2 | Verse". */
juce::String tracksAndMarkers (const juce::File& project)
{
    return exporttest::python (R"(
import sys, xml.etree.ElementTree as ET
edit = ET.parse(sys.argv[1]).getroot()
tracks = ','.join(t.get('name') for t in edit.iter('TRACK'))
markers = ','.join(m.get('name') for m in edit.iter('MARKERCLIP'))
print(tracks + ' | ' + markers)
)",
                               project);
}
} // namespace

TEST_F (TimelineMenusProgramFixture, TheRowsMenuAddsATrackAndTheMarkerMenuDeletesIt)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    juce::ChildProcess quietWindowManager;
    ASSERT_TRUE (timelinetest::useOpenboxWithoutMouseBindings (screen, quietWindowManager)) << "openbox was not replaced";

    const auto project = timelinetest::projectFileWithoutMixer (screen, "menus");
    ASSERT_NE (project, juce::File());

    track->setName ("One");
    track->insertMIDIClip ({2.0, 3.0}, "riff");
    edit.getMarkerManager().createMarker (1, 6.0)->setName ("Verse");
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());

    const auto go = screen.home.getChildFile ("go");
    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, juce::StringArray{project.getFullPathName()}, log,
                     juce::StringArray{"ZELLBOX_TEST_STEPS=wait-for " + go.getFullPathName() + "\ntimeline"});

    juce::String id;
    ASSERT_TRUE (waitFor ([&] { return (id = screen.mainWindow ("^menus  -  Zellbox")).isNotEmpty(); }, 30000))
        << log.loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, id).maximised; }, 5000));
    ASSERT_TRUE (go.create());
    ASSERT_TRUE (waitFor ([&] { return nthLogValue (log, "Timeline bounds: ", 0).isNotEmpty(); }, 20000))
        << log.loadFileAsString();

    // The view starts 10 pixels before 0 s at 100 pixels a second; the ruler is the panel's top 32 pixels.
    const auto info = windowInfo (screen, id);
    const auto panel = juce::Rectangle<int>::fromString (nthLogValue (log, "Timeline bounds: ", 0)) +
                       juce::Point<int> (info.x, info.y);
    const auto xOf = [&] (double seconds) { return panel.getX() + 185 + 10 + (int)std::lround (seconds * 100.0); };
    const auto shots = screen.home.getChildFile ("shots");
    shots.createDirectory();
    const auto shoot = [&] (const juce::String& window, const juce::String& name)
    { return shootWindow (screen, window, shots.getChildFile ("zellbox-" + name + ".png")); };
    MenuBarOnScreen menus (screen, id, shoot);
    screen.x ({"xdotool", "windowactivate", "--sync", id});

    const auto rightClickAt = [&] (int x, int y)
    {
        return menus.openBy ([&] { screen.x ({"xdotool", "mousemove", juce::String (x), juce::String (y), "click", "3"}); });
    };

    // The rows' menu: Paste here, Paste at playhead, Insert bars here..., the section, Add track, Add tracks...
    const auto rowsMenu = rightClickAt (xOf (4.0), panel.getY() + 32 + 50);
    ASSERT_TRUE (rowsMenu.isNotEmpty()) << windowNames (screen);
    const auto rows = menus.rowsOf (rowsMenu, 6, "timeline-rows-menu");
    ASSERT_EQ (rows.size(), 6u);
    EXPECT_TRUE (shoot ("root", "timeline-rows-menu-on-screen").isValid());
    ASSERT_TRUE (menus.clickRow (rowsMenu, rows[4]));

    // The marker's menu: Rename marker..., Delete marker, then the four section commands.
    const auto markerMenu = rightClickAt (xOf (6.0) + 4, panel.getY() + 20);
    ASSERT_TRUE (markerMenu.isNotEmpty()) << windowNames (screen);
    const auto markerRows = menus.rowsOf (markerMenu, 6, "timeline-marker-menu");
    ASSERT_EQ (markerRows.size(), 6u);
    EXPECT_TRUE (shoot ("root", "timeline-marker-menu-on-screen").isValid());
    ASSERT_TRUE (menus.clickRow (markerMenu, markerRows[1]));

    ASSERT_TRUE (waitFor (
        [&]
        {
            return timelinetest::saveWithCtrlS (screen, id, project) && !tracksAndMarkers (project).endsWith ("Verse");
        },
        30000))
        << log.loadFileAsString();
    EXPECT_EQ (tracksAndMarkers (project), "One,Track 2 |") << log.loadFileAsString();
}
