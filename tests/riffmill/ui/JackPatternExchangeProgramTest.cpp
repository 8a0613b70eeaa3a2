#include "../../project/ProgramStartSupport.h"
#include "../../project/ProgramWindowSupport.h"
#include "../band/RiffmillOnJack.h"

#include "riffmill/ui/PatternPickComponent.h"

#include <gtest/gtest.h>

#include <iostream>

// Two real programs, each on a data folder of its own, on the program's own wiring: the first exports a user drum
// groove through Patterns > "Export patterns (drums, bass, guitar, piano...) to share..." (the picker, a tick,
// "Export...", a path typed into the chooser) and a user style through "Export a Style (a whole band sound) to
// share..."; the second imports both (Patterns > "Import patterns..." and "Import a Style..."), lists the style in
// its Variation box and the groove in its Drums box, and, the groove chosen there, its band plays it on the JACK
// server: kicks on steps 0 and 8, a second apart at 120 BPM.

using namespace programtest;

namespace
{
/** The name and kicks of every pattern of a library, or of an exchange file's drums, as python3's json reads them. */
const char* const drumNames = R"(
import sys, json
v = json.load(open(sys.argv[1], encoding='utf-8'))
if isinstance(v, dict):
    v = v['patterns'].get('drums', [])
print(','.join(p['name'] + ':' + ' '.join(str(s) for s in p.get('kick', [])) for p in v), end='')
)";

/** genre / variation = drums of every style of "styles.json", or of an exchange file's style. */
const char* const styleNames = R"(
import sys, json
v = json.load(open(sys.argv[1], encoding='utf-8'))
v = [v['style']] if isinstance(v, dict) else v
print(','.join('%s / %s = %s' % (s['genre'], s['variation'], s.get('drums', '')) for s in v), end='')
)";

juce::String python (const char* script, const juce::File& file)
{
    return run ({"/usr/bin/python3", "-c", script, file.getFullPathName()});
}

/** Presses Return on a box while it stays. */
void answerBox (const DisplayWithWindowManager& screen, const juce::String& titlePattern)
{
    for (int attempt = 0; attempt < 4 && screen.mainWindow (titlePattern).isNotEmpty(); ++attempt)
    {
        screen.x ({"xdotool", "windowactivate", "--sync", screen.mainWindow (titlePattern), "key", "Return"});
        waitFor ([&] { return screen.mainWindow (titlePattern).isEmpty(); }, 3000);
    }
}

riffmill::Song drumsOnly()
{
    auto song = drumsOnlySong();
    song.genre = "50s";
    return song;
}
} // namespace

TEST (JackPatternExchangeProgram, PatternsAndAStyleGoFromOneDataFolderToAnotherAndPlay)
{
    if (!engine::test::jackServerAnswers())
        GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

    const size_t exportPatternsRow = riffmillMenuRow (3, "Export patterns (drums, bass, guitar, piano...) to share...");
    const size_t exportStyleRow = riffmillMenuRow (3, "Export a Style (a whole band sound) to share...");
    const size_t importPatternsRow = riffmillMenuRow (3, "Import patterns...");
    const size_t importStyleRow = riffmillMenuRow (3, "Import a Style...");
    const engine::test::ScopedJackTestLock jackLock;

    const juce::TemporaryFile shareFolder;
    const auto share = shareFolder.getFile();
    ASSERT_TRUE (share.createDirectory());
    const auto patternFile = share.getChildFile ("Two kicks.rmpatterns"),
               styleFile = share.getChildFile ("shared.rmstyle");

    // Data folder A: the groove and a style that plays it.
    {
        DisplayWithWindowManager screen;
        ASSERT_TRUE (screen.ready) << "no X server with openbox";
        const auto scratch = writeScratchSketch (screen.home, drumsOnly());
        ASSERT_TRUE (scratch.existsAsFile());
        const auto data = scratch.getParentDirectory();
        ASSERT_TRUE (data.getChildFile ("drum_patterns.json")
                         .replaceWithText (R"([{"name": "Two kicks", "kick": [0, 8], "snare": [], "hat": []}])"));
        ASSERT_TRUE (data.getChildFile ("styles.json")
                         .replaceWithText (R"([{"genre": "50s", "variation": "Shared", "drums": "Two kicks"}])"));

        RiffmillProgram program (screen);
        const auto& log = program.log;
        ASSERT_TRUE (program.openRiffmill()) << log.loadFileAsString();
        RiffmillMenuBar menus (screen, program.window, "zellbox-pattern-exchange-a");
        ASSERT_TRUE (menus.findWords()) << "no six menu words in " << menus.shots.getFullPathName();

        // The picker: one groove under "Drums"; its toggle ticked, "Export...", then the chooser.
        ASSERT_TRUE (menus.choose (3, exportPatternsRow, "patterns-menu-export"));
        const auto picker = waitForWindow (screen, "^Export patterns to share$", 10000);
        ASSERT_TRUE (picker.isNotEmpty()) << windowNames (screen);
        ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, picker).width >= 440; }, 5000));
        const auto pickerInfo = windowInfo (screen, picker);
        EXPECT_EQ (juce::Point<int> (pickerInfo.width, pickerInfo.height), juce::Point<int> (440, 260));
        EXPECT_TRUE (menus.shoot ("root", "picker").isValid());

        const juce::ScopedJuceInitialiser_GUI gui;
        PatternPickComponent shape ({{"drums", "Drums", "Two kicks"}});
        shape.setSize (pickerInfo.width, pickerInfo.height);
        const auto toggle =
            shape.list().getPosition() + shape.toggle (0).getBounds().getPosition() + juce::Point<int> (12, 12);
        const auto exportButton = shape.exportButton.getBounds().getCentre();
        const auto chooserTitle = juce::String ("^Export patterns$");

        for (int attempt = 0; attempt < 3 && screen.mainWindow (chooserTitle).isEmpty(); ++attempt)
        {
            screen.x ({"xdotool", "windowactivate", "--sync", picker});
            screen.x ({"xdotool", "mousemove", "--window", picker, juce::String (toggle.x), juce::String (toggle.y),
                       "click", "1"});
            juce::Thread::sleep (300);
            screen.x ({"xdotool", "mousemove", "--window", picker, juce::String (exportButton.x),
                       juce::String (exportButton.y), "click", "1"});
            waitFor ([&] { return screen.mainWindow (chooserTitle).isNotEmpty(); }, 5000);
        }

        const auto chooser = screen.mainWindow (chooserTitle);
        ASSERT_TRUE (chooser.isNotEmpty()) << windowNames (screen);
        EXPECT_TRUE (screen.mainWindow ("^Export patterns to share$").isEmpty()) << "the picker stayed open";
        typeIntoSaveChooser (screen, chooser, share.getChildFile ("Two kicks"));
        ASSERT_TRUE (waitFor ([&] { return patternFile.existsAsFile(); }, 10000)) << windowNames (screen);
        EXPECT_EQ (python (drumNames, patternFile), "Two kicks:0 8");
        ASSERT_TRUE (waitFor ([&] { return screen.mainWindow (chooserTitle).isNotEmpty(); }, 10000))
            << "no box said where it went";
        EXPECT_TRUE (menus.shoot ("root", "patterns-exported").isValid());
        answerBox (screen, chooserTitle);

        // The style: which one, Return, then its chooser.
        ASSERT_TRUE (menus.choose (3, exportStyleRow, "patterns-menu-export-style"));
        ASSERT_TRUE (waitForWindow (screen, "^Export a Style$", 10000).isNotEmpty()) << windowNames (screen);
        EXPECT_TRUE (menus.shoot ("root", "export-style-dialog").isValid());
        answerBox (screen, "^Export a Style$");
        const auto styleChooser = waitForWindow (screen, "^Export the style$", 10000);
        ASSERT_TRUE (styleChooser.isNotEmpty()) << windowNames (screen);
        typeIntoSaveChooser (screen, styleChooser, share.getChildFile ("shared"));
        ASSERT_TRUE (waitFor ([&] { return styleFile.existsAsFile(); }, 10000)) << windowNames (screen);
        EXPECT_EQ (python (styleNames, styleFile), "50s / Shared = Two kicks");
        EXPECT_EQ (python (drumNames, styleFile), "Two kicks:0 8");
        ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^Export a Style$").isNotEmpty(); }, 10000));
        answerBox (screen, "^Export a Style$");

        EXPECT_TRUE (quitByClosingTheMainWindow (screen, program.program));
    }

    // Data folder B: nothing of its own; both files imported.
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";
    RiffmillOnJack rig{screen};
    const auto go = screen.home.getChildFile ("go2");
    const auto song = drumsOnly();
    rig.start (song, "Exchange", {"wait-for " + go.getFullPathName(), "riffmill"});
    ASSERT_TRUE (rig.ready);
    const auto riffmillId = rig.program->window;
    RiffmillMenuBar menus (screen, riffmillId, "zellbox-pattern-exchange-b");
    ASSERT_TRUE (menus.findWords()) << "no six menu words in " << menus.shots.getFullPathName();

    const auto library = rig.dataFolder().getChildFile ("drum_patterns.json");
    ASSERT_TRUE (menus.choose (3, importPatternsRow, "patterns-menu-import"));
    ASSERT_TRUE (waitForWindow (screen, "^Import patterns$", 10000).isNotEmpty()) << windowNames (screen);
    typeIntoOpenChooser (screen, screen.mainWindow ("^Import patterns$"), patternFile);
    ASSERT_TRUE (waitFor ([&] { return python (drumNames, library) == "Two kicks:0 8"; }, 10000))
        << python (drumNames, library) << "\n"
        << windowNames (screen);
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^Import patterns$").isNotEmpty(); }, 10000))
        << "no box told the import";
    juce::Thread::sleep (300);
    EXPECT_TRUE (menus.shoot ("root", "patterns-imported").isValid());
    answerBox (screen, "^Import patterns$");

    const auto styles = rig.dataFolder().getChildFile ("styles.json");
    ASSERT_TRUE (menus.choose (3, importStyleRow, "patterns-menu-import-style"));
    ASSERT_TRUE (waitForWindow (screen, "^Import a style$", 10000).isNotEmpty()) << windowNames (screen);
    typeIntoOpenChooser (screen, screen.mainWindow ("^Import a style$"), styleFile);
    ASSERT_TRUE (waitFor (
        [&] { return styles.existsAsFile() && python (styleNames, styles) == "50s / Shared = Two kicks"; }, 10000))
        << windowNames (screen);
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^Import a Style$").isNotEmpty(); }, 10000));
    EXPECT_TRUE (menus.shoot ("root", "style-imported").isValid());
    answerBox (screen, "^Import a Style$");

    // The Variation box lists the style.
    ASSERT_TRUE (go.create());
    ASSERT_TRUE (waitFor ([&] { return nthLogValue (rig.log, "Riffmill variations: ", 1).isNotEmpty(); }, 20000));
    EXPECT_TRUE (nthLogValue (rig.log, "Riffmill variations: ", 1).endsWith ("Shared"))
        << nthLogValue (rig.log, "Riffmill variations: ", 1);

    // The Drums box lists the groove last before "+ New / edit patterns...": chosen there, the band plays it.
    const auto origin = juce::Point<int> (rig.window.x, rig.window.y + RiffmillWindow::menuBarHeight);
    const auto sketch = rig.dataFolder().getChildFile ("Sketches").getChildFile ("Exchange.json");
    screen.x ({"xdotool", "windowactivate", "--sync", riffmillId});
    const auto list = openPopupMenuAt (screen, menus.menuBar, origin + rig.layout.lanes[5].pattern.getCentre());
    ASSERT_TRUE (list.isNotEmpty()) << "the Drums box showed no list";
    const auto box = windowInfo (screen, list);
    screen.x ({"xdotool", "mousemove", juce::String (box.x + box.width / 2), juce::String (box.y + box.height / 2),
               "click", "--repeat", "60", "--delay", "15", "5"});
    juce::Thread::sleep (400);
    const auto rows = menus.menuBar.rowsOf (list, 10, "zellbox-pattern-exchange-drums-box");
    ASSERT_GE (rows.size(), 2u);
    EXPECT_TRUE (menus.shoot ("root", "drums-box-open").isValid());
    menus.menuBar.clickRow (list, rows[rows.size() - 2]);

    BandTake take (screen.home.getChildFile ("exchange.wav"), rig.outputs, 8);
    ASSERT_TRUE (take.started);
    take.until (1.0);
    screen.x ({"xdotool", "windowactivate", "--sync", riffmillId});
    rig.click (rig.layout.play);
    const auto played = take.since();
    take.until (played + 3.5);
    rig.click (rig.layout.stop);
    const auto stopped = take.since();
    take.recorder.waitForProcessToFinish (30000);

    EXPECT_TRUE (waitFor ([&] { return python (songDrumsScript, sketch) == "Two kicks"; }, 5000))
        << python (songDrumsScript, sketch);
    juce::String output;
    ASSERT_EQ (engine::test::runPython (
                   drumOnsetsScript, {take.file.getFullPathName(), juce::String (played - 0.5), juce::String (stopped)},
                   output),
               0)
        << output;
    std::cout << "the imported groove's onsets:\n" << output << std::endl;
    auto onsets = juce::StringArray::fromLines (output.trim());
    onsets.remove (onsets.size() - 1); // the level after Stop
    ASSERT_GE (onsets.size(), 3) << output;
    EXPECT_NEAR (onsets[0].getDoubleValue(), played, 0.75) << output;

    // Kicks on steps 0 and 8 only: a second apart; the band's feel moves a hit by a few milliseconds.
    for (int i = 1; i < onsets.size(); ++i)
        EXPECT_NEAR (onsets[i].getDoubleValue() - onsets[i - 1].getDoubleValue(), 1.0, 0.03) << output;

    EXPECT_TRUE (quitByClosingTheMainWindow (screen, rig.program->program));
}
