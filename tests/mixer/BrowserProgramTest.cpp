/*
 * Runs the built program on an X display and works it from outside with xdotool, as a user would.
 * To learn where things are, the test creates numbered marker files; a step script inside the
 * program waits for each one and then writes the browser's and timeline's positions to the log,
 * where the test reads them back. Reported positions are relative to the main window, so each
 * click first adds the window's place on the screen. prepare() must run before the program starts,
 * since it writes the plugins, settings and song that are read then. The final check parses the
 * saved project rather than asking the program.
 */
#include "../app/ProgramOnDisplay.h"
#include "../timeline/TimelineProgramSupport.h"
#include "../tracks/ClipComponentTestSupport.h"

#include "engine/model/EditFileOperations.h"
#include "engine/plugins/TestVst3Support.h"
#include "tracks/TrackHeaderRules.h"

#include <optional>

// The real program with the test plugins in its home's VST3 folder and a folder of sox-made files as the browsed
// folder: View > Browser, "Plugins", "Scan System" lists the plugins; with a track selected a double-click on the
// gain opens its window; in "Folders" a file dragged onto the timeline becomes a clip where it was dropped and a
// double-click imports another; Ctrl+S keeps the plugin and both clips.
namespace
{
using namespace programtest;

// One answer of the program, with all five texts taken from log lines of the same number so that
// they belong together. They stay unparsed: placeOf() reads the first two, parseRect() the bounds
// and a row.
struct Report
{
    juce::String buttons, rows, timelineBounds, timelineView, timelineRows;
};

/** Where "<text> @ x y w h" names the text in a " | "-joined list; empty when it is not there. */
juce::Rectangle<int> placeOf (const juce::String& list, const juce::String& text)
{
    // In "Plugins @ 10 40 80 24 | Folders @ 90 40 80 24", "Folders" gives {90, 40, 80, 24}. The
    // whole text has to match, so a longer name that merely contains it is passed over, and the
    // split at the last " @ " lets a name contain that sign.
    for (const auto& entry : juce::StringArray::fromTokens (list, "|", ""))
        if (entry.trim().upToLastOccurrenceOf (" @ ", false, false) == text)
        {
            const auto numbers =
                juce::StringArray::fromTokens (entry.fromLastOccurrenceOf (" @ ", false, false), " ,", "");
            juce::Array<int> values;

            for (const auto& n : numbers)
                if (n.trim().isNotEmpty())
                    values.add (n.getIntValue());

            // An entry without exactly four numbers is passed over, and the search goes on with
            // the next one.
            if (values.size() == 4)
                return {values[0], values[1], values[2], values[3]};
        }

    return {};
}

// Reads the first four numbers and ignores what follows, so it can be given the rest of a line
// that goes on with other rows. Fewer than four give an empty rectangle, which callers take as
// "not found".
juce::Rectangle<int> parseRect (const juce::String& text)
{
    const auto n = juce::StringArray::fromTokens (text.trim(), " ,", "");
    return n.size() >= 4
               ? juce::Rectangle<int> (n[0].getIntValue(), n[1].getIntValue(), n[2].getIntValue(), n[3].getIntValue())
               : juce::Rectangle<int>();
}

struct BrowserProgram : public cliptest::ClipFixture
{
    // Declared first because the initialisers of log and sounds below already use its home folder.
    DisplayWithWindowManager screen;
    juce::File log = screen.home.getChildFile ("program.log");
    juce::File project;
    juce::File sounds = screen.home.getChildFile ("sounds");
    // The step script is fixed before the program starts, so this is the supply of reports for the
    // whole test, not for one wait.
    static constexpr int reportsAtMost = 200;
    // The next unused number. It names the marker file and is also the index of that report's
    // lines in the log, so it only ever goes up: a used marker already exists and would hold
    // nothing back.
    int reports = 0;
    juce::String windowId;

    juce::File marker (int n) const { return screen.home.getChildFile ("go" + juce::String (n)); }

    /** The home: the two good plugins in ~/.vst3, the sounds as "browserRoot", a song with one track "A". */
    void prepare()
    {
        for (const auto* name : {"ZellTestGain", "ZellTestSine"})
            ASSERT_TRUE (engine::test::testVst3 (name).copyDirectoryTo (
                screen.home.getChildFile (".vst3").getChildFile (juce::String (name) + ".vst3")));

        ASSERT_TRUE (sounds.createDirectory());

        for (const auto* name : {"tone a", "tone b"})
        {
            juce::String output;
            // A one-second mono tone of 440 Hz. The arguments are passed as a list, so the space
            // in the file name needs no quoting.
            ASSERT_EQ (engine::test::runProgram ({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16",
                                                  sounds.getChildFile (juce::String (name) + ".wav").getFullPathName(),
                                                  "synth", "1", "sine", "440", "vol", "0.3"},
                                                 output),
                       0)
                << output;
        }

        const auto data = screen.home.getChildFile (".config/Zellbox");
        ASSERT_TRUE (data.createDirectory());
        // Written before the program starts so that "Folders" opens on the sounds without a file
        // dialog. The path goes into the XML unescaped, so it must not contain quotes, "<" or "&".
        ASSERT_TRUE (
            data.getChildFile ("Zellbox.settings")
                .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                  "  <VALUE name=\"showMixer\" val=\"0\"/>\n  <VALUE name=\"browserRoot\" val=\"" +
                                  sounds.getFullPathName() + "\"/>\n</PROPERTIES>\n"));
        project = screen.home.getChildFile ("songs").getChildFile ("browse.zellbox");
        ASSERT_TRUE (project.getParentDirectory().createDirectory());
        // Later steps find the track by this name, both in the reported timeline rows and in the
        // saved project.
        track->setName ("A");
        ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());
    }

    // Two opening steps, then three per report: 2 + 3 * 200 = 602 lines. "browser" has to come
    // before "timeline", because reportWhen() takes a timeline line as the sign that the report is
    // complete.
    juce::StringArray steps() const
    {
        juce::StringArray lines{"watch-toasts", "menu View|Browser"};

        for (int n = 0; n < reportsAtMost; ++n)
            lines.addArray ({"wait-for " + marker (n).getFullPathName(), "browser", "timeline"});

        return lines;
    }

    /** The n-th value of a key in the log, or nothing when that line is not there yet. */
    std::optional<juce::String> nth (const juce::String& key, int n) const
    {
        // n counts from 0 and goes down only on lines that start with the key. For n = 1 the first
        // match compares 1 and leaves 0, and the second is returned. A line with nothing after its
        // key gives an empty string, which is not the same as no line.
        for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
            if (line.startsWith (key) && n-- == 0)
                return line.fromFirstOccurrenceOf (key, false, false).trim();

        return std::nullopt;
    }

    /** Asks for reports until one satisfies the check; the last one (which may not) after the time. */
    std::optional<Report> reportWhen (const std::function<bool (const Report&)>& check, int timeoutMs = 30000)
    {
        std::optional<Report> last;

        // The deadline is looked at only after a report has come, so even a short timeout gets
        // one. The loop also ends when the supply of reports is used up.
        for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs; reports < reportsAtMost;)
        {
            const auto n = reports++;
            marker (n).create();

            // The "Timeline clips:" line stands for the whole report: the other values are read
            // below without a check, so they must be in the log before it. If the program doesn't
            // answer, the caller gets the previous report or nothing.
            if (!waitFor ([&] { return nth ("Timeline clips:", n).has_value(); }, 30000))
                return last;

            last = Report{*nth ("Browser buttons:", n), *nth ("Browser rows:", n), *nth ("Timeline bounds:", n),
                          *nth ("Timeline view:", n), *nth ("Timeline rows:", n)};

            if (check (*last) || juce::Time::getMillisecondCounter() > end)
                return last;

            // Besides giving the program time, the pause saves reports: a wait that lasts its full
            // 30 s uses at most about 150 of the 200.
            juce::Thread::sleep (200);
        }

        return last;
    }

    // The window's place is asked for on each call, so a window that has moved is still hit.
    // windowId must be set first.
    juce::Point<int> onScreen (juce::Point<int> inWindow) const
    {
        const auto info = windowInfo (screen, windowId);
        return inWindow + juce::Point<int> (info.x, info.y);
    }

    // Two clicks come 80 ms apart, close enough to be taken as a double-click.
    void click (juce::Point<int> inWindow, int clicks = 1)
    {
        const auto p = onScreen (inWindow);
        screen.x ({"xdotool", "mousemove", juce::String (p.x), juce::String (p.y), "click", "--repeat",
                   juce::String (clicks), "--delay", "80", "1"});
    }

    // Takes the whole screen rather than the program's window, so plugin windows and message boxes
    // show too.
    bool shoot (const juce::String& name)
    {
        return shootWindow (screen, "root",
                            juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("zellbox-browser-" + name + ".png"))
            .isValid();
    }

    // The title is used as a regular expression anchored at both ends, so it must not hold special
    // characters. With no match the text is empty, and so is element 0 of its lines.
    juce::String findWindow (const juce::String& title) const
    {
        return juce::StringArray::fromLines (
            screen.x ({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}).trim())[0];
    }
};

// One session from scan to save. Each part needs the one before: the scan supplies the row to
// double-click, and the selected track receives the plugin.
TEST_F (BrowserProgram, PluginsAreScannedAndInsertedAndFilesLandOnTheTimeline)
{
    ASSERT_TRUE (screen.ready) << "no X server with openbox";
    prepare();
    Program program (screen, {project.getFullPathName()}, log, {"ZELLBOX_TEST_STEPS=" + steps().joinIntoString ("\n")});
    // The condition also stores the window's id, which each later click and screenshot of a
    // position relies on.
    ASSERT_TRUE (waitFor ([&] { return (windowId = screen.mainWindow ("^browse  -  Zellbox")).isNotEmpty(); }, 30000))
        << log.loadFileAsString();
    // The result is ignored on purpose: positions come from the reports, so a window that isn't
    // maximised can still be worked.
    waitFor ([&] { return windowInfo (screen, windowId).maximised; }, 5000);

    // View > Browser shows the panel; "Plugins", then "Scan System".
    auto report = reportWhen ([] (const Report& r) { return !placeOf (r.buttons, "Plugins").isEmpty(); });
    // After a timeout reportWhen() hands back its last report though the check failed on it, so
    // the condition is tested again here.
    ASSERT_TRUE (report.has_value() && !placeOf (report->buttons, "Plugins").isEmpty()) << log.loadFileAsString();
    click (placeOf (report->buttons, "Plugins").getCentre());
    report = reportWhen ([] (const Report& r) { return !placeOf (r.buttons, "Scan System").isEmpty(); });
    ASSERT_TRUE (report.has_value() && !placeOf (report->buttons, "Scan System").isEmpty()) << report->buttons;
    click (placeOf (report->buttons, "Scan System").getCentre());

    // Toasts reach the log because of the "watch-toasts" step at the head of the script.
    ASSERT_TRUE (
        waitFor ([&] { return log.loadFileAsString().contains ("Toast: Plugin scan complete - 2 plugins"); }, 60000))
        << log.loadFileAsString();
    report = reportWhen (
        [] (const Report& r)
        { return !placeOf (r.rows, "ZellTestGain").isEmpty() && !placeOf (r.rows, "ZellTestSine").isEmpty(); });
    ASSERT_TRUE (report.has_value() && !placeOf (report->rows, "ZellTestGain").isEmpty()) << report->rows;
    EXPECT_FALSE (placeOf (report->rows, "ZellTestSine").isEmpty()) << report->rows;
    EXPECT_TRUE (shoot ("scanned"));

    // Track A's header, clicked where none of its controls is, selects it; a double-click on the gain puts it
    // there and opens its window.
    const auto timeline = parseRect (report->timelineBounds);
    const auto header = parseRect (report->timelineRows.fromFirstOccurrenceOf ("A ", false, false));
    ASSERT_FALSE (header.isEmpty()) << report->timelineRows;
    // Uses the project's own layout function for a header of the reported size, so the search for
    // a free spot follows changes in the layout.
    const auto layout = zell::layoutTrackHeader (header.getWidth(), header.getHeight(), false, false);
    std::optional<juce::Point<int>> free;

    // Tries points 3 pixels apart, away from the edges, and takes the first one free.
    for (int y = 4; y < header.getHeight() - 4 && !free; y += 3)
        for (int x = 24; x < header.getWidth() - 8 && !free; x += 3)
        {
            const juce::Point<int> p (x, y);
            bool taken = false;

            // A control added to the header has to be listed here as well, or the click may land
            // on it. The 3 pixels around each area keep the point clear of borders.
            for (const auto& area :
                 {layout.grip, layout.meter, layout.takes, layout.mono, layout.name, layout.mute, layout.solo,
                  layout.arm, layout.effects, layout.volume, layout.monitor, layout.input, layout.pan})
                taken = taken || area.expanded (3).contains (p);

            if (!taken)
                free = p;
        }

    ASSERT_TRUE (free.has_value());
    // Three offsets add up: the timeline in the window, the header in the timeline and the free
    // point in the header.
    click (timeline.getPosition() + header.getPosition() + *free);
    // The track has to be selected before the double-click arrives, or the program answers with
    // its "No track selected" box.
    juce::Thread::sleep (300);
    click (placeOf (report->rows, "ZellTestGain").getCentre(), 2);
    juce::String gainWindow;
    ASSERT_TRUE (waitFor ([&] { return (gainWindow = findWindow ("ZellTestGain")).isNotEmpty(); }, 20000))
        << "no ZellTestGain window (is \"No track selected\" up?)\n"
        << log.loadFileAsString();
    // Shot once the window's preset bar has drawn its ground along the left edge.
    EXPECT_TRUE (waitFor (
        [&]
        {
            // Read again on each try, as the window may still be moving into place. The picture is
            // of the whole screen, so the pixel is addressed by screen position.
            const auto box = windowInfo (screen, gainWindow);
            const auto image = shootWindow (screen, "root",
                                            juce::File::getSpecialLocation (juce::File::tempDirectory)
                                                .getChildFile ("zellbox-browser-gain-window.png"));
            return image.isValid() &&
                   cliptest::distance (image.getPixelAt (box.x + 1, box.y + 15), juce::Colour (0xff2b2f38)) <= 6;
        },
        15000))
        << "the gain's window never drew: zellbox-browser-gain-window.png";
    // Closed so that it can't cover the panel or the timeline during the clicks and the drag that
    // follow.
    screen.x ({"xdotool", "windowclose", gainWindow});
    waitFor ([&] { return findWindow ("ZellTestGain").isEmpty(); }, 10000);

    // "Folders": the sounds in the tree. One dragged onto track A at about 2 s, the other double-clicked.
    report = reportWhen ([] (const Report& r) { return !placeOf (r.buttons, "Folders").isEmpty(); });
    click (placeOf (report->buttons, "Folders").getCentre());
    report = reportWhen ([] (const Report& r) { return !placeOf (r.rows, "tone a.wav").isEmpty(); });
    ASSERT_TRUE (report.has_value() && !placeOf (report->rows, "tone a.wav").isEmpty()) << report->rows;
    const auto toneA = placeOf (report->rows, "tone a.wav").getCentre();
    const auto toneB = placeOf (report->rows, "tone b.wav").getCentre();
    const auto view = juce::StringArray::fromTokens (report->timelineView, " ", "");
    ASSERT_EQ (view.size(), 4) << report->timelineView;
    const auto pixelsPerSecond = view[0].getDoubleValue(), scrollX = view[1].getDoubleValue();
    // Time 0 lies at the header's right edge, shifted left by the scroll. With that edge at 200,
    // 100 pixels per second and a scroll of 50, 2 s is at 200 + 200 - 50 = 350.
    const auto dropLocal =
        juce::Point<int> (header.getRight() + (int)(2.0 * pixelsPerSecond - scrollX), header.getCentreY());
    // Worked back from the whole pixel, since the cast drops the fraction: at 33.3 pixels per
    // second 2 s falls on pixel 66, which is about 1.98 s.
    const auto dropTime = (dropLocal.x - header.getRight() + scrollX) / pixelsPerSecond;

    click (toneA);
    juce::Thread::sleep (300);
    const auto from = onScreen (toneA), to = onScreen (timeline.getPosition() + dropLocal);
    screen.x ({"xdotool", "mousemove", juce::String (from.x), juce::String (from.y), "mousedown", "1"});

    // The button is held while the pointer travels in small moves, since a drag is recognised by
    // movement and the timeline has to see the pointer arrive.
    for (int step = 1; step <= 20; ++step)
    {
        juce::Thread::sleep (40);
        // Multiplying before dividing keeps the rounding from adding up: over 210 pixels the first
        // step is 10 and the last exactly 210, where dividing first would stop at 200.
        const auto p = from + (to - from) * step / 20;
        screen.x ({"xdotool", "mousemove", juce::String (p.x), juce::String (p.y)});
    }

    // Gives the last move time to be handled, so the drop is taken at the end point.
    juce::Thread::sleep (200);
    screen.x ({"xdotool", "mouseup", "1"});
    report = reportWhen ([] (const Report& r) { return r.timelineRows.isNotEmpty(); });
    // Imported files are copied to this folder beside the project, so a copy appearing there shows
    // that the import has begun.
    const auto copies = project.getSiblingFile ("ImportedAudio");
    ASSERT_TRUE (waitFor ([&] { return copies.getChildFile ("tone a.wav").existsAsFile(); }, 20000))
        << "the drag imported nothing\n"
        << log.loadFileAsString();

    click (toneB, 2);
    ASSERT_TRUE (waitFor ([&] { return copies.getChildFile ("tone b.wav").existsAsFile(); }, 20000))
        << "the double-click imported nothing\n"
        << log.loadFileAsString();
    // The wait above sees only the copied file, so the clip gets a moment to appear before the
    // picture and the save.
    juce::Thread::sleep (500);
    EXPECT_TRUE (shoot ("files-imported"));

    ASSERT_TRUE (timelinetest::saveWithCtrlS (screen, windowId, project)) << log.loadFileAsString();
    juce::String output;
    // Prints a line per track: its name, its plugins of type "vst" and its clips, as in
    // "A|ZellTestGain|tone a <source>@2.000,tone b <source>@...".
    ASSERT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
edit = ET.parse(sys.argv[1]).getroot()
for track in edit.iter('TRACK'):
    names = [p.get('name') or '' for p in track.findall('PLUGIN') if p.get('type') == 'vst']
    clips = ['%s %s@%.3f' % (c.get('name'), c.get('source'), float(c.get('start'))) for c in track.findall('AUDIOCLIP')]
    print('%s|%s|%s' % (track.get('name'), ','.join(names), ','.join(clips)))
)",
                                        {project.getFullPathName()}, output),
               0)
        << output;

    const auto lines = juce::StringArray::fromLines (output.trim());
    ASSERT_GE (lines.size(), 1) << output;
    // The second bar right after the name means that the gain is the only such plugin on the
    // track.
    EXPECT_TRUE (lines[0].startsWith ("A|ZellTestGain|")) << output;
    EXPECT_TRUE (output.contains ("tone b")) << output;
    ASSERT_TRUE (output.contains ("tone a")) << output;
    // Skips past the clip's name and source to the "@"; the number is read up to the first
    // character that can't belong to it, such as the comma before the next clip.
    const auto dropped = output.fromFirstOccurrenceOf ("tone a", false, false)
                             .fromFirstOccurrenceOf ("@", false, false)
                             .getDoubleValue();
    // The timeline snaps a drop to its grid: at most a beat (120 BPM) from where the pointer let go.
    EXPECT_NEAR (dropped, dropTime, 0.5) << output;
}
} // namespace
