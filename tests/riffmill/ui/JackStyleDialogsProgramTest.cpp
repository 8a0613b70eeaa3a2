#include "RiffmillProgramSupport.h"

#include "../../project/ProgramStartSupport.h"
#include "../../project/ProgramWindowSupport.h"
#include "engine/devices/DeviceTestSupport.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/ui/RiffmillPanelLayout.h"

using namespace programtest;

namespace
{
/** The genre / variation of every style in "styles.json", as python3's json reads them, joined by "|". */
const char* const styleNames = R"(
import sys, json
print('|'.join('%s / %s' % (s['genre'], s['variation']) for s in json.load(open(sys.argv[1]))), end='')
)";

/** Copies the sketch (argument 1) to argument 2 with its song-wide bass choice left to the style. */
const char* const bassLeftToTheStyle = R"(
import sys, json
song = json.load(open(sys.argv[1]))
song['ovSongBass'] = ''
json.dump(song, open(sys.argv[2], 'w'))
)";

/** The number of notes of the bass lane of a rendered file, as python3-mido reads them. */
const char* const bassNotes = R"(
import sys, mido
notes = 0
for track in mido.MidiFile(sys.argv[1]).tracks:
    names = [m.name for m in track if m.type == 'track_name']
    if names and 'bass' in names[0].lower():
        notes += sum(1 for m in track if m.type == 'note_on' and m.velocity > 0)
print(notes, end='')
)";

/** The brightest pixel of a menu row's text in a picture of the menu (greyed text is dimmer than offered text). */
float rowBrightness (const juce::Image& menu, int rowY)
{
    auto brightest = 0.0f;

    for (int y = juce::jmax (0, rowY - 5); y < juce::jmin (menu.getHeight(), rowY + 6); ++y)
        for (int x = 4; x < juce::jmin (menu.getWidth() - 4, 260); ++x)
            brightest = juce::jmax (brightest, menu.getPixelAt (x, y).getBrightness());

    return brightest;
}

juce::String pythonSays (const char* script, const juce::StringArray& arguments)
{
    juce::String output;
    engine::test::runPython (script, arguments, output);
    return output.trim();
}
} // namespace

// The real program on its own wiring and the JACK server: Patterns > "Save current sound as Style..." opens the
// dialog with the caret in Variation; a name typed and Return writes the style (python3's json), which the
// Variation box lists (a picture of it open) and Play sounds at once; a render of the saved sketch leaving the bass
// to the style plays the style's own bass pattern (python3-mido). Before that, Patterns > "Delete a saved Style..."
// and Return remove the first save, after which the item is greyed (a picture of the menu), and it is saved again.
TEST (JackStyleDialogsProgram, SavesPlaysAndDeletesAStyleFromThePatternsMenu)
{
    if (!engine::test::jackServerAnswers())
        GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

    const size_t saveRow = riffmillMenuRow (3, "Save current sound as Style...");
    const size_t deleteRow = riffmillMenuRow (3, "Delete a saved Style...");

    const engine::test::ScopedJackTestLock jackLock;
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    riffmill::Song song;
    song.bpm = 120;
    song.genre = "50s";
    song.songLanePatterns.bass = "One Drop";
    song.sections.add (twoBars ("Verse", "C", "G"));
    song.sections.add (twoBars ("Chorus", "F", "A"));
    const auto scratch = writeScratchSketch (screen.home, song);
    ASSERT_TRUE (scratch.existsAsFile());
    const auto data = scratch.getParentDirectory();
    ASSERT_TRUE (data.getChildFile ("bass_patterns.json")
                     .replaceWithText (R"([{"name": "One Drop", "steps": [0], "degs": [0]}])"));
    const auto styles = data.getChildFile ("styles.json");
    const auto savedStyles = [&] { return pythonSays (styleNames, {styles.getFullPathName()}); };

    const auto portsBefore = engine::test::portsBeforeOpening();
    const auto go = screen.home.getChildFile ("go2"), goAgain = screen.home.getChildFile ("go3");
    RiffmillProgram program (screen, {"wait-for " + go.getFullPathName(), "riffmill",
                                      "wait-for " + goAgain.getFullPathName(), "riffmill"});
    const auto& log = program.log;
    ASSERT_TRUE (program.openRiffmill()) << log.loadFileAsString();
    const auto id = program.window;
    const auto outputs = engine::test::waitForNewOutputPorts (portsBefore);
    ASSERT_EQ (outputs.size(), 2) << outputs.joinIntoString (", ") << "\n" << log.loadFileAsString();

    RiffmillMenuBar menus (screen, id, "zellbox-style-dialogs");
    ASSERT_TRUE (menus.findWords()) << "no six menu words in " << menus.shots.getFullPathName();

    // Save: the caret waits in Variation, so typing goes there; Return saves.
    const auto saveMyBallad = [&] (const juce::String& shotName)
    {
        if (!menus.choose (3, saveRow, shotName))
            return false;

        const auto dialog = waitForWindow (screen, "^Save as Style$", 10000);

        if (dialog.isEmpty())
            return false;

        EXPECT_TRUE (menus.shoot ("root", shotName + "-dialog").isValid());
        screen.x ({"xdotool", "type", "--delay", "40", "My Ballad"});

        for (int attempt = 0; attempt < 3 && screen.mainWindow ("^Save as Style$").isNotEmpty(); ++attempt)
        {
            screen.x ({"xdotool", "key", "Return"});
            waitFor ([&] { return screen.mainWindow ("^Save as Style$").isEmpty(); }, 3000);
        }

        return waitFor ([&] { return styles.existsAsFile() && savedStyles() == "50s / My Ballad"; }, 10000);
    };

    ASSERT_TRUE (saveMyBallad ("patterns-menu-save")) << savedStyles() << "\n" << log.loadFileAsString();

    // The Patterns menu offers Delete while a style is saved; Delete and Return remove the one style, after which
    // the item is greyed as Save's is not. Saved again, the style is there for what follows.
    const auto patternsMenuRowsOnce = [&] (const juce::String& name, float& saveLight, float& deleteLight)
    {
        screen.x ({"xdotool", "windowactivate", "--sync", id});
        const auto menu = menus.menuBar.open (3);

        if (menu.isEmpty())
            return false;

        const auto rows = menus.menuBar.rowsOf (menu, deleteRow + 1, name);
        const auto shot = menus.shoot (menu, name);

        for (int attempt = 0; attempt < 3 && menus.menuBar.programWindows().contains (menu); ++attempt)
        {
            screen.x ({"xdotool", "key", "Escape"});
            waitFor ([&] { return !menus.menuBar.programWindows().contains (menu); }, 2000);
        }

        if (rows.size() <= deleteRow || !shot.isValid())
            return false;

        saveLight = rowBrightness (shot, rows[saveRow]);
        deleteLight = rowBrightness (shot, rows[deleteRow]);
        return true;
    };

    // A click on the bar can be lost under Xvfb: the menu is opened again then.
    const auto patternsMenuRows = [&] (const juce::String& name, float& saveLight, float& deleteLight)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
            if (patternsMenuRowsOnce (name + "-" + juce::String (attempt), saveLight, deleteLight))
                return true;

        return false;
    };

    float saveLight = 0, deleteLight = 0;
    ASSERT_TRUE (patternsMenuRows ("patterns-menu-one-style", saveLight, deleteLight));
    EXPECT_NEAR (deleteLight, saveLight, 0.1f) << "Delete offered like Save";

    ASSERT_TRUE (menus.choose (3, deleteRow, "patterns-menu-delete"));
    const auto deleteDialog = waitForWindow (screen, "^Delete a Style$", 10000);
    ASSERT_TRUE (deleteDialog.isNotEmpty()) << windowNames (screen);
    EXPECT_TRUE (menus.shoot ("root", "delete-dialog").isValid());

    for (int attempt = 0; attempt < 3 && screen.mainWindow ("^Delete a Style$").isNotEmpty(); ++attempt)
    {
        screen.x ({"xdotool", "windowactivate", "--sync", deleteDialog, "key", "Return"});
        waitFor ([&] { return screen.mainWindow ("^Delete a Style$").isEmpty(); }, 3000);
    }

    EXPECT_TRUE (waitFor ([&] { return savedStyles().isEmpty(); }, 10000)) << savedStyles();
    ASSERT_TRUE (patternsMenuRows ("patterns-menu-no-style", saveLight, deleteLight));
    EXPECT_LT (deleteLight, saveLight - 0.15f) << "Delete greyed with no style left";

    ASSERT_TRUE (saveMyBallad ("patterns-menu-save-again")) << savedStyles() << "\n" << log.loadFileAsString();

    // The Variation box lists it, chosen.
    ASSERT_TRUE (go.create());
    ASSERT_TRUE (waitFor ([&] { return nthLogValue (log, "Riffmill variations: ", 1).isNotEmpty(); }, 20000));
    EXPECT_TRUE (nthLogValue (log, "Riffmill variations: ", 1).endsWith ("My Ballad"))
        << nthLogValue (log, "Riffmill variations: ", 1);
    const auto info = windowInfo (screen, id);
    const auto variationBox = juce::Rectangle<int>::fromString (nthLogValue (log, "Riffmill variation box: ", 0));
    ASSERT_FALSE (variationBox.isEmpty());
    const auto list =
        openPopupMenuAt (screen, menus.menuBar, (variationBox + juce::Point<int> (info.x, info.y)).getCentre());
    ASSERT_TRUE (list.isNotEmpty()) << "the Variation box did not open";
    EXPECT_TRUE (menus.shoot ("root", "variation-box-open").isValid());

    for (int attempt = 0; attempt < 3 && menus.menuBar.programWindows().contains (list); ++attempt)
    {
        screen.x ({"xdotool", "key", "Escape"});
        waitFor ([&] { return !menus.menuBar.programWindows().contains (list); }, 2000);
    }

    // Play sounds the band within a bar.
    const auto layout = riffmillPanelLayout (info, song);
    const auto clickButton = [&] (juce::Rectangle<int> button) { clickOnRiffmillPanel (screen, info, button); };

    BandTake take (screen.home.getChildFile ("style.wav"), outputs, 8);
    ASSERT_TRUE (take.started);
    take.until (1.0);
    clickButton (layout.play);
    const auto played = take.since();
    take.until (played + 4.0);
    clickButton (layout.stop);
    const auto stopped = take.since();
    juce::String output;
    const auto fields = take.analyse (played, stopped, {}, output);
    ASSERT_EQ (fields.size(), 3) << output;
    EXPECT_NEAR (fields[0].getDoubleValue(), played, 2.0) << "sound within a bar of Play: " << output;

    // The sketch Play saved, its bass left to the saved style, plays the style's own bass pattern.
    const auto renders = screen.home.getChildFile ("renders");
    ASSERT_TRUE (renders.createDirectory());
    const auto byStyle = renders.getChildFile ("by-style.json");
    pythonSays (bassLeftToTheStyle, {scratch.getFullPathName(), byStyle.getFullPathName()});
    ASSERT_TRUE (byStyle.existsAsFile());
    const auto notesOf = [&] (const juce::File& sketch)
    {
        const auto midi = renders.getChildFile (sketch.getFileNameWithoutExtension() + ".mid");
        juce::String said;
        EXPECT_EQ (engine::test::runProgram ({ZELLBOX_RENDER_SONG_PATH, "--library", data.getFullPathName(),
                                              sketch.getFullPathName(), midi.getFullPathName()},
                                             said, 60000),
                   0)
            << said;
        return pythonSays (bassNotes, {midi.getFullPathName()});
    };
    const auto ownBass = notesOf (scratch);
    EXPECT_NE (ownBass, "0");
    EXPECT_EQ (notesOf (byStyle), ownBass);

    EXPECT_TRUE (quitByClosingTheMainWindow (screen, program.program));
}

// The real program with one saved style: Patterns > "Delete a saved Style..." and Return remove it from the file
// (python3's json) and from the Variation box.
TEST (RiffmillStyleDialogsProgram, DeletesASavedStyleFromThePatternsMenu)
{
    const size_t deleteRow = riffmillMenuRow (3, "Delete a saved Style...");
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    riffmill::Song song;
    song.genre = "50s";
    song.sections.add (twoBars ("Verse", "C", "G"));
    const auto scratch = writeScratchSketch (screen.home, song);
    ASSERT_TRUE (scratch.existsAsFile());
    const auto styles = scratch.getParentDirectory().getChildFile ("styles.json");
    ASSERT_TRUE (styles.replaceWithText (R"([{"genre": "50s", "variation": "My Ballad", "bpm": 90}])"));
    const auto savedStyles = [&] { return pythonSays (styleNames, {styles.getFullPathName()}); };

    const auto go = screen.home.getChildFile ("go2");
    RiffmillProgram program (screen, {"wait-for " + go.getFullPathName(), "riffmill"});
    const auto& log = program.log;
    ASSERT_TRUE (program.openRiffmill()) << log.loadFileAsString();
    EXPECT_TRUE (waitFor ([&] { return nthLogValue (log, "Riffmill variations: ", 0).endsWith ("My Ballad"); }, 20000))
        << log.loadFileAsString();

    RiffmillMenuBar menus (screen, program.window, "zellbox-style-delete");
    ASSERT_TRUE (menus.findWords()) << "no six menu words in " << menus.shots.getFullPathName();
    ASSERT_TRUE (menus.choose (3, deleteRow, "patterns-menu-delete"));
    const auto dialog = waitForWindow (screen, "^Delete a Style$", 10000);
    ASSERT_TRUE (dialog.isNotEmpty()) << windowNames (screen);
    EXPECT_TRUE (menus.shoot ("root", "delete-dialog").isValid());

    for (int attempt = 0; attempt < 3 && screen.mainWindow ("^Delete a Style$").isNotEmpty(); ++attempt)
    {
        screen.x ({"xdotool", "windowactivate", "--sync", dialog, "key", "Return"});
        waitFor ([&] { return screen.mainWindow ("^Delete a Style$").isEmpty(); }, 3000);
    }

    EXPECT_TRUE (waitFor ([&] { return savedStyles().isEmpty(); }, 10000)) << savedStyles();
    ASSERT_TRUE (go.create());
    ASSERT_TRUE (waitFor ([&] { return nthLogValue (log, "Riffmill variations: ", 1).isNotEmpty(); }, 20000));
    EXPECT_FALSE (nthLogValue (log, "Riffmill variations: ", 1).contains ("My Ballad"));
    EXPECT_TRUE (menus.shoot ("root", "after-delete").isValid());

    EXPECT_TRUE (quitByClosingTheMainWindow (screen, program.program));
}
