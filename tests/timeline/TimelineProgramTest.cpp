#include "../app/ProgramOnDisplay.h"
#include "TimelineProgramSupport.h"
#include "../tracks/ClipComponentTestSupport.h"

#include "engine/model/EditFileOperations.h"
#include "engine/model/FolderTrack.h"
#include "tracks/TakeTracks.h"
#include "tracks/TrackHeaderRules.h"

// The real program shows a row per shown top-level track of a project, placed as the layout says; the height grip,
// a Ctrl-wheel over a header and a double-click on an audio clip change the view, Ctrl+S keeps it in the project
// and the project opens again on the same view.
namespace
{
using namespace programtest;

struct TimelineView
{
    juce::Rectangle<int> bounds;
    juce::StringArray view, rows, clips;
};

/** The n-th (from 0) report of the test step "timeline" on the log, when there is one. */
std::optional<TimelineView> timelineReport (const juce::File& log, int n)
{
    const auto lines = juce::StringArray::fromLines (log.loadFileAsString());
    const auto valueOf = [&lines] (const juce::String& key, int index) -> juce::String
    {
        for (const auto& line : lines)
            if (line.startsWith (key) && index-- == 0)
                return line.fromFirstOccurrenceOf (key, false, false);

        return {};
    };

    const auto clips = valueOf ("Timeline clips: ", n);

    if (clips.isEmpty())
        return std::nullopt;

    TimelineView report;
    report.bounds = juce::Rectangle<int>::fromString (valueOf ("Timeline bounds: ", n));
    report.view = juce::StringArray::fromTokens (valueOf ("Timeline view: ", n), " ", {});
    report.rows = juce::StringArray::fromTokens (valueOf ("Timeline rows: ", n), "|", {});
    report.clips = juce::StringArray::fromTokens (clips, "|", {});
    report.rows.trim();
    report.clips.trim();
    return report;
}

juce::String rect (int x, int y, int w, int h)
{
    return juce::Rectangle<int> (x, y, w, h).toString();
}

struct Song
{
    const char* name;
    juce::uint32 colour;
    double start, end; // the clip, or none when end is 0
};

const Song rows[] = {{"One", 0xff3498db, 0.5, 2.5},
                     {"Two", 0xff9b59b6, 1.0, 3.0},
                     {"Three", 0xffe67e22, 2.0, 4.0},
                     {"Four", 0xff2ecc71, 0.0, 1.5},
                     {"Keys", 0xffe74c3c, 0.0, 2.0}};
const juce::uint32 fxColour = 0xfff1c40f, takeColour = 0xff95a5a6, nestedColour = 0xffff00ff;

using TimelineProgramFixture = cliptest::ClipFixture;
} // namespace

TEST_F (TimelineProgramFixture, RowsGripWheelAndFocusZoomAreSavedAndReopened)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto project = timelinetest::projectFileWithoutMixer (screen, "rows");
    ASSERT_NE (project, juce::File());

    // Four audio tracks with clips and a MIDI track make the rows; an FX channel (its flag false), a hidden take
    // and a track in a folder make none.
    engine::AudioTrack* previous = nullptr;

    for (const auto& row : rows)
    {
        auto* t = previous == nullptr ? track.get() : edit.insertNewAudioTrack ({nullptr, previous}).get();
        t->setName (row.name);
        t->setColour (juce::Colour (row.colour));
        previous = t;

        if (juce::String (row.name) == "Keys")
        {
            t->insertMIDIClip ({row.start, row.end});
            continue;
        }

        const auto wav = project.getSiblingFile (juce::String (row.name) + ".wav");
        ASSERT_TRUE (waveformtest::writeWav (wav, 1, row.end - row.start, waveformtest::loud));
        ASSERT_NE (t->insertWaveClip (row.name, wav.getFullPathName(), {{row.start, row.end}, 0.0}), nullptr);
    }

    auto fx = edit.insertNewAudioTrack ({nullptr, previous});
    fx->setName ("FX");
    fx->setColour (juce::Colour (fxColour));
    fx->state.setProperty ("zellFxChannel", false, nullptr);
    auto take = edit.insertNewAudioTrack ({nullptr, fx.get()});
    take->setName ("One (take 1)");
    take->setColour (juce::Colour (takeColour));
    zell::markAsTakeOf (*take, *track);
    take->setHidden (true);
    auto folderTrack = edit.insertNewFolderTrack ({nullptr, take.get()}, false);
    auto nested = edit.insertNewAudioTrack ({folderTrack.get(), nullptr});
    nested->setName ("Nested");
    nested->setColour (juce::Colour (nestedColour));
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());

    const auto marker = [&screen] (int n) { return screen.home.getChildFile ("go" + juce::String (n)); };
    const auto log = screen.home.getChildFile ("program.log");
    juce::StringArray testSteps;

    for (int n = 0; n < 3; ++n)
        testSteps.addArray ({"wait-for " + marker (n).getFullPathName(), "timeline"});

    auto program =
        std::make_unique<Program> (screen, juce::StringArray{project.getFullPathName()}, log,
                                   juce::StringArray{"ZELLBOX_TEST_STEPS=" + testSteps.joinIntoString ("\n")});

    // The main window once it fills the screen (as a start without a stored size does), or empty.
    const auto shownWindow = [&]
    {
        juce::String shown;
        waitFor ([&] { return (shown = screen.mainWindow ("^rows  -  Zellbox")).isNotEmpty(); }, 30000);

        if (shown.isNotEmpty() && waitFor ([&] { return windowInfo (screen, shown).maximised; }, 5000))
            juce::Thread::sleep (800);

        return shown;
    };
    // The report of the step waiting for marker n, once the marker is made.
    const auto reportAt = [&] (int n, const juce::File& from, int index)
    {
        std::optional<TimelineView> report;
        marker (n).create();
        waitFor ([&] { return (report = timelineReport (from, index)).has_value(); }, 20000);
        return report;
    };

    const auto id = shownWindow();
    ASSERT_TRUE (id.isNotEmpty()) << log.loadFileAsString();
    const auto before = reportAt (0, log, 0);
    ASSERT_TRUE (before.has_value()) << log.loadFileAsString();

    // Five rows of 100 pixels under the 32-pixel ruler; clips 2 pixels inside their rows at 100 pixels a second,
    // the view starting 10 pixels before time 0.
    ASSERT_EQ (before->rows.size(), 5) << before->rows.joinIntoString (" | ");
    ASSERT_EQ (before->clips.size(), 5);

    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (rows[i].name);
        EXPECT_EQ (before->rows[i], juce::String (rows[i].name) + " " + rect (0, 32 + 100 * i, 185, 100));
        EXPECT_EQ (before->clips[i], rect (185 + (int)((rows[i].start + 0.1) * 100), 32 + 100 * i + 2,
                                           (int)((rows[i].end - rows[i].start) * 100), 96));
    }

    ASSERT_EQ (before->view.size(), 4);
    EXPECT_EQ (before->view[0].getDoubleValue(), 100.0);
    EXPECT_EQ (before->view[1].getDoubleValue(), -10.0);
    EXPECT_EQ (before->view[2].getDoubleValue(), 0.0);
    EXPECT_EQ (before->view[3], "100");
    const auto panel = before->bounds;
    ASSERT_GE (panel.getHeight(), 32 + 5 * 100 + 12) << panel.toString();

    const auto shot = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-rows.png");
    juce::Image image;
    const auto shoot = [&] (const juce::String& name)
    {
        image = shootWindow (screen, "root", shot.getSiblingFile ("zellbox-" + name + ".png"));

        return image.isValid();
    };
    const auto origin = [&] { return juce::Point<int> (windowInfo (screen, id).x, windowInfo (screen, id).y); };
    const auto panelOnScreen = panel + origin();

    // In the header column only the five rows' colours show, each down the left edge of its row.
    ASSERT_TRUE (shoot ("rows-before"));
    const auto headerColumn = [&] (juce::uint32 colour)
    {
        int found = 0;

        for (int y = panelOnScreen.getY(); y < panelOnScreen.getBottom(); ++y)
            found += cliptest::distance (image.getPixelAt (panelOnScreen.getX() + 1, y), juce::Colour (colour)) <= 6;

        return found;
    };

    for (const auto& row : rows)
        EXPECT_EQ (headerColumn (row.colour), 99) << row.name << " in " << shot.getFullPathName();

    for (const auto colour : {fxColour, takeColour, nestedColour})
        EXPECT_EQ (headerColumn (colour), 0);

    // The second header's grip 30 pixels up; a Ctrl-wheel over the first header; a double-click on the third
    // track's clip.
    const auto screenPoint = [&] (juce::Point<int> inPanel) { return panelOnScreen.getPosition() + inPanel; };
    const auto move = [&] (juce::Point<int> p) {
        screen.x ({"xdotool", "mousemove", juce::String (p.x), juce::String (p.y)});
    };

    const auto grip =
        screenPoint (zell::layoutTrackHeader (185, 100, false, false).grip.getCentre() + juce::Point<int> (0, 132));
    move (grip);
    screen.x ({"xdotool", "mousedown", "1"});

    for (int step = 1; step <= 6; ++step)
    {
        juce::Thread::sleep (60);
        move (grip.translated (0, -5 * step));
    }

    screen.x ({"xdotool", "mouseup", "1"});
    juce::Thread::sleep (400);

    move (screenPoint (juce::Point<int> (60, 32 + 12)));
    screen.x ({"xdotool", "keydown", "ctrl"});
    screen.x ({"xdotool", "click", "4"});
    screen.x ({"xdotool", "keyup", "ctrl"});
    juce::Thread::sleep (400);

    // The grip gave the second row 70 pixels; each wheel step (the X server may send more than one for a click)
    // adds 6 to every row.
    const auto resized = reportAt (1, log, 1);
    ASSERT_TRUE (resized.has_value()) << log.loadFileAsString();
    const auto rowHeight = resized->view[3].getIntValue();
    const auto wheelSteps = (rowHeight - 100) / 6;
    ASSERT_GE (wheelSteps, 1) << resized->view.joinIntoString (" ");
    EXPECT_EQ (rowHeight, 100 + 6 * wheelSteps);
    const auto second = 70 + 6 * wheelSteps;

    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (rows[i].name);
        const auto top = 32 + rowHeight * i + (i > 1 ? second - rowHeight : 0);
        const auto height = i == 1 ? second : rowHeight;
        EXPECT_EQ (resized->rows[i], juce::String (rows[i].name) + " " + rect (0, top, 185, height));
        EXPECT_EQ (resized->clips[i], rect (185 + (int)((rows[i].start + 0.1) * 100), top + 2,
                                            (int)((rows[i].end - rows[i].start) * 100), height - 4));
    }

    // The third track's clip starts at 2 s.
    const auto thirdClipTop = 32 + rowHeight + second + 2;
    move (screenPoint (juce::Point<int> (185 + 210 + 100, thirdClipTop + 50)));
    screen.x ({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
    juce::Thread::sleep (800);
    const auto after = reportAt (2, log, 2);
    ASSERT_TRUE (after.has_value()) << log.loadFileAsString();

    const auto visible = panel.getHeight() - 32 - 12;
    const auto wide = (double)panel.getWidth() - 185 - 12;
    const auto focusHeight = juce::jlimit (40, 600, (int)(visible * 0.7));
    const auto zoom = juce::jlimit (10.0, 1000.0, wide * 0.9 / 2.0);
    const auto scrollX = juce::jmax (-10.0, 2.0 * zoom - wide * 0.05);
    const auto rowsHeight = rowHeight + second + focusHeight + rowHeight + rowHeight;
    const auto scrollY = juce::jmin (juce::jmax (0.0, (rowHeight + second) - visible * 0.1),
                                     (double)juce::jmax (0, rowsHeight - visible));
    ASSERT_EQ (after->view.size(), 4) << after->view.joinIntoString (" ");
    EXPECT_NEAR (after->view[0].getDoubleValue(), zoom, 1e-6);
    EXPECT_NEAR (after->view[1].getDoubleValue(), scrollX, 1e-6);
    EXPECT_NEAR (after->view[2].getDoubleValue(), scrollY, 1e-6);
    EXPECT_EQ (after->view[3], juce::String (rowHeight));
    EXPECT_EQ (after->rows[1], "Two " + rect (0, 32 + rowHeight - (int)scrollY, 185, second));
    EXPECT_EQ (after->rows[2], "Three " + rect (0, 32 + rowHeight + second - (int)scrollY, 185, focusHeight));
    ASSERT_TRUE (shoot ("rows-focused"));

    ASSERT_TRUE (timelinetest::saveWithCtrlS (screen, id, project)) << log.loadFileAsString();

    juce::String output;
    ASSERT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
print(' '.join(str(float(root.get(k))) for k in ('zellZoomX', 'zellScrollX', 'zellScrollY')), root.get('zellTrackH'))
for t in root.iter('TRACK'):
    print(t.get('name'), t.get('zellTrackHeight', 'none'))
)",
                                        {project.getFullPathName()}, output),
               0)
        << output;
    const auto lines = juce::StringArray::fromLines (output.trim());
    ASSERT_EQ (lines.size(), 9) << output;
    const auto stored = juce::StringArray::fromTokens (lines[0], " ", {});
    EXPECT_NEAR (stored[0].getDoubleValue(), zoom, 1e-6);
    EXPECT_NEAR (stored[1].getDoubleValue(), scrollX, 1e-6);
    EXPECT_NEAR (stored[2].getDoubleValue(), scrollY, 1e-6);
    EXPECT_EQ (stored[3], juce::String (rowHeight));
    EXPECT_EQ (lines.joinIntoString ("\n", 1), "One none\nTwo " + juce::String (second) + "\nThree " +
                                                   juce::String (focusHeight) +
                                                   "\nFour none\nKeys none\nFX none\nOne (take 1) none\nNested none");

    // Opened again, the program shows the same view.
    const auto focusedShot = image;
    program.reset();
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^rows  -  Zellbox").isEmpty(); }, 10000));
    const auto secondLog = screen.home.getChildFile ("program2.log");
    program = std::make_unique<Program> (
        screen, juce::StringArray{project.getFullPathName()}, secondLog,
        juce::StringArray{"ZELLBOX_TEST_STEPS=wait-for " + marker (3).getFullPathName() + "\ntimeline"});
    const auto reopened = shownWindow();
    ASSERT_TRUE (reopened.isNotEmpty()) << secondLog.loadFileAsString();
    const auto again = reportAt (3, secondLog, 0);
    ASSERT_TRUE (again.has_value()) << secondLog.loadFileAsString();
    EXPECT_EQ (again->bounds, panel);
    EXPECT_EQ (again->view, after->view);
    EXPECT_EQ (again->rows, after->rows);
    EXPECT_EQ (again->clips, after->clips);

    ASSERT_TRUE (shoot ("rows-reopened"));
    const auto reopenedOnScreen =
        panel + juce::Point<int> (windowInfo (screen, reopened).x, windowInfo (screen, reopened).y);
    int same = 0, all = 0;

    // Where the clip area shows rows and where clips, in both shots. The header column shows the clicked track's
    // selection only before, and a waveform's detail depends on where its thumbnail came from.
    const auto isBackground = [] (juce::Colour c)
    {
        for (const auto background : {0xff20232au, 0xff1d2026u, 0xff1c2a23u, 0xff15171cu, 0xff121317u})
            if (cliptest::distance (c, juce::Colour (background)) <= 6)
                return true;

        return false;
    };

    for (int y = 0; y < panel.getHeight(); y += 3)
        for (int x = 190; x < panel.getWidth() - 12; x += 3, ++all)
            same += isBackground (focusedShot.getPixelAt (panelOnScreen.getX() + x, panelOnScreen.getY() + y)) ==
                    isBackground (image.getPixelAt (reopenedOnScreen.getX() + x, reopenedOnScreen.getY() + y));

    EXPECT_GT (same, all * 99 / 100) << "the reopened view differs: see the screenshots zellbox-rows-*.png";
}
