#include "../app/ProgramOnDisplay.h"
#include "TimelineProgramSupport.h"
#include "../tracks/ClipComponentTestSupport.h"

#include "engine/model/EditFileOperations.h"
#include "tracks/TrackHeaderRules.h"

// The real program opened on a project without tracks: "+ Track" adds tracks, the header column's menu opens the
// "Add tracks" window, Mon and In answer on a header, a header dragged above the first row goes first, and Ctrl+S
// keeps the new order.
namespace
{
using namespace programtest;
using timelinetest::nthValue;

/** A report's row without its bounds: the track's name. */
juce::String nameOf (const juce::String& row)
{
    auto tokens = juce::StringArray::fromTokens (row, " ", {});
    tokens.removeRange (juce::jmax (0, tokens.size() - 4), 4);
    return tokens.joinIntoString (" ");
}

using TimelineTracksProgramFixture = cliptest::ClipFixture;
} // namespace

TEST_F (TimelineTracksProgramFixture, TracksAreAddedMonitoredAndMovedInTheRunningProgram)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto project = timelinetest::projectFileWithoutMixer (screen, "tracks");
    ASSERT_NE (project, juce::File());
    edit.deleteTrack (track.get());
    track = nullptr;
    ASSERT_TRUE (edit.getAudioTracks().isEmpty());
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());

    // Report n (the timeline and the keyboard focus) comes once marker n is made; a check asks for reports until
    // one shows what it waits for.
    constexpr int reportsAtMost = 150;
    const auto marker = [&screen] (int n) { return screen.home.getChildFile ("go" + juce::String (n)); };
    const auto log = screen.home.getChildFile ("program.log");
    juce::StringArray steps;

    for (int n = 0; n < reportsAtMost; ++n)
        steps.addArray ({"wait-for " + marker (n).getFullPathName(), "timeline", "focus"});

    Program program (screen, {project.getFullPathName()}, log, {"ZELLBOX_TEST_STEPS=" + steps.joinIntoString ("\n")});

    juce::String id;
    ASSERT_TRUE (waitFor ([&] { return (id = screen.mainWindow ("^tracks  -  Zellbox")).isNotEmpty(); }, 30000))
        << log.loadFileAsString();
    waitFor ([&] { return windowInfo (screen, id).maximised; }, 5000);

    const auto rowsOf = [&] (int n)
    {
        auto rows = juce::StringArray::fromTokens (nthValue (log, "Timeline rows: ", n), "|", {});
        rows.trim();
        rows.removeEmptyStrings();
        return rows;
    };
    const auto focusOf = [&] (int n) { return nthValue (log, "Keyboard focus: ", n); };
    int reports = 0;
    // The first report that passes the check within timeoutMs, or -1.
    const auto reportWhen = [&] (const std::function<bool (int)>& check, int timeoutMs = 20000)
    {
        for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs; reports < reportsAtMost;)
        {
            const auto n = reports++;
            marker (n).create();

            if (!waitFor ([&] { return focusOf (n).isNotEmpty(); }, 20000))
                return -1;

            if (check (n))
                return n;

            if (juce::Time::getMillisecondCounter() > end)
                return -1;

            juce::Thread::sleep (100);
        }

        return -1;
    };
    const auto rowCountIs = [&] (int count) { return [&rowsOf, count] (int n) { return rowsOf (n).size() == count; }; };
    const auto mouse = [&] (juce::Point<int> p, const juce::StringArray& then)
    {
        juce::StringArray command{"xdotool", "mousemove", "--window", id, juce::String (p.x), juce::String (p.y)};
        command.addArray (then);
        screen.x (command);
    };
    const auto shoot = [&] (const juce::String& name)
    {
        const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("zellbox-tracks-" + name + ".png");
        screen.x ({"import", "-window", "root", file.getFullPathName()});
        return juce::ImageFileFormat::loadFrom (file);
    };

    const auto first = reportWhen ([] (int) { return true; });
    ASSERT_GE (first, 0) << log.loadFileAsString();
    ASSERT_EQ (rowsOf (first).size(), 0) << log.loadFileAsString();
    const auto panel = juce::Rectangle<int>::fromString (nthValue (log, "Timeline bounds: ", first));
    const auto addButton = juce::Rectangle<int>::fromString (nthValue (log, "Transport add track: ", first));
    ASSERT_FALSE (addButton.isEmpty()) << log.loadFileAsString();

    // "+ Track" twice: two tracks, each click waited for.
    int two = -1;

    for (int count = 1; count <= 2; ++count)
    {
        mouse (addButton.getCentre(), {"click", "1"});
        two = reportWhen (rowCountIs (count));
        ASSERT_GE (two, 0) << "no track " << count << log.loadFileAsString();
    }

    const auto twoRows = rowsOf (two);

    // A menu closes at once while none of the program's windows has the keyboard: the main window gets it first.
    const auto activateMainWindow = [&]
    {
        screen.x ({"xdotool", "windowactivate", "--sync", id});
        return reportWhen ([&] (int n)
                           { return !focusOf (n).startsWith ("Add tracks") && focusOf (n).endsWith ("| active"); })
               >= 0;
    };
    ASSERT_TRUE (activateMainWindow()) << focusOf (reports - 1);

    // A right click below the headers, "Add tracks...", 3 and "Vocal".
    const auto rowTop = [&] (int row) { return panel.getY() + 32 + 100 * row; };
    mouse ({panel.getX() + 60, rowTop (2) + 60}, {"click", "3"});
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^menu$").isNotEmpty(); }, 10000))
        << "no menu: see zellbox-tracks-no-menu.png" << (shoot ("no-menu"), "");
    // The menu opens under the pointer, which may already light the first item: Up reaches the last either way.
    screen.x ({"xdotool", "key", "--delay", "150", "Up", "Return"});
    juce::String dialog;
    ASSERT_TRUE (waitFor ([&] { return (dialog = screen.mainWindow ("^Add tracks$")).isNotEmpty(); }, 10000))
        << "no dialog: see zellbox-tracks-no-dialog.png" << (shoot ("no-dialog"), "");

    // Keys are typed only once the window has the system's focus and its field the program's; each field's text
    // is read back before the next key goes.
    screen.x ({"xdotool", "windowactivate", "--sync", dialog});
    const auto focusIs = [&] (const juce::String& expected)
    {
        return reportWhen (
                   [&] (int n)
                   {
                       if (focusOf (n).endsWith ("| inactive"))
                           screen.x ({"xdotool", "windowactivate", dialog});

                       return focusOf (n) == expected;
                   })
               >= 0;
    };
    ASSERT_TRUE (focusIs ("Add tracks | count | 4 | active")) << focusOf (reports - 1) << (shoot ("no-focus"), "");
    screen.x ({"xdotool", "key", "--delay", "60", "ctrl+a", "3"});
    ASSERT_TRUE (focusIs ("Add tracks | count | 3 | active")) << focusOf (reports - 1);
    screen.x ({"xdotool", "key", "Tab"});
    ASSERT_TRUE (focusIs ("Add tracks | name |  | active")) << focusOf (reports - 1);
    screen.x ({"xdotool", "type", "--delay", "60", "Vocal"});
    ASSERT_TRUE (focusIs ("Add tracks | name | Vocal | active")) << focusOf (reports - 1);
    shoot ("dialog");
    screen.x ({"xdotool", "key", "Return"});
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^Add tracks$").isEmpty(); }, 10000));

    const auto five = reportWhen (rowCountIs (5));
    ASSERT_GE (five, 0) << rowsOf (reports - 1).joinIntoString (" | ");
    EXPECT_EQ (nameOf (rowsOf (five)[2]), "Vocal 1");
    EXPECT_EQ (nameOf (rowsOf (five)[4]), "Vocal 3");

    // Mon on the first track, then its In menu.
    const auto layout = zell::layoutTrackHeader (185, 100, false, false);
    const auto inRow = [&] (int row, juce::Rectangle<int> control)
    { return (control + juce::Point<int> (panel.getX(), rowTop (row))).getCentre(); };
    ASSERT_TRUE (activateMainWindow()) << focusOf (reports - 1);
    mouse (inRow (0, layout.monitor), {"click", "1"});
    mouse (inRow (0, layout.input), {"click", "1"});
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^menu$").isNotEmpty(); }, 10000));
    const auto menuShot = shoot ("input-menu");
    ASSERT_TRUE (menuShot.isValid());
    screen.x ({"xdotool", "key", "Escape"});
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^menu$").isEmpty(); }, 10000));

    // Vocal 3's header dragged above the first row: the accent line shows at the top of the rows mid-drag.
    const auto grab = inRow (4, layout.name);
    mouse (grab, {"mousedown", "1"});

    for (int step = 1; step <= 8; ++step)
    {
        juce::Thread::sleep (60);
        mouse ({grab.x, grab.y - (grab.y - rowTop (0) + 10) * step / 8}, {});
    }

    // The shot is of the screen, the report in the window's coordinates.
    const auto window = windowInfo (screen, id);
    const auto accentPixels = [&] (const juce::Image& shot)
    {
        int accent = 0;

        for (int x = panel.getX() + 200; x < panel.getX() + 600; ++x)
            for (int dy = -1; dy <= 2; ++dy)
                accent += cliptest::distance (shot.getPixelAt (window.x + x, window.y + rowTop (0) + dy),
                                              juce::Colour (0xff1abc9c))
                          <= 8;

        return accent;
    };
    EXPECT_TRUE (waitFor ([&] { return accentPixels (shoot ("drag")) >= 600; }, 10000))
        << "no drop line in zellbox-tracks-drag.png";
    screen.x ({"xdotool", "mouseup", "1"});

    const auto moved = reportWhen ([&] (int n) { return nameOf (rowsOf (n)[0]) == "Vocal 3"; });
    ASSERT_GE (moved, 0) << rowsOf (reports - 1).joinIntoString (" | ");
    EXPECT_EQ (rowsOf (moved).size(), 5);

    ASSERT_TRUE (timelinetest::saveWithCtrlS (screen, id, project)) << log.loadFileAsString();
    juce::String output;
    ASSERT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
print('|'.join(t.get('name') for t in root.iter('TRACK')))
)",
                                        {project.getFullPathName()}, output),
               0)
        << output;
    EXPECT_EQ (output.trim(), "Vocal 3|" + nameOf (twoRows[0]) + "|" + nameOf (twoRows[1]) + "|Vocal 1|Vocal 2");
}
