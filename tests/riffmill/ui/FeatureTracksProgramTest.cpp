#include "RiffmillProgramSupport.h"

#include "../../app/MenuClicks.h"
#include "../../project/ProgramStartSupport.h"
#include "../../project/ProgramWindowSupport.h"
#include "../engine/RenderTestSongs.h"
#include "riffmill/model/SketchFiles.h"

#include <gtest/gtest.h>

using namespace programtest;

namespace
{
/** Writes a MIDI file with python3-mido: four quarter notes from the note given, 480 ticks per quarter. */
const char* const writePart = R"(
import sys, mido
song = mido.MidiFile(ticks_per_beat=480)
track = mido.MidiTrack()
song.tracks.append(track)
for step in (0, 4, 7, 4):
    track.append(mido.Message('note_on', note=int(sys.argv[2]) + step, velocity=100, time=0))
    track.append(mido.Message('note_off', note=int(sys.argv[2]) + step, velocity=0, time=480))
song.save(sys.argv[1])
)";

/** Feature track 1's start bar and mute, then block 1's name and play-at bars, as python3's json reads the sketch. */
const char* const readSketch = R"(
import sys, json
song = json.load(open(sys.argv[1]))
feature = song['features'][0]
block = song['patternBlocks'][0]
bars = [int(b) for b in block['atBars'].split(',') if b]
print(feature['startBar'], feature['muted'], block['name'], bars)
)";

/** The last strip line the test steps logged. */
juce::String stripLine (const juce::File& log)
{
    juce::String line;

    for (const auto& l : juce::StringArray::fromLines (log.loadFileAsString()))
        if (l.contains ("Riffmill strip: "))
            line = l.fromFirstOccurrenceOf ("Riffmill strip: ", false, false);

    return line;
}
} // namespace

// The real program on a sketch whose feature track 1 holds a part written by mido: the strip names it, its button
// opens "Feature Tracks" on that track, a start bar typed there and the strip's mute reach the sketch file; Song >
// "Pattern Blocks..." takes a phrase through the file chooser and play-at bars typed with Return, and the strip and
// the sketch file show them once the window has closed and opened again.
TEST (FeatureTracksProgram, StripWindowsAndSketchFileAgree)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto data = screen.home.getChildFile (".config/Zellbox");
    ASSERT_TRUE (data.createDirectory());
    const auto parts = screen.home.getChildFile ("parts");
    ASSERT_TRUE (parts.createDirectory());
    const auto keys = parts.getChildFile ("keys.mid"), riff = parts.getChildFile ("riff.mid");
    juce::String output;
    ASSERT_EQ (engine::test::runPython (writePart, {keys.getFullPathName(), "72"}, output), 0) << output;
    ASSERT_EQ (engine::test::runPython (writePart, {riff.getFullPathName(), "57"}, output), 0) << output;

    auto song = rendertest::songOf ({rendertest::section ("Verse", {"Am", "F", "C", "G"}, 8)});
    ASSERT_TRUE (keys.loadFileAsData (song.features[0].midi));
    song.features[0].name = "Keys";
    const auto sketch = data.getChildFile ("scratch_sketch.json");
    ASSERT_TRUE (riffmill::writeSketchFile (sketch, riffmill::sketchJsonText (song, {}, {}, {})));

    const auto go = screen.home.getChildFile ("go");
    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, {}, log, {"ZELLBOX_TEST_STEPS=riffmill\nwait-for " + go.getFullPathName() + "\nriffmill"});

    const auto shown = waitForRiffmillWindow (screen, song, log);
    ASSERT_TRUE (shown.id.isNotEmpty()) << log.loadFileAsString();
    const auto shots =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-feature-tracks");
    shots.createDirectory();
    const auto shoot = [&] (const juce::String& window, const juce::String& name)
    { return shootWindow (screen, window, shots.getChildFile (name + ".png")); };

    const auto firstRows = juce::String::fromUTF8 ("F1: Keys | F2: \xe2\x80\x94 |");
    EXPECT_TRUE (waitFor ([&] { return stripLine (log).startsWith (firstRows); }, 5000)) << stripLine (log);
    EXPECT_TRUE (shoot ("root", "strip").isValid());

    const auto click = [&] (const juce::String& window, juce::Point<int> p)
    {
        screen.x ({"xdotool", "mousemove", "--window", window, juce::String (p.x), juce::String (p.y)});
        juce::Thread::sleep (150); // the pointer rests before the click, as a hand does
        screen.x ({"xdotool", "click", "1"});
    };
    const auto inPanel = [&] (juce::Rectangle<int> r)
    { return r.getCentre() + juce::Point<int> (0, RiffmillWindow::menuBarHeight); };
    const auto& strip = shown.layout.features[0];

    // F1 opens "Feature Tracks" on track 1; a start bar typed into its box (the row's box, 124 px in, 262 px down).
    click (shown.id, inPanel (strip.button));
    auto features = waitForWindow (screen, "^Feature Tracks$", 10000);
    ASSERT_TRUE (features.isNotEmpty()) << windowNames (screen);
    EXPECT_TRUE (waitFor ([&] { return windowInfo (screen, features).width >= 500; }, 5000));
    EXPECT_TRUE (shoot (features, "feature-tracks").isValid());
    screen.x ({"xdotool", "windowactivate", "--sync", features});
    click (features, {150, 275});
    screen.x ({"xdotool", "key", "--delay", "40", "ctrl+a"});
    screen.x ({"xdotool", "type", "--delay", "40", "7"});
    screen.x ({"xdotool", "key", "Return"});
    shoot (features, "start-bar-typed");

    // Closed, it goes; the strip's mute then acts on the main panel.
    screen.x ({"xdotool", "windowactivate", "--sync", features, "key", "alt+F4"});
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^Feature Tracks$").isEmpty(); }, 10000));
    screen.x ({"xdotool", "windowactivate", "--sync", shown.id});
    click (shown.id, inPanel (strip.mute));

    // Opened again it is a new window.
    click (shown.id, inPanel (strip.button));
    features = waitForWindow (screen, "^Feature Tracks$", 10000);
    ASSERT_TRUE (features.isNotEmpty()) << windowNames (screen);
    shoot (features, "feature-tracks-again");
    screen.x ({"xdotool", "windowactivate", "--sync", features, "key", "alt+F4"});
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^Feature Tracks$").isEmpty(); }, 10000));

    // Song > "Pattern Blocks...", "Import MIDI..." through the chooser.
    screen.x ({"xdotool", "windowactivate", "--sync", shown.id});
    MenuBarOnScreen menuBar (screen, shown.id, shoot);
    ASSERT_TRUE (menuBar.findWords (4)) << "no Sketch, Edit, Song and Perform in " << shots.getFullPathName();
    ASSERT_TRUE (menuBar.choose (2, riffmillMenuRow (2, "Pattern Blocks..."), "song-menu"));
    const auto blocks = waitForWindow (screen, "^Pattern Blocks$", 10000);
    ASSERT_TRUE (blocks.isNotEmpty()) << windowNames (screen);
    EXPECT_TRUE (waitFor ([&] { return windowInfo (screen, blocks).width >= 500; }, 5000));
    screen.x ({"xdotool", "windowactivate", "--sync", blocks});
    click (blocks, {84, 175});

    const auto chooser = waitForWindow (screen, "Import a MIDI phrase for this pattern block", 20000);
    ASSERT_TRUE (chooser.isNotEmpty()) << windowNames (screen) << log.loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, chooser).height > 100; }, 5000));
    const auto box = windowInfo (screen, chooser);
    screen.x ({"xdotool", "windowactivate", "--sync", chooser});
    click (chooser, {box.width / 2, box.height - 64});
    screen.x ({"xdotool", "key", "ctrl+a"});
    screen.x ({"xdotool", "type", "--delay", "20", riff.getFullPathName()});

    // The first Return takes the chooser to the typed file's folder, the next one opens the file.
    bool chosen = false;

    for (int press = 0; press < 4 && !chosen; ++press)
    {
        screen.x ({"xdotool", "key", "Return"});
        chosen = waitFor ([&] { return screen.mainWindow ("Import a MIDI phrase").isEmpty(); }, 2000);
    }

    ASSERT_TRUE (chosen) << windowNames (screen);

    // "5, 25" and Return in "Play at bars" (the field 110 px in, 308 px down).
    screen.x ({"xdotool", "windowactivate", "--sync", blocks});
    click (blocks, {200, 322});
    screen.x ({"xdotool", "type", "--delay", "40", "5, 25"});
    screen.x ({"xdotool", "key", "Return"});
    EXPECT_TRUE (shoot (blocks, "pattern-blocks").isValid());

    // Closing the Riffmill window writes the sketch; python's json reads it.
    screen.x ({"xdotool", "windowactivate", "--sync", shown.id, "key", "alt+F4"});
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^Riffmill$").isEmpty(); }, 10000));
    // The window leaves the screen before the panel behind it is gone: the file is read until it holds them.
    EXPECT_TRUE (waitFor (
        [&]
        {
            return engine::test::runPython (readSketch, {sketch.getFullPathName()}, output) == 0 &&
                   output.trim() == "7 True riff [5, 25]";
        },
        10000))
        << output << sketch.loadFileAsString().substring (0, 400);

    // Opened again, the strip reads the block and its bars.
    ASSERT_TRUE (go.create());
    ASSERT_TRUE (waitFor ([&] { return stripLine (log).contains ("B1: riff @5,25"); }, 20000)) << stripLine (log);
    const auto again = waitForWindow (screen, "^Riffmill$", 10000);
    ASSERT_TRUE (again.isNotEmpty());
    EXPECT_TRUE (waitFor ([&] { return windowInfo (screen, again).width == 1120; }, 5000));
    EXPECT_TRUE (shoot ("root", "strip-after").isValid());
}
