#include "../../project/ProgramStartSupport.h"
#include "PatternEditorTestSupport.h"

#include "riffmill/ui/DrumPatternEditorPanel.h"

#include <gtest/gtest.h>

#include <iostream>

// The real program on the JACK server, a sketch at 120 BPM whose band plays only drums: the Drums box's
// "+ New / edit patterns..." opens the "Drum Pattern" window, owned by the Riffmill window; kicks clicked on steps 0
// and 8 loop a second apart when Play is pressed and fall silent after Stop; the groove, saved under a name, is in
// drum_patterns.json and becomes the song's drums, which the panel's own Play sounds on every beat once the editor
// is closed.

using namespace programtest;

namespace
{
const char* const patternNames = R"(
import sys, json
print(','.join(p['name'] + ':' + ' '.join(str(s) for s in p.get('kick', [])) for p in json.load(open(sys.argv[1]))))
)";
} // namespace

TEST (JackDrumPatternEditorProgram, ADrawnGrooveLoopsIsSavedAndBecomesTheSongsDrums)
{
    if (!engine::test::jackServerAnswers())
        GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

    const engine::test::ScopedJackTestLock jackLock;
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    RiffmillOnJack rig{screen};
    rig.start (patterneditortest::sketchPlayingOnly (&riffmill::LanePatterns::drums, {"Verse"}, {"C", "G"}),
              "Drums only");
    ASSERT_TRUE (rig.ready);
    const auto riffmillId = rig.program->window;
    const auto shots = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto shoot = [&] (const juce::String& window, const juce::String& name)
    { return shootWindow (screen, window, shots.getChildFile (name + ".png")); };
    MenuBarOnScreen menus (screen, riffmillId, shoot);

    // The Drums box's "+ New / edit patterns...".
    const auto editorWindow = [&] { return screen.mainWindow ("^Drum Pattern$"); };
    patterneditortest::openFromLaneBox (screen, menus, rig, 5, "^Drum Pattern$", "zellbox-drum-editor-drums-box", 3);

    ASSERT_TRUE (editorWindow().isNotEmpty()) << windowNames (screen);
    const auto id = editorWindow();
    const auto transient = screen.x ({"xprop", "-id", id, "WM_TRANSIENT_FOR"});
    EXPECT_EQ (transient.fromLastOccurrenceOf ("# ", false, false).trim().getHexValue64(),
               riffmillId.getLargeIntValue())
        << transient;

    // Where the editor puts its cells and buttons at the size it shows.
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, id).width == 720; }, 5000));
    const auto info = windowInfo (screen, id);
    juce::ScopedJuceInitialiser_GUI gui;
    DrumPatternEditorPanel shape;
    shape.setSize (info.width, info.height);
    const auto editorOrigin = juce::Point<int> (info.x, info.y);
    const auto cell = [&] (DrumStepGrid& grid, int row, int step)
    {
        const auto cw = (grid.getWidth() - DrumStepGrid::labelWidth) / grid.steps;
        const auto rh = (float)grid.getHeight() / grid.rows;
        return editorOrigin + grid.getPosition() +
               juce::Point<float> (DrumStepGrid::labelWidth + (step + 0.5f) * cw, (row + 0.5f) * rh).toInt();
    };
    const auto click = [&] (juce::Point<int> at) {
        screen.x ({"xdotool", "mousemove", juce::String (at.x), juce::String (at.y), "click", "1"});
    };
    const auto button = [&] (juce::Component& c) { return editorOrigin + c.getBounds().getCentre(); };

    screen.x ({"xdotool", "windowactivate", "--sync", id});
    click (cell (shape.getMainGrid(), 0, 0));
    click (cell (shape.getMainGrid(), 0, 8));

    // Play, 3.2 s of the loop, Stop.
    BandTake take (shots.getChildFile ("zellbox-drum-editor-loop.wav"), rig.outputs, 9);
    ASSERT_TRUE (take.started);
    const auto playButton = [&] { click (button (shape.getPlayButton())); };
    const auto [played, stopped] = patterneditortest::playAndStop (take, playButton, 3.2, playButton);

    juce::String output;
    ASSERT_EQ (engine::test::runPython (
                   drumOnsetsScript,
                   {take.file.getFullPathName(), juce::String (played - 0.5), juce::String (stopped + 2.0)}, output),
               0)
        << output;
    std::cout << "onsets and the level 2 s after Stop:\n" << output << std::endl;
    auto lines = juce::StringArray::fromLines (output.trim());
    ASSERT_GE (lines.size(), 4) << output;
    const auto level = lines[lines.size() - 1];
    lines.remove (lines.size() - 1);
    EXPECT_LT (level.fromFirstOccurrenceOf (" ", false, false).getDoubleValue(), -60.0) << output;
    const auto block = 2.0 * 256.0 / 48000.0;

    for (int i = 1; i < lines.size(); ++i)
        EXPECT_NEAR (lines[i].getDoubleValue() - lines[i - 1].getDoubleValue(), 1.0, block) << output;

    // A conga on step 4 and hats on 4 and 12, then a name and Save.
    click (cell (shape.getPercussionGrid(), 0, 4));
    click (cell (shape.getMainGrid(), 2, 4));
    click (cell (shape.getMainGrid(), 2, 12));
    click (button (shape.getNameField()));
    screen.x ({"xdotool", "key", "ctrl+a", "type", "--delay", "30", "Four kicks"});
    click (button (shape.getSaveButton()));

    const auto library = rig.dataFolder().getChildFile ("drum_patterns.json");
    const auto names = [&] { return run ({"/usr/bin/python3", "-c", patternNames, library.getFullPathName()}); };
    EXPECT_TRUE (waitFor ([&] { return names().trim() == "Four kicks:0 8"; }, 10000)) << names();
    juce::Thread::sleep (300);
    EXPECT_TRUE (shoot ("root", "zellbox-drum-editor-saved").isValid());

    // Closed as the user closes it; the panel's Play plays the song with the groove and saves the sketch.
    for (int attempt = 0; attempt < 3 && editorWindow().isNotEmpty(); ++attempt)
    {
        screen.x ({"xdotool", "windowactivate", "--sync", id, "key", "alt+F4"});
        waitFor ([&] { return editorWindow().isEmpty(); }, 5000);
    }

    ASSERT_TRUE (editorWindow().isEmpty()) << "the editor stayed";
    EXPECT_TRUE (shoot (riffmillId, "zellbox-drum-editor-drums-named").isValid());

    BandTake songTake (shots.getChildFile ("zellbox-drum-editor-song.wav"), rig.outputs, 8);
    ASSERT_TRUE (songTake.started);
    const auto [songPlayed, songStopped] = patterneditortest::playAndStop (
        songTake,
        [&]
        {
            screen.x ({"xdotool", "windowactivate", "--sync", riffmillId});
            rig.click (rig.layout.play);
        },
        2.5, [&] { rig.click (rig.layout.stop); });
    const auto fields = songTake.analyse (songPlayed, songStopped, {}, output);
    ASSERT_EQ (fields.size(), 3) << output;
    EXPECT_NEAR (fields[0].getDoubleValue(), songPlayed, 0.75) << "the drums sound: " << output;
    EXPECT_LT (fields[2].getDoubleValue(), -60.0) << output;
    ASSERT_EQ (engine::test::runPython (
                   drumOnsetsScript,
                   {songTake.file.getFullPathName(), juce::String (songPlayed - 0.5), juce::String (songStopped)},
                   output),
               0)
        << output;
    std::cout << "the song's onsets:\n" << output << std::endl;

    // The saved groove sounds on every beat (kicks on 0 and 8, hat and conga on 4 and 12), a style's own groove
    // otherwise; the band's feel moves a hit by a few milliseconds.
    auto songOnsets = juce::StringArray::fromLines (output.trim());
    songOnsets.remove (songOnsets.size() - 1);
    ASSERT_GE (songOnsets.size(), 4) << output;

    for (int i = 1; i < songOnsets.size(); ++i)
        EXPECT_NEAR (songOnsets[i].getDoubleValue() - songOnsets[i - 1].getDoubleValue(), 0.5, 0.02) << output;

    const auto sketch = rig.dataFolder().getChildFile ("Sketches").getChildFile ("Drums only.json");
    const auto drums = [&] { return run ({"/usr/bin/python3", "-c", songDrumsScript, sketch.getFullPathName()}); };
    EXPECT_TRUE (waitFor ([&] { return drums() == "Four kicks"; }, 5000)) << drums();

    ASSERT_TRUE (quitByClosingTheMainWindow (screen, rig.program->program)) << "the program did not quit";
}
