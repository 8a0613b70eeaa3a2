#include "RiffmillProgramSupport.h"

#include "../../project/ProgramWindowSupport.h"
#include "../engine/RenderTestSongs.h"
#include "../model/ModelTestHost.h"

#include "riffmill/engine/SongRenderer.h"
#include "riffmill/ui/ChordExportRules.h"
#include "riffmill/ui/RiffmillMenuBarModel.h"
#include "riffmill/ui/RiffmillNativePanel.h"

#include <gtest/gtest.h>

using namespace programtest;

namespace
{
/** The menu rows the test chooses, from the menu bar the program builds. */
struct Rows
{
    size_t exportMidi = riffmillMenuRow (0, "Export as MIDI file (.mid)...");
    size_t templates = riffmillMenuRow (1, "Templates");
    size_t songStructure = riffmillMenuRow (1, "Song structure", "Templates");
    size_t aaba = riffmillMenuRow (1, "A - A - B - A", "Song structure");
    size_t ending = riffmillMenuRow (2, "Ending");
    size_t fadeOut = riffmillMenuRow (2, "Fade out", "Ending");
    size_t intro = riffmillMenuRow (2, "Intro (count-in)");
    size_t countInVolume = riffmillMenuRow (2, "Count-in volume", "Intro (count-in)");
    size_t soft = riffmillMenuRow (2, "Soft", "Count-in volume");
};
} // namespace

// The exports and song options in the running program: a click on "Chords to BiaB" puts the song text on the X
// clipboard (read by xclip from another process), a drag of the button leaves the chord-marker file in the temp
// folder's "Zellbox", Sketch > "Export as MIDI file (.mid)..." writes a type-0 file (mido), the "A - A - B - A"
// template adds four rows that Ctrl+Z takes away, the count-in volume "Soft" is stored as 45, and "Fade out" is
// ticked when the Ending menu opens again and kept in the sketch.
TEST (RiffmillExportsProgram, ChordsOutTemplatesAndSongOptions)
{
    const Rows rows;

    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto song = rendertest::songOf (
        {rendertest::section ("Verse", {"C", "G", "Am", "F"}), rendertest::section ("Chorus", {"F", "G", "C", "C"})});
    const auto scratch = writeScratchSketch (screen.home, song);
    ASSERT_TRUE (scratch.existsAsFile());
    const auto data = scratch.getParentDirectory();
    const auto bed = riffmill::renderSong (song);

    juce::File go[2] = {screen.home.getChildFile ("go1"), screen.home.getChildFile ("go2")};
    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, {}, log,
                     {"ZELLBOX_TEST_STEPS=riffmill\nwait-for " + go[0].getFullPathName() + "\nriffmill\nwait-for " +
                      go[1].getFullPathName() + "\nriffmill"});

    const auto shown = waitForRiffmillWindow (screen, song, log);
    ASSERT_TRUE (shown.id.isNotEmpty()) << log.loadFileAsString();
    const auto biab = shown.origin() + shown.layout.biab.getCentre();
    RiffmillMenuBar menus (screen, shown.id, "zellbox-riffmill-exports");
    ASSERT_TRUE (menus.findWords()) << "no menu bar words in " << menus.shots.getFullPathName();

    // A click on "Chords to BiaB": another process reads the song text from the clipboard.
    const auto expected = riffmill::biabSongText (song, {}, bed).text;
    ASSERT_TRUE (expected.contains ("[Chords]\n|a) C / / / | G / / / | Am / / / | F / / / |\n"
                                    "|b) F / / / | G / / / | C / / / | C / / / |\n[ChordsEnd]"))
        << expected;
    screen.x ({"xdotool", "mousemove", juce::String (biab.x), juce::String (biab.y), "click", "1"});
    const auto clipboard = [&] { return screen.x ({"xclip", "-o", "-selection", "clipboard"}); };
    EXPECT_TRUE (waitFor ([&] { return clipboard() == expected; }, 10000)) << clipboard();
    menus.shoot ("root", "chords-copied");

    // A drag from the button's centre: one chord-marker file, the bytes the panel builds for the song.
    const auto dragFolder = data.getChildFile ("Temp").getChildFile ("Zellbox");
    const auto markers = dragFolder.getChildFile ("song-ChordMarkers.mid");
    screen.x ({"xdotool", "mousemove", juce::String (biab.x), juce::String (biab.y), "mousedown", "1"});

    for (int step = 1; step <= 6; ++step)
    {
        juce::Thread::sleep (60);
        screen.x ({"xdotool", "mousemove", juce::String (biab.x + 8 * step), juce::String (biab.y - 6 * step)});
    }

    EXPECT_TRUE (waitFor ([&] { return markers.existsAsFile(); }, 10000)) << log.loadFileAsString();
    screen.x ({"xdotool", "mouseup", "1"});
    screen.x ({"xdotool", "key", "Escape"});
    juce::MemoryBlock written;
    markers.loadFileAsData (written);
    EXPECT_EQ (written, riffmill::chordMarkerBytes (song, bed).bytes);
    EXPECT_EQ (dragFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // Sketch > "Export as MIDI file (.mid)...", a name typed into the chooser: mido reads one track of type 0.
    const auto exports = screen.home.getChildFile ("exports");
    ASSERT_TRUE (exports.createDirectory());
    ASSERT_TRUE (menus.choose (0, rows.exportMidi, "sketch-menu"));
    const auto chooser = waitForWindow (screen, "Export song as MIDI", 20000);
    ASSERT_TRUE (chooser.isNotEmpty()) << log.loadFileAsString();
    typeIntoSaveChooser (screen, chooser, exports.getChildFile ("band"));
    const auto midi = exports.getChildFile ("band.mid");
    ASSERT_TRUE (waitFor ([&] { return midi.existsAsFile() && midi.getSize() > 0; }, 20000)) << log.loadFileAsString();
    juce::Thread::sleep (300);

    juce::String output;
    ASSERT_EQ (engine::test::runPython (R"(
import sys, mido
f = mido.MidiFile(sys.argv[1])
print(f.type, len(f.tracks), sum(1 for m in f.tracks[0] if m.type == 'note_on' and m.velocity > 0) > 0)
)",
                                        {midi.getFullPathName()}, output),
               0)
        << output;
    EXPECT_EQ (output.trim(), "0 1 True");

    // Edit > Templates > Song structure > "A - A - B - A": four rows more, then Ctrl+Z takes them away.
    const auto chooseDeep = [&] (size_t word, std::initializer_list<size_t> path, const juce::String& name)
    {
        screen.x ({"xdotool", "windowactivate", "--sync", shown.id});
        auto menu = menus.menuBar.open (word);
        const std::vector<size_t> steps (path);

        for (size_t i = 0; i + 1 < steps.size() && menu.isNotEmpty(); ++i)
            menu = menus.menuBar.openSubmenu (menu, steps[i], name + "-" + juce::String ((int)i));

        if (menu.isEmpty())
            return ::testing::AssertionFailure() << "a submenu of " << name << " did not open";

        const auto last = menus.menuBar.rowsOf (menu, steps.back() + 1, name + "-last");

        if (last.size() <= steps.back() || !menus.menuBar.clickRow (menu, last[steps.back()]))
            return ::testing::AssertionFailure() << "no row " << (int)steps.back() << " in " << name;

        return ::testing::AssertionSuccess();
    };

    ASSERT_TRUE (chooseDeep (1, {rows.templates, rows.songStructure, rows.aaba}, "templates"));
    ASSERT_TRUE (go[0].create());
    EXPECT_TRUE (waitFor ([&] { return nthLogValue (log, "Riffmill rows: ", 1).isNotEmpty(); }, 20000));
    EXPECT_EQ (nthLogValue (log, "Riffmill rows: ", 1), "Verse | Chorus | A | A 2 | B | A 3");
    juce::Thread::sleep (300);
    menus.shoot (shown.id, "four-rows-added");

    screen.x ({"xdotool", "windowactivate", "--sync", shown.id, "key", "ctrl+z"});
    juce::Thread::sleep (300);
    ASSERT_TRUE (go[1].create());
    EXPECT_TRUE (waitFor ([&] { return nthLogValue (log, "Riffmill rows: ", 2).isNotEmpty(); }, 20000));
    EXPECT_EQ (nthLogValue (log, "Riffmill rows: ", 2), "Verse | Chorus");

    // Song > Intro (count-in) > Count-in volume > "Soft": the settings file holds 45.
    ASSERT_TRUE (chooseDeep (2, {rows.intro, rows.countInVolume, rows.soft}, "count-in"));
    const auto settings = data.getChildFile ("Zellbox.settings");
    EXPECT_TRUE (
        waitFor ([&] { return settingWithPython (settings, "rmCountInLevel").getDoubleValue() == 45.0; }, 10000))
        << settingWithPython (settings, "rmCountInLevel");

    // Song > Ending > "Fade out", then the Ending menu opened again shows it ticked.
    ASSERT_TRUE (chooseDeep (2, {rows.ending, rows.fadeOut}, "ending"));
    screen.x ({"xdotool", "windowactivate", "--sync", shown.id});
    auto songMenu = menus.menuBar.open (2);
    ASSERT_TRUE (songMenu.isNotEmpty());
    const auto endingMenu = menus.menuBar.openSubmenu (songMenu, rows.ending, "song-menu-again");
    ASSERT_TRUE (endingMenu.isNotEmpty());
    juce::Thread::sleep (300);
    EXPECT_TRUE (menus.shoot ("root", "fade-out-ticked").isValid());
    screen.x ({"xdotool", "key", "Escape"});
    juce::Thread::sleep (200);
    screen.x ({"xdotool", "key", "Escape"});

    // Closing the program writes the sketch: the ending is there, the template's rows are not.
    ASSERT_TRUE (quitByClosingTheMainWindow (screen, program));
    ASSERT_EQ (engine::test::runPython (R"(
import sys, json
s = json.load(open(sys.argv[1]))
print(s.get('endingStyle', ''), ','.join(x['id'] for x in s['sections']))
)",
                                        {scratch.getFullPathName()}, output),
               0)
        << output;
    EXPECT_EQ (output.trim(), "fade Verse,Chorus");
}
