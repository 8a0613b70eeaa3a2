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
/** A part saved from a project, written by python3-mido: one note and its "ZBPS" tag as an FF 7F event. */
const char* const writeTaggedPart = R"(
import sys, mido
song = mido.MidiFile(ticks_per_beat=480)
track = mido.MidiTrack()
song.tracks.append(track)
track.append(mido.MetaMessage('sequencer_specific', data=list(b'ZBPS' + sys.argv[2].encode()), time=0))
track.append(mido.Message('note_on', note=64, velocity=100, time=0))
track.append(mido.Message('note_off', note=64, velocity=0, time=480))
song.save(sys.argv[1])
)";

/** Feature track 1's recording and tempo, then track 2's name and start bar, as python3's json reads the sketch. */
const char* const readSketch = R"(
import sys, json
song = json.load(open(sys.argv[1]))
one, two = song['features'][0], song['features'][1]
print(one['audio'], float(one['audioBpm']), two['name'], two['startBar'])
)";

bool logHas (const juce::File& log, const juce::String& line)
{
    return juce::StringArray::fromLines (log.loadFileAsString()).contains (line);
}
} // namespace

// The real program: Song > "Feature Tracks...", "Import MIDI or audio..." and the chooser take a FLAC made by sox
// into track 1 (kept in "Feature Audio" as a 24-bit WAV, recorded at the song's tempo); the strip's F2 opens track 2,
// which takes a tagged part that lands by its section, with its toast; the sketch file holds both.
TEST (FeatureImportProgram, AFlacAndATaggedPartGoThroughTheChooser)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto parts = screen.home.getChildFile ("parts");
    ASSERT_TRUE (parts.createDirectory());
    const auto take = parts.getChildFile ("Take.flac"), intro = parts.getChildFile ("Intro.mid");
    run ({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", take.getFullPathName(), "synth", "2", "sine", "330"});
    ASSERT_TRUE (take.existsAsFile());
    juce::String output;
    ASSERT_EQ (engine::test::runPython (writeTaggedPart,
                                        {intro.getFullPathName(), "bar=12;barsFromSection=-4;path=Verse 1"}, output),
               0)
        << output;

    auto song = rendertest::songOf ({rendertest::section ("Intro", {"C"}, 8),
                                     rendertest::section ("Verse 1", {"Am", "F", "C", "G"})});
    song.bpm = 110;
    const auto sketch = writeScratchSketch (screen.home, song);
    ASSERT_TRUE (sketch.existsAsFile());
    const auto kept = sketch.getSiblingFile ("Feature Audio").getChildFile ("Take (flac).wav");

    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, {}, log, {"ZELLBOX_TEST_STEPS=watch-toasts\nriffmill"});

    const auto shown = waitForRiffmillWindow (screen, song, log);
    ASSERT_TRUE (shown.id.isNotEmpty()) << log.loadFileAsString();
    const auto shots =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-feature-import");
    shots.createDirectory();
    const auto shoot = [&] (const juce::String& window, const juce::String& name)
    { return shootWindow (screen, window, shots.getChildFile (name + ".png")); };
    const auto click = [&] (const juce::String& window, juce::Point<int> p)
    {
        screen.x ({"xdotool", "mousemove", "--window", window, juce::String (p.x), juce::String (p.y)});
        juce::Thread::sleep (150); // the pointer rests before the click, as a hand does
        screen.x ({"xdotool", "click", "1"});
    };

    // "Import MIDI or audio..." (190 x 30 at 14, 150 on an empty track), then the file typed into the chooser.
    const auto importThrough = [&] (const juce::String& features, int trackNumber, const juce::File& file)
    {
        screen.x ({"xdotool", "windowactivate", "--sync", features});
        click (features, {109, 165});
        const auto title = "Import a MIDI part or an audio recording for Feature " + juce::String (trackNumber);
        const auto chooser = waitForWindow (screen, title, 20000);

        if (chooser.isEmpty())
            return false;

        if (!waitFor ([&] { return windowInfo (screen, chooser).height > 100; }, 5000))
            return false;

        const auto box = windowInfo (screen, chooser);
        screen.x ({"xdotool", "windowactivate", "--sync", chooser});
        click (chooser, {box.width / 2, box.height - 64});
        screen.x ({"xdotool", "key", "ctrl+a"});
        screen.x ({"xdotool", "type", "--delay", "20", file.getFullPathName()});

        // The first Return takes the chooser to the typed file's folder, the next one opens the file.
        for (int press = 0; press < 4; ++press)
        {
            screen.x ({"xdotool", "key", "Return"});

            if (waitFor ([&] { return screen.mainWindow (title).isEmpty(); }, 2000))
                return true;
        }

        return false;
    };

    // Song > "Feature Tracks..." opens on track 1, the first of none with content. Words read from a picture taken
    // while the window was still being drawn can miss: then the menu bar is read again.
    const auto featureTracksRow = riffmillMenuRow (2, "Feature Tracks...");
    MenuBarOnScreen menuBar (screen, shown.id, shoot);
    ::testing::AssertionResult chosen = ::testing::AssertionFailure() << "no Sketch, Edit, Song and Perform";

    for (int attempt = 0; attempt < 2 && !chosen; ++attempt)
    {
        screen.x ({"xdotool", "windowactivate", "--sync", shown.id});

        if (menuBar.findWords (4))
            chosen = menuBar.choose (2, featureTracksRow, "song-menu");
    }

    ASSERT_TRUE (chosen) << "in " << shots.getFullPathName();
    auto features = waitForWindow (screen, "^Feature Tracks$", 10000);
    ASSERT_TRUE (features.isNotEmpty()) << windowNames (screen);
    EXPECT_TRUE (waitFor ([&] { return windowInfo (screen, features).width >= 500; }, 5000));

    ASSERT_TRUE (importThrough (features, 1, take)) << windowNames (screen);
    EXPECT_TRUE (waitFor ([&] { return logHas (log, "Toast: Feature Track 1: Take"); }, 20000))
        << log.loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return kept.existsAsFile(); }, 10000));
    EXPECT_EQ (run ({"soxi", "-b", kept.getFullPathName()}).trim(), "24");
    EXPECT_EQ (run ({"soxi", "-r", kept.getFullPathName()}).trim(), "44100");
    EXPECT_EQ (run ({"soxi", "-s", kept.getFullPathName()}).trim(), "88200");
    EXPECT_TRUE (shoot (features, "audio-rows").isValid()); // "Recorded at", "Start offset" and "Nudge" show

    // Closed, the strip's F2 (a row offered now that track 1 holds something) opens it on track 2; a tagged part
    // lands 4 bars before "Verse 1" (bar 9).
    screen.x ({"xdotool", "windowactivate", "--sync", features, "key", "alt+F4"});
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^Feature Tracks$").isEmpty(); }, 10000));
    auto withTake = song;
    withTake.features[0].audio = kept.getFileName();
    riffmill::PanelLayoutInput input;
    input.width = shown.info.width;
    input.height = shown.info.height - RiffmillWindow::menuBarHeight;
    input.featureRowsWanted = riffmill::wantedFeatureRows (withTake);
    const auto strip = riffmill::layoutPanel (input).features[1];
    ASSERT_FALSE (strip.button.isEmpty());
    screen.x ({"xdotool", "windowactivate", "--sync", shown.id});
    click (shown.id, strip.button.getCentre() + juce::Point<int> (0, RiffmillWindow::menuBarHeight));
    features = waitForWindow (screen, "^Feature Tracks$", 10000);
    ASSERT_TRUE (features.isNotEmpty()) << windowNames (screen);
    EXPECT_TRUE (waitFor ([&] { return windowInfo (screen, features).width >= 500; }, 5000));
    ASSERT_TRUE (importThrough (features, 2, intro)) << windowNames (screen);
    EXPECT_TRUE (waitFor (
        [&]
        {
            return logHas (log,
                           "Toast: Feature Track 2: Intro - at bar 5 (4 bars before Verse 1), where it was in Zellbox.");
        },
        20000))
        << log.loadFileAsString();
    EXPECT_TRUE (shoot ("root", "tagged-part-toast").isValid());

    // Closing the Riffmill window writes the sketch; python's json reads both tracks from it.
    screen.x ({"xdotool", "windowactivate", "--sync", shown.id, "key", "alt+F4"});
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^Riffmill$").isEmpty(); }, 10000));
    EXPECT_TRUE (waitFor (
        [&]
        {
            return engine::test::runPython (readSketch, {sketch.getFullPathName()}, output) == 0 &&
                   output.trim() == "Take (flac).wav 110.0 Intro 5";
        },
        10000))
        << output;
}
