#include "../app/MenuPictures.h"
#include "../app/ProgramOnDisplay.h"
#include "../tracks/ClipComponentTestSupport.h"
#include "KeyChangeTestSupport.h"
#include "TimelineProgramSupport.h"

#include "engine/model/EditFileOperations.h"

// The real program on the key song with its key lane shown: a click on the lane in bar 9 adds a key change and opens
// the key picker, "D" is picked in it and "Chords and MIDI" answers the question that follows; a click in bar 12
// dismissed with Escape leaves nothing; two Ctrl+Z take the move and then the key change back. Each state is read
// from the project saved with Ctrl+S by python3's xml.etree.
namespace
{
using namespace programtest;
using KeyLaneProgramFixture = cliptest::ClipFixture;

/** The keys, the chords and the notes of "Keys" in a saved project: "0:60/0/1 64:60/0/1 | C C F G Am | 64@0+4 ...". */
juce::String readKeySong (const juce::File& project)
{
    juce::String output;
    EXPECT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as ET
edit = ET.parse(sys.argv[1]).getroot()
keys = sorted((float(p.get('startBeat', '0')), p.get('pitch', '60'), p.get('scale', '0'), p.get('accidentalsSharp', '1'))
              for p in edit.iter('PITCH'))
chords = []
for clip in edit.iter('CHORDCLIP'):
    item = next(clip.iter('PROGRESSIONITEM'), None)
    name = item.get('chordName', item.get('name')) if item is not None else clip.get('name')
    chords.append((float(clip.get('start')), name))
notes = []
for track in edit.iter('TRACK'):
    if track.get('name') == 'Keys':
        notes += ['%s@%g+%g' % (n.get('p'), float(n.get('b')), float(n.get('l'))) for n in track.iter('NOTE')]
print(' '.join('%g:%s/%s/%s' % k for k in keys), '|', ' '.join(c[1] for c in sorted(chords)), '|', ' '.join(notes))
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

/** The left-most of the buttons along the bottom of a dialog's picture: the first row from the bottom holding
    `count` runs of at least 50 pixels that differ from the dialog's ground. */
std::optional<juce::Point<int>> firstButtonIn (const juce::Image& dialog, int count)
{
    const auto ground = dialog.getPixelAt (dialog.getWidth() - 3, dialog.getHeight() / 2);
    const auto differs = [&] (int x, int y)
    {
        const auto c = dialog.getPixelAt (x, y);
        return std::abs (c.getRed() - ground.getRed()) + std::abs (c.getGreen() - ground.getGreen()) +
                   std::abs (c.getBlue() - ground.getBlue()) >
               30;
    };

    for (int y = dialog.getHeight() - 4; y > dialog.getHeight() / 2; --y)
    {
        std::vector<std::pair<int, int>> runs;

        for (int x = 0, start = -1; x <= dialog.getWidth(); ++x)
        {
            const auto on = x < dialog.getWidth() && differs (x, y);

            if (on && start < 0)
                start = x;

            if (!on && start >= 0)
            {
                if (x - start >= 50)
                    runs.push_back ({start, x});

                start = -1;
            }
        }

        if ((int)runs.size() == count)
            return juce::Point<int> ((runs[0].first + runs[0].second) / 2, y);
    }

    return std::nullopt;
}
} // namespace

TEST_F (KeyLaneProgramFixture, AKeyChangeClickedPickedAndMovedThenUndone)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto project = timelinetest::projectFileWithoutMixer (screen, "keys");
    ASSERT_NE (project, juce::File());
    const auto settings = screen.home.getChildFile (".config/Zellbox/Zellbox.settings");
    ASSERT_TRUE (settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                           "  <VALUE name=\"showMixer\" val=\"0\"/>\n"
                                           "  <VALUE name=\"showKeyTrack\" val=\"1\"/>\n</PROPERTIES>\n"));

    // 20 pixels a second from -0.5 s: bar 9 (16 s) lies 330 pixels into the clip area.
    keytest::buildKeySong (edit);
    edit.state.setProperty ("zellZoomX", 20.0, nullptr);
    edit.state.setProperty ("zellScrollX", -10.0, nullptr);
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());
    const auto fixture = readKeySong (project);
    ASSERT_EQ (fixture, "0:60/0/1 64:60/0/1 | C C F G Am | 64@0+4 65@15.5+2 60@16+1 62@18.5+1 64@21+1 65@23.5+1 "
                        "67@26+1 69@28.5+1 71@31+1 72@33.5+1 74@36+1 76@38.5+1 77@41+1 79@43.5+1");

    const auto go = screen.home.getChildFile ("go");
    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, juce::StringArray{project.getFullPathName()}, log,
                     juce::StringArray{"ZELLBOX_TEST_STEPS=wait-for " + go.getFullPathName() + "\ntimeline"});

    juce::String id;
    ASSERT_TRUE (waitFor ([&] { return (id = screen.mainWindow ("^keys  -  Zellbox")).isNotEmpty(); }, 30000))
        << log.loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, id).maximised; }, 5000));
    juce::Thread::sleep (800);
    ASSERT_TRUE (go.create());
    ASSERT_TRUE (waitFor ([&] { return !timelineBounds (log).isEmpty(); }, 20000)) << log.loadFileAsString();

    // The key lane lies right under the 32-pixel ruler (the tempo lane is hidden).
    const auto info = windowInfo (screen, id);
    const auto panel = timelineBounds (log) + juce::Point<int> (info.x, info.y);
    const auto xOf = [&] (double seconds) { return panel.getX() + 185 + (int)((seconds + 0.5) * 20.0); };
    const auto laneY = panel.getY() + 44;
    const auto at = [&] (int x, int y) { screen.x ({"xdotool", "mousemove", juce::String (x), juce::String (y)}); };
    const auto save = [&] { return timelinetest::saveWithCtrlS (screen, id, project); };
    const auto shoot = [&] (const juce::String& name)
    { return shootWindow (screen, "root", screen.home.getChildFile (name + ".png")); };
    const auto pid = screen.x ({"xdotool", "getwindowpid", id}).trim();
    const auto programWindows = [&] {
        return juce::StringArray::fromLines (
            screen.x ({"xdotool", "search", "--onlyvisible", "--pid", pid, "."}).trim());
    };

    /** Clicks the lane at a time and waits for the picker's window. */
    const auto openPickerAt = [&] (double seconds) -> juce::String
    {
        screen.x ({"xdotool", "windowactivate", "--sync", id});
        const auto before = programWindows();
        at (xOf (seconds), laneY);
        screen.x ({"xdotool", "click", "1"});
        juce::String menu;
        waitFor (
            [&]
            {
                for (const auto& w : programWindows())
                    if (!before.contains (w) && screen.x ({"xwininfo", "-id", w})
                                                        .fromFirstOccurrenceOf ("Height:", false, false)
                                                        .getIntValue() > 200)
                        menu = w;

                return menu.isNotEmpty();
            },
            10000);
        juce::Thread::sleep (800);
        return menu;
    };

    // A click in bar 9, near its bar line: the picker, "Major" over C, C#, Db, D ...
    const auto menu = openPickerAt (keytest::secondsOfBar (9) + 0.6);
    ASSERT_TRUE (menu.isNotEmpty()) << log.loadFileAsString();
    const auto box = windowInfo (screen, menu);
    const auto picture = shoot ("key-picker").getClippedImage ({box.x, box.y, box.width, box.height});
    const auto rows = menuRowsIn (picture);
    ASSERT_GE (rows.size(), 17u) << "17 keys, under their header when it shows in the picture";
    at (box.x + 20, box.y + rows[rows.size() >= 18 ? 4 : 3]);
    juce::Thread::sleep (300);
    screen.x ({"xdotool", "click", "1"});
    ASSERT_TRUE (waitFor ([&] { return !programWindows().contains (menu); }, 10000));

    // The question, then "Chords and MIDI", its first button.
    juce::String question;
    ASSERT_TRUE (waitFor ([&] { return (question = screen.mainWindow ("^Key change$")).isNotEmpty(); }, 10000))
        << log.loadFileAsString();
    juce::Thread::sleep (800);
    const auto dialog = windowInfo (screen, question);
    const auto shot = shoot ("key-change-question");
    ASSERT_TRUE (shot.isValid());
    const auto button = firstButtonIn (shot.getClippedImage ({dialog.x, dialog.y, dialog.width, dialog.height}), 3);
    ASSERT_TRUE (button.has_value()) << "three buttons along the bottom";
    at (dialog.x + button->x, dialog.y + button->y);
    juce::Thread::sleep (300);
    screen.x ({"xdotool", "click", "1"});
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^Key change$").isEmpty(); }, 10000));
    juce::Thread::sleep (1000); // past the idle undo boundary
    shoot ("key-lane-after-move");

    ASSERT_TRUE (save()) << log.loadFileAsString();
    EXPECT_EQ (readKeySong (project),
               "0:60/0/1 32:62/0/1 64:60/0/1 | C D G A Bm | 64@0+4 65@15.5+0.5 62@16+1 64@18.5+1 66@21+1 67@23.5+1 "
               "69@26+1 71@28.5+1 73@31+1 74@33.5+1 76@36+1 78@38.5+1 79@41+1 81@43.5+1")
        << log.loadFileAsString();

    // A click in bar 12 and Escape: no key change, and no step (the two undos below land on the fixture).
    const auto second = openPickerAt (keytest::secondsOfBar (12) + 0.4);
    ASSERT_TRUE (second.isNotEmpty());
    screen.x ({"xdotool", "key", "Escape"});
    ASSERT_TRUE (waitFor ([&] { return !programWindows().contains (second); }, 10000));
    juce::Thread::sleep (1000);
    ASSERT_TRUE (save()) << log.loadFileAsString();
    EXPECT_TRUE (readKeySong (project).startsWith ("0:60/0/1 32:62/0/1 64:60/0/1 | C D G A Bm |"));

    for (int undo = 0; undo < 2; ++undo)
    {
        screen.x ({"xdotool", "key", "--window", id, "ctrl+z"});
        juce::Thread::sleep (1000);
    }

    ASSERT_TRUE (save()) << log.loadFileAsString();
    EXPECT_EQ (readKeySong (project), fixture) << "the move, then the key change, taken back";
}
