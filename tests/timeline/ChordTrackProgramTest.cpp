#include "../app/MenuPictures.h"
#include "../app/ProgramOnDisplay.h"
#include "../tracks/ClipComponentTestSupport.h"
#include "TimelineProgramSupport.h"

#include "engine/model/ChordTrack.h"
#include "engine/model/EditFileOperations.h"
#include "timeline/ChordLaneMenu.h"
#include "timeline/ChordTrackEdits.h"

// The real program with one chord on its chord lane: the lane's right-click menu pastes "| C | Am | F  G | C |"
// through the "Paste chords" window, copies the chords as text (xclip reads them from another process), Ctrl+C on
// two chords and Ctrl+V with the playhead moved paste them there, "Chords to MIDI (new track)" makes the track and
// "Send all chords to Riffmill" opens Riffmill on the chart; Ctrl+S and python3's xml.etree read back the project.
namespace
{
using namespace programtest;
using ChordTrackProgramFixture = cliptest::ClipFixture;

/** "START NAME" per chord clip (seconds, two decimals), then "|", then "NAME:NOTES" per track that has notes. */
juce::String readChordSong (const juce::File& project)
{
    juce::String output;
    EXPECT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
edit = ET.parse(sys.argv[1]).getroot()
chords = []
for clip in edit.iter('CHORDCLIP'):
    item = clip.find('PATTERNGENERATOR/PROGRESSION/PROGRESSIONITEM')
    # An item that carries only "name" is read by the engine as that chord.
    name = item.get('chordName', item.get('name')) if item is not None else None
    chords.append((float(clip.get('start')), '%.2f %s/%s' % (float(clip.get('start')), clip.get('name'), name)))
tracks = ['%s:%d' % (t.get('name'), len(list(t.iter('NOTE')))) for t in edit.iter('TRACK') if len(list(t.iter('NOTE')))]
print(', '.join(c[1] for c in sorted(chords)), '|', ' '.join(tracks))
)",
                                        {project.getFullPathName()}, output),
               0)
        << output;
    return output.trim();
}

/** The sections of the Riffmill sketch kept in the saved project: "NAME: ROOTS" each, or "<none>". */
juce::String readSketchSections (const juce::File& project)
{
    juce::String output;
    EXPECT_EQ (engine::test::runPython (R"(
import sys, json, xml.etree.ElementTree as ET
text = ET.parse(sys.argv[1]).getroot().get('rmSketch')
if not text:
    print('<none>')
    sys.exit(0)
song = json.loads(text)
song = song.get('song', song)
print('; '.join('%s: %s' % (s.get('id', s.get('name')), ' '.join(c.get('note', '?') for c in s.get('chords', [])))
                for s in song.get('sections', [])))
)",
                                        {project.getFullPathName()}, output),
               0)
        << output;
    return output.trim();
}

juce::Rectangle<int> timelineBounds (const juce::File& log)
{
    return juce::Rectangle<int>::fromString (logValue (log, "Timeline bounds: "));
}
} // namespace

TEST_F (ChordTrackProgramFixture, ChordsPastedCopiedAndSentOutFromTheLaneMenu)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto project = timelinetest::projectFileWithoutMixer (screen, "chords");
    ASSERT_NE (project, juce::File());

    // 40 pixels a second from -0.25 s; one E chord makes the chord lane show under the ruler.
    auto clip = edit.ensureChordTrack().insertNewClip (engine::ClipType::chord, "E", {0.0, 2.0});
    zell::setChordClipName (*dynamic_cast<engine::ChordClip*> (clip.get()), "E");
    edit.state.setProperty ("zellZoomX", 40.0, nullptr);
    edit.state.setProperty ("zellScrollX", -10.0, nullptr);
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());
    ASSERT_EQ (readChordSong (project), "0.00 E/E |");

    const auto go = screen.home.getChildFile ("go");
    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, juce::StringArray{project.getFullPathName()}, log,
                     juce::StringArray{"ZELLBOX_TEST_STEPS=wait-for " + go.getFullPathName() + "\ntimeline"});

    juce::String id;
    ASSERT_TRUE (waitFor ([&] { return (id = screen.mainWindow ("^chords  -  Zellbox")).isNotEmpty(); }, 30000))
        << log.loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, id).maximised; }, 5000));
    juce::Thread::sleep (800);
    ASSERT_TRUE (go.create());
    ASSERT_TRUE (waitFor ([&] { return !timelineBounds (log).isEmpty(); }, 20000)) << log.loadFileAsString();

    const auto info = windowInfo (screen, id);
    const auto panel = timelineBounds (log) + juce::Point<int> (info.x, info.y);
    const auto xOf = [&] (double seconds) { return panel.getX() + 185 + (int)((seconds + 0.25) * 40.0); };
    const auto laneY = panel.getY() + 32 + 18, rulerY = panel.getY() + 16;
    const auto at = [&] (int x, int y) { screen.x ({"xdotool", "mousemove", juce::String (x), juce::String (y)}); };
    const auto shoot = [&] (const juce::String& name)
    { return shootWindow (screen, "root", screen.home.getChildFile ("chords-" + name + ".png")); };
    const auto pid = screen.x ({"xdotool", "getwindowpid", id}).trim();
    const auto programWindows = [&]
    { return juce::StringArray::fromLines (screen.x ({"xdotool", "search", "--onlyvisible", "--pid", pid, "."}).trim()); };
    const auto save = [&] { return timelinetest::saveWithCtrlS (screen, id, project); };

    /** Saves with Ctrl+S until the project reads as expected (a loaded machine may still be working through the
        clicks and keys before), for up to 20 s; the last reading. */
    const auto savedAs = [&] (const juce::String& expected)
    {
        juce::String read;
        waitFor ([&] { return save() && (read = readChordSong (project)) == expected; }, 20000);
        return read;
    };

    /** Right-clicks the lane at a time (again while no menu shows) and picks an item of the menu built for the
        state, found among the rows of the menu's picture. */
    const auto chooseFromLaneMenu = [&] (double seconds, const zell::ChordLaneMenuState& state, int itemId)
    {
        juce::String menu;

        for (int attempt = 0; attempt < 3 && menu.isEmpty(); ++attempt)
        {
            screen.x ({"xdotool", "windowactivate", "--sync", id});
            const auto before = programWindows();
            at (xOf (seconds), laneY);
            screen.x ({"xdotool", "click", "3"});
            waitFor (
                [&]
                {
                    for (const auto& w : programWindows())
                        if (!before.contains (w) && w != id)
                            menu = w;

                    return menu.isNotEmpty();
                },
                8000);
        }

        if (menu.isEmpty())
            return false;

        juce::Thread::sleep (800);
        const auto box = windowInfo (screen, menu);
        const auto picture = shoot ("lane-menu-" + juce::String (itemId)).getClippedImage ({box.x, box.y, box.width, box.height});
        const auto rows = menuRowsIn (picture);
        std::vector<int> allIds, enabledIds;

        for (const auto& entry : zell::chordLaneMenu (state))
            if (entry.kind == zell::HeaderMenuEntry::Kind::item)
            {
                allIds.push_back (entry.id);

                if (entry.enabled)
                    enabledIds.push_back (entry.id);
            }

        // Greyed items may stay below the brightness the rows are found by.
        const auto& ids = rows.size() == allIds.size() ? allIds : enabledIds;
        const auto index = std::find (ids.begin(), ids.end(), itemId) - ids.begin();

        if (rows.size() != ids.size() || index >= (long)ids.size())
        {
            ADD_FAILURE() << "menu rows " << rows.size() << " for " << allIds.size() << " items";
            screen.x ({"xdotool", "key", "Escape"});
            return false;
        }

        at (box.x + 30, box.y + rows[(size_t)index]);
        juce::Thread::sleep (300);
        screen.x ({"xdotool", "click", "1"});
        return waitFor ([&] { return !programWindows().contains (menu); }, 10000);
    };

    /** Clicks on the lane at a time, with a key held when given. */
    const auto clickLane = [&] (double seconds, const juce::String& held)
    {
        at (xOf (seconds), laneY);
        juce::Thread::sleep (200);

        if (held.isNotEmpty())
            screen.x ({"xdotool", "keydown", held, "click", "1", "keyup", held});
        else
            screen.x ({"xdotool", "click", "1"});

        juce::Thread::sleep (400);
    };

    // Paste chords from text: the window, the text typed, Paste (Return, again while the window stays). Keys typed
    // before the window took the focus are lost, and Paste with no text does nothing: then once more.
    const juce::String pastedText ("0.00 C/C, 2.00 Am/Am, 4.00 F/F, 5.00 G/G, 6.00 C/C |");
    juce::String pasted;

    for (int attempt = 0; attempt < 2 && pasted != pastedText; ++attempt)
    {
        ASSERT_TRUE (chooseFromLaneMenu (12.0, {}, zell::chordsPasteTextId));
        juce::String dialog;
        ASSERT_TRUE (waitFor ([&] { return (dialog = screen.mainWindow ("^Paste chords$")).isNotEmpty(); }, 10000))
            << log.loadFileAsString();
        juce::Thread::sleep (1000);
        shoot ("paste-chords-window");
        screen.x ({"xdotool", "type", "--delay", "40", "| C | Am | F  G | C |"});
        juce::Thread::sleep (500);

        for (int press = 0; press < 3 && screen.mainWindow ("^Paste chords$").isNotEmpty(); ++press)
        {
            screen.x ({"xdotool", "key", "Return"});
            waitFor ([&] { return screen.mainWindow ("^Paste chords$").isEmpty(); }, 4000);
        }

        ASSERT_TRUE (screen.mainWindow ("^Paste chords$").isEmpty());
        pasted = savedAs (pastedText);
    }

    ASSERT_EQ (pasted, pastedText) << log.loadFileAsString();
    ASSERT_TRUE (shoot ("chord-lane-pasted").isValid());

    // Copy chords as text, read by another process.
    ASSERT_TRUE (chooseFromLaneMenu (12.0, {}, zell::chordsCopyAsTextId));
    juce::String text;
    EXPECT_TRUE (waitFor ([&] { return (text = screen.x ({"xclip", "-o", "-selection", "clipboard"}).trim()) == "C Am F G C"; }, 10000))
        << text;

    // Am and F selected, Ctrl+C, the playhead to 10 s on the ruler, Ctrl+V.
    screen.x ({"xdotool", "windowactivate", "--sync", id});
    clickLane (3.0, {});
    clickLane (4.5, "ctrl");
    screen.x ({"xdotool", "key", "--window", id, "ctrl+c"});
    juce::Thread::sleep (500);
    at (xOf (10.0), rulerY);
    screen.x ({"xdotool", "click", "1"});
    juce::Thread::sleep (500);
    screen.x ({"xdotool", "key", "--window", id, "ctrl+v"});
    const juce::String afterPaste ("0.00 C/C, 2.00 Am/Am, 4.00 F/F, 5.00 G/G, 6.00 C/C, 10.00 Am/Am, 12.00 F/F |");
    ASSERT_EQ (savedAs (afterPaste), afterPaste) << log.loadFileAsString();

    // Chords to MIDI: the pasted two stay selected and on the clipboard, as the menu shows.
    ASSERT_TRUE (chooseFromLaneMenu (16.0, {false, 2, false, 2}, zell::chordsToMidiId));
    EXPECT_EQ (savedAs (afterPaste + " Chords (MIDI):21"), afterPaste + " Chords (MIDI):21") << log.loadFileAsString();

    // Send all chords to Riffmill: its window opens on a sketch of the chart's sections.
    ASSERT_TRUE (chooseFromLaneMenu (16.0, {false, 2, false, 2}, zell::chordsSendToRiffmillId));
    juce::String riffmill;
    ASSERT_TRUE (waitFor ([&] { return (riffmill = screen.mainWindow ("^Riffmill")).isNotEmpty(); }, 30000))
        << log.loadFileAsString();
    juce::Thread::sleep (2000);
    shoot ("riffmill-from-chords");

    // Ctrl+S in the Riffmill window saves the project with its sketch, once Riffmill has taken the chart.
    juce::String sections;
    waitFor (
        [&]
        {
            const auto savedBefore = project.getLastModificationTime();
            screen.x ({"xdotool", "windowactivate", "--sync", riffmill, "key", "ctrl+s"});
            waitFor ([&] { return project.getLastModificationTime() > savedBefore; }, 10000);
            juce::Thread::sleep (500);
            return (sections = readSketchSections (project)) == "Verse: C A F G C C A F";
        },
        30000);

    EXPECT_EQ (sections, "Verse: C A F G C C A F") << log.loadFileAsString();
}
