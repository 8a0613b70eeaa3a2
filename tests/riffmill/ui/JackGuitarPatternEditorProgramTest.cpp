#include "../../project/ProgramStartSupport.h"
#include "PatternEditorTestSupport.h"

#include "riffmill/ui/PitchedPatternEditorPanel.h"

#include <gtest/gtest.h>

#include <iostream>

// The real program on the JACK server, a sketch at 120 BPM whose band plays only guitar: the Guitar box's
// "+ New / edit patterns..." opens the "Guitar Pattern" window and Patterns > "Guitar patterns..." raises it; strums
// right-clicked onto steps 0 and 14 loop bar after bar without drifting when Play is pressed; the pattern, saved
// under a name, is in guitar_patterns.json and becomes the song's guitar, named in the Guitar box, which the panel's
// own Play strums on those steps. Patterns > "Bass patterns..." opens "Bass Pattern" with its degree menu on a right click.

using namespace programtest;

namespace
{
/** The attacks of the bass in jack_rec's WAV (argument 1) between two times (arguments 2 and 3), one a line in
    seconds: the first channel kept to 40..100 Hz (below the guitar's lowest string), in 10 ms windows, where the
    level rises above a quarter of its peak and to twice the quietest of the 100 ms before, at least 0.15 s after
    the last. */
const char* const bassAttacksScript = R"(
import sys, wave
import numpy as np
w = wave.open(sys.argv[1], 'rb')
rate = w.getframerate()
a = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').reshape(-1, w.getnchannels())[:, 0] / 32768.0
start, end = int(float(sys.argv[2]) * rate), int(float(sys.argv[3]) * rate)
x = a[start:end]
spectrum = np.fft.rfft(x)
freqs = np.fft.rfftfreq(len(x), 1.0 / rate)
spectrum[(freqs < 40) | (freqs > 100)] = 0
low = np.fft.irfft(spectrum, len(x))
size = rate // 100
n = len(low) // size
env = np.sqrt((low[:n * size].reshape(n, size) ** 2).mean(axis=1))
peak = env.max() if n else 1
last = -1000
for i in range(10, n):
    if env[i] > peak / 4 and env[i] > 2 * env[i - 10:i].min() and i - last >= 15:
        print('%.3f' % ((start + i * size) / rate))
        last = i
)";

/** How many pixels in the area differ between two pictures of a window by more than a faint shade (the text of a box
    drawn anew); all of them when a picture is missing or smaller. */
int pixelsChanged (const juce::Image& before, const juce::Image& after, juce::Rectangle<int> area)
{
    if (!before.isValid() || !after.isValid() || !before.getBounds().contains (area)
        || !after.getBounds().contains (area))
        return area.getWidth() * area.getHeight();

    int changed = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto a = before.getPixelAt (x, y), b = after.getPixelAt (x, y);
            const auto difference = std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                                    + std::abs (a.getBlue() - b.getBlue());
            changed += difference > 90 ? 1 : 0;
        }

    return changed;
}

const char* const guitarLibrary = R"(
import sys, json
print(';'.join('%s:%s:%s' % (p['name'], p.get('steps'), p.get('voices')) for p in json.load(open(sys.argv[1]))))
)";

/** Counts the attacks on k x 2.0 s (step 0) and on k x 2.0 + 1.75 s (step 14) after the first, within the
    tolerance; with strict set, an attack anywhere else fails. */
::testing::AssertionResult onTheStrums (const std::vector<double>& times, int onBeatWanted, int lateWanted,
                                        double tolerance, bool strict)
{
    if (times.size() < 2)
        return ::testing::AssertionFailure() << times.size() << " attacks";

    int onBeat = 0, late = 0;

    for (const auto t : times)
    {
        const auto since = t - times.front();
        const auto bar = std::floor ((since + 0.2) / 2.0);
        const auto inBar = since - bar * 2.0;

        if (std::abs (inBar) <= tolerance)
            ++onBeat;
        else if (std::abs (inBar - 1.75) <= tolerance)
            ++late;
        else if (strict)
            return ::testing::AssertionFailure() << "an attack " << inBar << " s into bar " << bar;
    }

    if (onBeat < onBeatWanted || late < lateWanted)
        return ::testing::AssertionFailure() << onBeat << " strums on step 0 and " << late << " on step 14";

    return ::testing::AssertionSuccess();
}
} // namespace

TEST (JackGuitarPatternEditorProgram, RightClickedStrumsLoopOnTheBarAndSaveAsTheSongsGuitar)
{
    if (!engine::test::jackServerAnswers())
        GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

    const engine::test::ScopedJackTestLock jackLock;
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    RiffmillOnJack rig{screen};
    rig.start (patterneditortest::sketchPlayingOnly (&riffmill::LanePatterns::guitar, {"Verse"}, {"C", "C"}),
              "Guitar only");
    ASSERT_TRUE (rig.ready);
    const auto riffmillId = rig.program->window;
    const auto shots = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto shoot = [&] (const juce::String& window, const juce::String& name)
    { return shootWindow (screen, window, shots.getChildFile (name + ".png")); };
    MenuBarOnScreen menus (screen, riffmillId, shoot);

    const auto openFromLaneBox = [&] (int lane, const juce::String& title)
    { return patterneditortest::openFromLaneBox (screen, menus, rig, lane, title, "zellbox-pitched-editor-lane-box"); };

    // The Guitar box as it shows the song's guitar before the editor saves one.
    const auto guitarBox = rig.layout.lanes[3].pattern.translated (0, RiffmillWindow::menuBarHeight);
    const auto boxBefore = shoot (riffmillId, "zellbox-guitar-editor-guitar-before");
    ASSERT_TRUE (boxBefore.isValid());

    const auto id = openFromLaneBox (3, "^Guitar Pattern$");
    ASSERT_TRUE (id.isNotEmpty()) << windowNames (screen);
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, id).width == 600; }, 5000));

    // Patterns > "Guitar patterns..." raises the same window.
    EXPECT_TRUE (patterneditortest::raisedFromPatternsMenu (screen, menus, riffmillId, "Guitar patterns...", id,
                                                            "zellbox-pitched-editor-patterns-menu"))
        << "the editor was not raised";
    EXPECT_EQ (screen.mainWindow ("^Guitar Pattern$"), id) << "one window";

    const auto info = windowInfo (screen, id);
    juce::ScopedJuceInitialiser_GUI gui;
    GuitarPatternEditorPanel shape;
    shape.setSize (info.width, info.height);
    const auto editorOrigin = juce::Point<int> (info.x, info.y);
    const auto& grid = shape.getGrid();
    const auto step = [&] (int s)
    {
        const auto sw = (float)(grid.getWidth() - PitchedStepGrid::stepsLeft) / (float)grid.numSteps;
        return editorOrigin + grid.getPosition()
               + juce::Point<float> ((float)PitchedStepGrid::stepsLeft + ((float)s + 0.5f) * sw,
                                     (float)grid.getHeight() / 2.0f)
                     .toInt();
    };
    const auto click = [&] (juce::Point<int> at, int button = 1)
    { screen.x ({"xdotool", "mousemove", juce::String (at.x), juce::String (at.y), "click", juce::String (button)}); };
    const auto button = [&] (juce::Component& c) { return editorOrigin + c.getBounds().getCentre(); };

    // Two right clicks from empty: PM, then the strum.
    screen.x ({"xdotool", "windowactivate", "--sync", id});

    for (const auto s : {0, 14})
    {
        click (step (s), 3);
        click (step (s), 3);
    }

    EXPECT_TRUE (shoot (id, "zellbox-guitar-editor-strums").isValid());

    // Play for sixteen bars: every strum on its step to the last bar.
    BandTake take (shots.getChildFile ("zellbox-guitar-editor-loop.wav"), rig.outputs, 38);
    ASSERT_TRUE (take.started);
    const auto playButton = [&] { click (button (shape.getPlayButton())); };
    const auto played = patterneditortest::playAndStop (take, playButton, 33.0, playButton).played;

    juce::String output;
    const auto loop = patterneditortest::attackTimes (take.file, played - 0.2, played + 32.5, 0.15, output,
                                                      patterneditortest::spectralFluxScript);
    std::cout << "loop onsets:\n" << output << std::endl;
    // Every bar's strums on steps 0 and 14, to the last bar, within two audio blocks (a loop longer than two bars
    // drifts by 0.14 s a bar). The step 0 strum comes 0.25 s after step 14's on the same strings, over its ringing.
    EXPECT_TRUE (onTheStrums (loop, 17, 16, 2.0 * 256.0 / 48000.0, true)) << output;
    EXPECT_NEAR (loop.empty() ? 0.0 : loop.front(), played, 0.75) << "the loop starts at Play";

    // Named and saved: the library, the Guitar box and the sketch name it.
    click (button (shape.getNameField()));
    screen.x ({"xdotool", "key", "ctrl+a", "type", "--delay", "30", "Two strums"});
    click (button (shape.getSaveButton()));

    const auto library = rig.dataFolder().getChildFile ("guitar_patterns.json");
    const auto saved = [&] { return run ({"/usr/bin/python3", "-c", guitarLibrary, library.getFullPathName()}); };
    EXPECT_TRUE (waitFor ([&] { return saved().trim() == "Two strums:[0, 14]:[6, 6]"; }, 10000)) << saved();
    EXPECT_TRUE (shoot ("root", "zellbox-guitar-editor-saved").isValid());

    ASSERT_TRUE (patterneditortest::closeEditorWindow (screen, "^Guitar Pattern$")) << "the editor stayed";
    // The Guitar box names the saved pattern: its text is drawn anew (the picture shows "Two strums").
    int changed = 0;
    EXPECT_TRUE (waitFor (
        [&]
        {
            changed = pixelsChanged (boxBefore, shoot (riffmillId, "zellbox-guitar-editor-guitar-named"), guitarBox);
            return changed >= 30;
        },
        10000))
        << changed << " pixels of the Guitar box changed";

    // The panel's Play strums the saved pattern and saves the sketch with it.
    BandTake songTake (shots.getChildFile ("zellbox-guitar-editor-song.wav"), rig.outputs, 10);
    ASSERT_TRUE (songTake.started);
    const auto songPlayed = patterneditortest::playAndStop (
                                songTake,
                                [&]
                                {
                                    screen.x ({"xdotool", "windowactivate", "--sync", riffmillId});
                                    rig.click (rig.layout.play);
                                },
                                4.5, [&] { rig.click (rig.layout.stop); })
                                .played;
    const auto song = patterneditortest::attackTimes (songTake.file, songPlayed - 0.2, songPlayed + 4.2, 0.15, output);
    std::cout << "song attacks:\n" << output << std::endl;
    EXPECT_TRUE (onTheStrums (song, 2, 2, 0.03, false)) << "the band's feel moves a strum by a few milliseconds: " << output;

    const auto sketch = rig.dataFolder().getChildFile ("Sketches").getChildFile ("Guitar only.json");
    const auto lane = [&] { return patterneditortest::sketchLaneChoice (sketch, "ovSongGuitar"); };
    EXPECT_TRUE (waitFor ([&] { return lane() == "Two strums"; }, 5000)) << lane();

    // Patterns > "Bass patterns..." or the Bass box's item opens the bass editor; a right click on a step shows its
    // degree menu.
    // Under load a click on the menu bar or the box can be lost: the other way is tried again.
    juce::String bassId;

    for (int attempt = 0; attempt < 4 && bassId.isEmpty(); ++attempt)
    {
        if (attempt % 2 == 0)
        {
            screen.x ({"xdotool", "windowactivate", "--sync", riffmillId});
            menus.choose (3, riffmillMenuRow (3, "Bass patterns..."), "zellbox-pitched-editor-bass-menu");
            bassId = waitForWindow (screen, "^Bass Pattern$", 10000);
        }
        else
        {
            bassId = openFromLaneBox (1, "^Bass Pattern$");
        }
    }

    ASSERT_TRUE (bassId.isNotEmpty()) << windowNames (screen);
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, bassId).width == 600; }, 5000));
    const auto bassInfo = windowInfo (screen, bassId);
    const auto bassStep = juce::Point<int> (bassInfo.x, bassInfo.y) - editorOrigin + step (4);
    screen.x ({"xdotool", "windowactivate", "--sync", bassId});
    const auto degreeMenu = menus.openBy (
        [&] { screen.x ({"xdotool", "mousemove", juce::String (bassStep.x), juce::String (bassStep.y), "click", "3"}); });
    ASSERT_TRUE (degreeMenu.isNotEmpty()) << "no degree menu";
    EXPECT_GE (menus.rowsOf (degreeMenu, 10, "zellbox-bass-editor-degree-menu").size(), 10u) << "Off and nine degrees";
    EXPECT_TRUE (shoot ("root", "zellbox-bass-editor-degree-menu").isValid());

    for (int attempt = 0; attempt < 5 && menus.programWindows().contains (degreeMenu); ++attempt)
    {
        screen.x ({"xdotool", "key", "Escape"});
        waitFor ([&] { return !menus.programWindows().contains (degreeMenu); }, 2000);
    }

    // Roots on steps 0 and 8, saved: the line lands in the bass library.
    screen.x ({"xdotool", "windowactivate", "--sync", bassId});
    const auto toBass = juce::Point<int> (bassInfo.x, bassInfo.y) - editorOrigin;

    for (const auto s : {0, 8})
        click (toBass + step (s));

    click (toBass + button (shape.getNameField()));
    screen.x ({"xdotool", "key", "ctrl+a", "type", "--delay", "30", "Two roots"});
    click (toBass + button (shape.getSaveButton()));
    const auto bassLibrary = rig.dataFolder().getChildFile ("bass_patterns.json");
    const auto bassSaved = [&]
    { return run ({"/usr/bin/python3", "-c", guitarLibrary, bassLibrary.getFullPathName()}); };
    EXPECT_TRUE (waitFor ([&] { return bassSaved().trim().startsWith ("Two roots:[0, 8]:"); }, 10000)) << bassSaved();
    EXPECT_TRUE (waitFor ([&] { return lane() == "Two strums"; }, 100));
    EXPECT_TRUE (shoot ("root", "zellbox-bass-editor-saved").isValid());

    // The saved line is the song's bass now: the panel's Play sounds it on steps 0 and 8 of both bars, a second
    // apart, and the saved sketch names it.
    for (int attempt = 0; attempt < 3 && screen.mainWindow ("^Bass Pattern$").isNotEmpty(); ++attempt)
    {
        screen.x ({"xdotool", "windowactivate", "--sync", bassId, "key", "alt+F4"});
        waitFor ([&] { return screen.mainWindow ("^Bass Pattern$").isEmpty(); }, 5000);
    }

    ASSERT_TRUE (screen.mainWindow ("^Bass Pattern$").isEmpty()) << "the bass editor stayed";
    BandTake bassTake (shots.getChildFile ("zellbox-bass-editor-song.wav"), rig.outputs, 10);
    ASSERT_TRUE (bassTake.started);
    bassTake.until (1.0);
    screen.x ({"xdotool", "windowactivate", "--sync", riffmillId});
    rig.click (rig.layout.play);
    const auto bassPlayed = bassTake.since();
    bassTake.until (bassPlayed + 4.5);
    rig.click (rig.layout.stop);
    bassTake.recorder.waitForProcessToFinish (40000);
    ASSERT_EQ (engine::test::runPython (bassAttacksScript,
                                        {bassTake.file.getFullPathName(), juce::String (bassPlayed - 0.2),
                                         juce::String (bassPlayed + 4.2)},
                                        output),
               0)
        << output;
    std::cout << "bass attacks:\n" << output << std::endl;
    // Each step 0 and 8 of the song's two bars: a bass attack a second after the one before (a strum may add one).
    std::vector<double> bassAttacks;

    for (const auto& line : juce::StringArray::fromLines (output.trim()))
        if (line.isNotEmpty())
            bassAttacks.push_back (line.getDoubleValue());

    ASSERT_FALSE (bassAttacks.empty()) << output;
    EXPECT_NEAR (bassAttacks.front(), bassPlayed, 0.75) << "the line starts at Play: " << output;

    for (int k = 1; k < 4; ++k)
        EXPECT_TRUE (std::any_of (bassAttacks.begin(), bassAttacks.end(),
                                  [&] (double t) { return std::abs (t - bassAttacks.front() - k) <= 0.05; }))
            << "no bass attack " << k << " s after the first: " << output;

    EXPECT_TRUE (waitFor ([&] { return patterneditortest::sketchLaneChoice (sketch, "ovSongBass") == "Two roots"; },
                          5000));

    ASSERT_TRUE (quitByClosingTheMainWindow (screen, rig.program->program)) << "the program did not quit";
}
