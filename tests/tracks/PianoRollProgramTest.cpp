#include "../app/MenuClicks.h"
#include "../app/ProgramOnDisplay.h"
#include "../timeline/TimelineProgramSupport.h"
#include "../tracks/ClipComponentTestSupport.h"

#include "engine/model/ChordClip.h"
#include "engine/model/ChordTrack.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/PatternGenerator.h"
#include "tracks/PianoRollContentRules.h"
#include "tracks/PianoRollRules.h"

// The real program opens a project with a drum clip on MIDI channel 10 and a melodic clip under two chords; a
// double-click on each clip opens its piano roll, which shows drum names or the chord blocks. In the melodic roll a
// click and a drag on empty space add a note, a click on another and Delete remove it and Ctrl+Z brings it back;
// Ctrl+S in the main window saves, and the saved file holds the note where the gesture put it.
// In a drum roll the lane chooser adds CC 21 through its dialog and a click draws a point on that lane; Quantize
// puts the notes on the grid; Dock, Float and Dock again move the one editor between the window and the main
// window; the saved file holds the quantized notes and the CC 21 point.
namespace
{
using namespace programtest;

/** The rectangles of the n-th "Timeline clips: " line of the log, in row order, and the timeline's bounds. */
bool timelineClips (const juce::File& log, juce::Rectangle<int>& bounds, juce::Array<juce::Rectangle<int>>& clips)
{
    juce::String clipLine, boundsLine;

    for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
    {
        if (line.startsWith ("Timeline clips: "))
            clipLine = line.fromFirstOccurrenceOf ("Timeline clips: ", false, false);
        if (line.startsWith ("Timeline bounds: "))
            boundsLine = line.fromFirstOccurrenceOf ("Timeline bounds: ", false, false);
    }

    if (clipLine.isEmpty() || boundsLine.isEmpty())
        return false;

    bounds = juce::Rectangle<int>::fromString (boundsLine);
    clips.clear();

    for (auto part : juce::StringArray::fromTokens (clipLine, "|", {}))
        clips.add (juce::Rectangle<int>::fromString (part.trim()));

    return true;
}

int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += cliptest::distance (image.getPixelAt (x, y), colour) <= tolerance ? 1 : 0;

    return count;
}

constexpr int toolbarHeight = 32;      // the roll lies under the window's toolbar
constexpr int scrollBarThickness = 12; // and beside and above its scroll bars
const juce::Colour accent (0xff1abc9c);

/** What follows key on the last line of the log that starts with it, trimmed, and how many such lines there are. */
std::pair<juce::String, int> lastLogValue (const juce::File& log, const juce::String& key)
{
    juce::String value;
    int count = 0;

    for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
        if (line.startsWith (key))
        {
            value = line.fromFirstOccurrenceOf (key, false, false).trim();
            ++count;
        }

    return {value, count};
}

using PianoRollProgramFixture = cliptest::ClipFixture;
} // namespace

TEST_F (PianoRollProgramFixture, DoubleClicksOpenRollsWhoseGesturesReachTheSavedFile)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";
    const auto project = timelinetest::projectFileWithoutMixer (screen, "rolls");
    ASSERT_TRUE (project != juce::File());

    // Track 1: a melody under two chords; track 2: drums on channel 10. Both clips 0..4 s (8 beats at 120 BPM).
    track->setName ("Keys");
    auto melody = track->insertMIDIClip ({0.0, 4.0}, "Melody");
    for (const auto& [pitch, start] : {std::pair{60, 0.0}, std::pair{64, 2.0}, std::pair{67, 4.0}})
        melody->getSequence().addNote (pitch, start, 1.0, 100, 0, nullptr);
    auto drumTrack = edit.insertNewAudioTrack ({nullptr, track.get()});
    drumTrack->setName ("Beat");
    auto drums = drumTrack->insertMIDIClip ({0.0, 4.0}, "Drums");
    drums->getSequence().setMidiChannel (10, nullptr);
    for (int i = 0; i < 8; ++i)
        drums->getSequence().addNote (i % 2 == 0 ? 36 : 38, i * 1.0, 0.5, 100, 0, nullptr);
    auto& chords = edit.ensureChordTrack();
    auto first =
        dynamic_cast<engine::ChordClip*> (chords.insertNewClip (engine::ClipType::chord, "", {0.0, 2.0}).get());
    ASSERT_NE (first, nullptr);
    first->getPatternGenerator()->insertItem (0, "Cmaj7", nullptr);
    chords.insertNewClip (engine::ClipType::chord, "Am", {2.0, 4.0});
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());

    const auto log = screen.home.getChildFile ("program.log");
    const auto go = screen.home.getChildFile ("go");
    Program program (screen, {project.getFullPathName()}, log,
                     {"ZELLBOX_TEST_STEPS=wait-for " + go.getFullPathName() + "\ntimeline"});

    juce::String mainId;
    ASSERT_TRUE (waitFor ([&] { return (mainId = screen.mainWindow ("^rolls  -  Zellbox")).isNotEmpty(); }, 60000))
        << log.loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, mainId).maximised; }, 10000));
    ASSERT_TRUE (go.create());
    juce::Rectangle<int> bounds;
    juce::Array<juce::Rectangle<int>> clips;
    ASSERT_TRUE (waitFor ([&] { return timelineClips (log, bounds, clips); }, 60000)) << log.loadFileAsString();
    ASSERT_EQ (clips.size(), 2) << log.loadFileAsString();

    const auto shotFolder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    juce::Image image;
    const auto shoot = [&] (const juce::String& window, const juce::String& name)
    {
        image = shootWindow (screen, window, shotFolder.getChildFile ("zellbox-piano-roll-" + name + ".png"));

        return image.isValid();
    };

    // Opens the clip's roll by a double-click on it in the main window; the roll's window id, or empty.
    const auto openRoll = [&] (juce::Rectangle<int> clip, const juce::String& name)
    {
        const auto centre = bounds.getPosition() + clip.getCentre();
        juce::String id;

        // The window manager may take the first click of a double-click on an inactive window for itself.
        for (int attempt = 0; attempt < 3 && id.isEmpty(); ++attempt)
        {
            screen.x ({"xdotool", "windowactivate", "--sync", mainId});
            screen.x ({"xdotool", "mousemove", "--window", mainId, juce::String (centre.x), juce::String (centre.y)});
            screen.x ({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
            waitFor ([&] { return (id = screen.mainWindow ("^Piano Roll - " + name)).isNotEmpty(); }, 8000);
        }

        return id;
    };

    // The drum roll: General MIDI names in its 104-pixel column.
    const auto drumRoll = openRoll (clips[1], "Drums");
    ASSERT_TRUE (drumRoll.isNotEmpty()) << log.loadFileAsString();
    const auto drumNames = [&]
    {
        return shoot (drumRoll, "drums") &&
               pixelsNear (image, {0, toolbarHeight + 24, 103, 300}, juce::Colour (0xffd7dbe4), 30) > 100;
    };
    EXPECT_TRUE (waitFor (drumNames, 20000)) << "drum names";

    // Out of the way of the melodic clip, which the centred window covers.
    screen.x ({"xdotool", "windowmove", "--sync", drumRoll, "620", "420"});

    // The melodic roll: the two chord blocks under its ruler.
    const auto roll = openRoll (clips[0], "Melody");
    if (roll.isEmpty())
        shoot ("root", "without-melody");
    ASSERT_TRUE (roll.isNotEmpty()) << log.loadFileAsString() << screen.x ({"xdotool", "search", "--name", "Piano"});
    const auto size = windowInfo (screen, roll);
    zell::PianoRollGeometry g;
    g.width = size.width - scrollBarThickness;
    g.height = size.height - toolbarHeight - scrollBarThickness;
    g.chordLaneShown = true;
    g.clipLength = 8.0;
    std::tie (g.lowestNote, g.highestNote) = zell::initialPitchRows ({60, 64, 67});
    const auto point = [&] (double beat, int pitch)
    { return juce::Point<int> ((int)g.beatToX (beat), (int)(g.rowTop (pitch) + g.rowHeight() / 2) + toolbarHeight); };
    const auto chordBlocks = [&]
    {
        if (!shoot (roll, "chords"))
            return false;

        const juce::Colour block (0xff3a5169);
        const auto row = toolbarHeight + 28;
        return pixelsNear (image, {(int)g.beatToX (0.0) + 4, row, (int)(3.5 * g.pixelsPerBeat()), 16}, block, 8) >
                   300 &&
               pixelsNear (image, {(int)g.beatToX (4.0) + 4, row, (int)(3.5 * g.pixelsPerBeat()), 16}, block, 8) >
                   300 &&
               pixelsNear (image, {(int)g.beatToX (0.0) + 4, row, 70, 18}, juce::Colours::white, 100) > 20;
    };
    ASSERT_TRUE (waitFor (chordBlocks, 20000)) << "chord blocks; the roll is " << size.width << " x " << size.height;

    const auto mouse = [&] (juce::Point<int> p) {
        screen.x ({"xdotool", "mousemove", "--window", roll, juce::String (p.x), juce::String (p.y)});
    };
    // Whether the roll, still on screen, shows a note there (or shows none).
    const auto notePixels = [&] (double beat, int pitch)
    {
        const auto p = point (beat, pitch);
        return shoot (roll, "notes") ? pixelsNear (image, {p.x - 4, p.y - 1, 8, 3}, accent, 40) : -1;
    };
    const auto noteShows = [&] (double beat, int pitch) { return notePixels (beat, pitch) >= 12; };
    const auto noNoteShows = [&] (double beat, int pitch) { return notePixels (beat, pitch) == 0; };
    // Keys go to the roll's window once the window manager has given it the focus.
    const auto keyInRoll = [&] (const char* key)
    {
        screen.x ({"xdotool", "windowactivate", "--sync", roll});
        screen.x ({"xdotool", "key", key});
    };

    // A click at beat 5.1 snaps the new note to 5; dragging to 6.6 makes it 1.5 beats long.
    ASSERT_TRUE (noNoteShows (6.2, 72));
    mouse (point (5.1, 72));
    screen.x ({"xdotool", "mousedown", "1"});
    for (int step = 1; step <= 5; ++step)
    {
        juce::Thread::sleep (50);
        mouse (point (5.1 + 0.3 * step, 72));
    }
    screen.x ({"xdotool", "mouseup", "1"});
    EXPECT_TRUE (waitFor ([&] { return noteShows (6.2, 72); }, 10000)) << "the added note";

    // A click on the note at beat 2 and Delete remove it; Ctrl+Z brings it back.
    ASSERT_TRUE (noteShows (2.5, 64));
    mouse (point (2.5, 64));
    screen.x ({"xdotool", "click", "1"});
    keyInRoll ("Delete");
    EXPECT_TRUE (waitFor ([&] { return noNoteShows (2.5, 64); }, 10000)) << "deleted";
    keyInRoll ("ctrl+z");
    EXPECT_TRUE (waitFor ([&] { return noteShows (2.5, 64); }, 10000)) << "back";

    ASSERT_TRUE (timelinetest::saveWithCtrlS (screen, mainId, project)) << log.loadFileAsString();

    juce::String output;
    ASSERT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
clip = [c for c in root.iter('MIDICLIP') if c.get('name') == 'Melody'][0]
notes = sorted((int(n.get('p')), float(n.get('b')), float(n.get('l'))) for n in clip.iter('NOTE'))
print(' '.join('%d@%g+%g' % n for n in notes))
)",
                                        {project.getFullPathName()}, output),
               0)
        << output;
    EXPECT_EQ (output.trim(), "60@0+1 64@2+1 67@4+1 72@5+1.5");
}

TEST_F (PianoRollProgramFixture, ADrumRollAddsALaneQuantizesAndDocksAsOneEditor)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";
    const auto project = timelinetest::projectFileWithoutMixer (screen, "drumroll");
    ASSERT_TRUE (project != juce::File());

    // Track 1: a melody; track 2: eight drum hits on channel 10, each 0.1 beat after its beat. Both clips 0..4 s.
    track->setName ("Keys");
    track->insertMIDIClip ({0.0, 4.0}, "Melody")->getSequence().addNote (60, 0.0, 1.0, 100, 0, nullptr);
    auto drumTrack = edit.insertNewAudioTrack ({nullptr, track.get()});
    drumTrack->setName ("Beat");
    auto drums = drumTrack->insertMIDIClip ({0.0, 4.0}, "Drums");
    drums->getSequence().setMidiChannel (10, nullptr);
    for (int i = 0; i < 8; ++i)
        drums->getSequence().addNote (i % 2 == 0 ? 36 : 38, i + 0.1, 0.5, 100, 0, nullptr);
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());

    // The panels step runs once for each file the test creates, so each report follows the gesture before it.
    const auto log = screen.home.getChildFile ("program.log");
    const auto go = screen.home.getChildFile ("go");
    juce::String steps = "wait-for " + go.getFullPathName() + "\ntimeline";
    for (int i = 1; i <= 3; ++i)
        steps << "\nwait-for " << screen.home.getChildFile ("report" + juce::String (i)).getFullPathName()
              << "\npanels";
    Program program (screen, {project.getFullPathName()}, log, {"ZELLBOX_TEST_STEPS=" + steps});

    juce::String mainId;
    ASSERT_TRUE (waitFor ([&] { return (mainId = screen.mainWindow ("^drumroll  -  Zellbox")).isNotEmpty(); }, 30000))
        << log.loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, mainId).maximised; }, 10000));
    ASSERT_TRUE (go.create());
    juce::Rectangle<int> bounds;
    juce::Array<juce::Rectangle<int>> clips;
    ASSERT_TRUE (waitFor ([&] { return timelineClips (log, bounds, clips); }, 60000)) << log.loadFileAsString();
    ASSERT_EQ (clips.size(), 2) << log.loadFileAsString();

    const auto shotFolder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    juce::Image image;
    const auto shoot = [&] (const juce::String& window, const juce::String& name)
    {
        image = shootWindow (screen, window, shotFolder.getChildFile ("zellbox-drum-roll-" + name + ".png"));

        return image.isValid();
    };
    const auto pid = screen.x ({"xdotool", "getwindowpid", mainId}).trim();
    ASSERT_GT (pid.getIntValue(), 0);
    const auto programWindows = [&] {
        return juce::StringArray::fromLines (
            screen.x ({"xdotool", "search", "--onlyvisible", "--pid", pid, "."}).trim());
    };
    const auto click = [&] (const juce::String& window, juce::Point<int> p)
    {
        screen.x ({"xdotool", "windowactivate", "--sync", window});
        screen.x ({"xdotool", "mousemove", "--window", window, juce::String (p.x), juce::String (p.y)});
        screen.x ({"xdotool", "click", "1"});
    };
    const auto rollWindow = [&] { return screen.mainWindow ("^Piano Roll - Drums"); };

    // The double-click opens the drum clip's window: its title names track 2 and channel 10, and the General MIDI
    // names fill its 104-pixel column.
    juce::String roll;
    for (int attempt = 0; attempt < 3 && roll.isEmpty(); ++attempt)
    {
        const auto centre = bounds.getPosition() + clips[1].getCentre();
        screen.x ({"xdotool", "windowactivate", "--sync", mainId});
        screen.x ({"xdotool", "mousemove", "--window", mainId, juce::String (centre.x), juce::String (centre.y)});
        screen.x ({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
        waitFor ([&] { return (roll = rollWindow()).isNotEmpty(); }, 8000);
    }
    ASSERT_TRUE (roll.isNotEmpty()) << log.loadFileAsString();
    EXPECT_EQ (screen.x ({"xdotool", "getwindowname", roll}).trim(),
               "Piano Roll - Drums   |   Track 2   |   MIDI ch 10");
    EXPECT_TRUE (waitFor (
        [&]
        {
            return shoot (roll, "window") &&
                   pixelsNear (image, {0, toolbarHeight + 24, 103, 300}, juce::Colour (0xffd7dbe4), 30) > 100;
        },
        20000))
        << "drum names";

    const auto size = windowInfo (screen, roll);
    const auto rollHeight = size.height - toolbarHeight - scrollBarThickness;
    const auto laneTop = toolbarHeight + rollHeight - 96;

    // A click on the lane chooser opens its list, whose last row is "Add CC...".
    const auto before = programWindows();
    juce::String list;
    for (int attempt = 0; attempt < 3 && list.isEmpty(); ++attempt)
    {
        click (roll, {4 + 75, laneTop + 3 + 11});
        waitFor (
            [&]
            {
                for (const auto& id : programWindows())
                    if (!before.contains (id) && windowInfo (screen, id).height > 100)
                        list = id;

                return list.isNotEmpty();
            },
            8000);
    }
    ASSERT_TRUE (list.isNotEmpty()) << "no lane list";
    juce::Thread::sleep (500); // the list fades in
    ASSERT_TRUE (shoot (list, "lane-chooser"));
    const auto rows = menuRowsIn (image);
    ASSERT_GE (rows.size(), 8u) << "the velocity, the fixed controllers and Add CC...";
    const auto listBox = windowInfo (screen, list);
    restAndClick (screen, {listBox.x + 40, listBox.y + rows.back()});

    // The dialog takes 21 and Return.
    juce::String dialog;
    ASSERT_TRUE (waitFor ([&] { return (dialog = screen.mainWindow ("^Add controller$")).isNotEmpty(); }, 10000))
        << "no Add controller dialog";
    screen.x ({"xdotool", "windowactivate", "--sync", dialog});
    screen.x ({"xdotool", "type", "--delay", "60", "21"});
    screen.x ({"xdotool", "key", "Return"});
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^Add controller$").isEmpty(); }, 10000));
    ASSERT_TRUE (shoot (roll, "cc21-lane"));

    // A click half way up the lane's values draws a CC 21 point at beat 3.
    zell::PianoRollGeometry g;
    g.width = size.width - scrollBarThickness;
    g.height = rollHeight;
    g.keyboardWidth = 104;
    g.clipLength = 8.0;
    const auto area = zell::laneValueArea (rollHeight, 96);
    click (roll, {(int)g.beatToX (3.0), toolbarHeight + (int)(area.top + area.height / 2)});

    // Quantize and Dock in the window's toolbar, found by its layout at the window's width.
    const auto toolbar = [] (int width)
    { return zell::layOutToolbar (width, zell::pianoRollToolbarLeft(), zell::pianoRollToolbarRight()); };
    const auto centreOf = [] (juce::Range<int> range) { return range.getStart() + range.getLength() / 2; };
    const auto floating = toolbar (size.width);
    ASSERT_GT (floating.left[8].getLength(), 0) << "Quantize has room at " << size.width << " pixels";
    click (roll, {centreOf (floating.left[8]), 15});

    // Each report is checked once it is in: the docked roll's place, or none, and the number of windows.
    const auto report = [&] (int number) -> std::pair<juce::String, int>
    {
        if (!screen.home.getChildFile ("report" + juce::String (number)).create() ||
            !waitFor ([&] { return lastLogValue (log, "Keyboard middle C: ").second == number; }, 20000))
            return {"no report", -1};

        return {lastLogValue (log, "Docked piano roll: ").first,
                lastLogValue (log, "Piano roll windows: ").first.getIntValue()};
    };

    const auto dockFrom = [&] (const juce::String& window, int width)
    {
        click (window, {centreOf (toolbar (width).right[0]), 15});
        return waitFor ([&] { return rollWindow().isEmpty(); }, 10000);
    };
    ASSERT_TRUE (dockFrom (roll, size.width)) << "Dock leaves the window open";
    const auto [docked, windowsDocked] = report (1);
    ASSERT_NE (docked, "none");
    EXPECT_EQ (windowsDocked, 0);
    const auto dockedArea = juce::Rectangle<int>::fromString (docked);
    ASSERT_GT (dockedArea.getWidth(), 600) << docked;
    shoot (mainId, "docked");

    // Float (the docked roll's button) opens the window again, and nothing stays docked.
    const auto floatButton =
        dockedArea.getPosition() + juce::Point<int> (centreOf (toolbar (dockedArea.getWidth()).right[0]), 15);
    click (mainId, floatButton);
    ASSERT_TRUE (waitFor ([&] { return (roll = rollWindow()).isNotEmpty(); }, 10000)) << "Float opens no window";
    const auto [floated, windowsFloating] = report (2);
    EXPECT_EQ (floated, "none");
    EXPECT_EQ (windowsFloating, 1);
    shoot (roll, "floating-again");

    ASSERT_TRUE (dockFrom (roll, windowInfo (screen, roll).width)) << "the second Dock leaves the window open";
    const auto [dockedAgain, windowsAgain] = report (3);
    EXPECT_NE (dockedAgain, "none");
    EXPECT_EQ (windowsAgain, 0);
    EXPECT_TRUE (screen.mainWindow ("^Piano Roll").isEmpty());

    ASSERT_TRUE (timelinetest::saveWithCtrlS (screen, mainId, project)) << log.loadFileAsString();

    // Every note start on the 1/16 grid (here each one back on its beat), and the CC 21 point about half way up.
    juce::String output;
    ASSERT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
clip = [c for c in root.iter('MIDICLIP') if c.get('name') == 'Drums'][0]
starts = sorted(float(n.get('b')) for n in clip.iter('NOTE'))
off = [b for b in starts if abs(b * 4 - round(b * 4)) > 1e-6]
cc = [(float(c.get('b')), int(c.get('val'))) for c in clip.iter('CONTROL') if c.get('type') == '21']
print(' '.join('%g' % b for b in starts), '| off grid:', len(off), '| cc21:', ' '.join('%g=%d' % e for e in cc))
)",
                                        {project.getFullPathName()}, output),
               0)
        << output;
    const auto fields = juce::StringArray::fromTokens (output.trim(), "|", {});
    ASSERT_EQ (fields.size(), 3) << output;
    EXPECT_EQ (fields[0].trim(), "0 1 2 3 4 5 6 7") << output;
    EXPECT_EQ (fields[1].trim(), "off grid: 0") << output;
    const auto cc =
        juce::StringArray::fromTokens (fields[2].fromFirstOccurrenceOf ("cc21:", false, false).trim(), " ", {});
    ASSERT_EQ (cc.size(), 1) << output;
    EXPECT_NEAR (cc[0].upToFirstOccurrenceOf ("=", false, false).getDoubleValue(), 3.0, 0.1) << output;
    EXPECT_NEAR (cc[0].fromFirstOccurrenceOf ("=", false, false).getIntValue() / 128.0, 64.0, 8.0) << output;
}
