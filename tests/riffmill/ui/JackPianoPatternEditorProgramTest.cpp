#include "../../project/ProgramStartSupport.h"
#include "PatternEditorTestSupport.h"

#include "riffmill/ui/PianoPatternEditorPanel.h"

#include <gtest/gtest.h>

#include <iostream>

// The real program on the JACK server, a sketch at 120 BPM (C, F, G, C) whose band plays only piano: the Piano box's
// "+ New / edit patterns..." opens the "Piano Pattern" window and Patterns > "Piano patterns..." raises it; chords
// right-clicked onto the left hand's steps 0 and 8 with Roll chords on, saved under a name, are in
// piano_patterns.json and become the song's piano, which the panel's own Play sounds a second apart.

using namespace programtest;

namespace
{
const char* const pianoLibrary = R"(
import sys, json
print(';'.join('%s:%s:%s:%s:%s' % (p['name'], p.get('lhSteps'), p.get('lhVoices'), p.get('rollLh'), 'steps' in p)
               for p in json.load(open(sys.argv[1]))))
)";
} // namespace

TEST (JackPianoPatternEditorProgram, RolledChordsOnTheLeftHandSaveAsTheSongsPiano)
{
    if (!engine::test::jackServerAnswers())
        GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

    const engine::test::ScopedJackTestLock jackLock;
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    RiffmillOnJack rig{screen};
    rig.start (patterneditortest::sketchPlayingOnly (&riffmill::LanePatterns::piano, {"Verse"}, {"C", "F", "G", "C"}),
               "Piano only");
    ASSERT_TRUE (rig.ready);
    const auto riffmillId = rig.program->window;
    const auto shots = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto shoot = [&] (const juce::String& window, const juce::String& name)
    { return shootWindow (screen, window, shots.getChildFile (name + ".png")); };
    MenuBarOnScreen menus (screen, riffmillId, shoot);

    const auto id = patterneditortest::openFromLaneBox (screen, menus, rig, 2, "^Piano Pattern$",
                                                        "zellbox-piano-editor-lane-box");
    ASSERT_TRUE (id.isNotEmpty()) << windowNames (screen);
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, id).width == 620; }, 5000));

    // Patterns > "Piano patterns..." raises the same window.
    EXPECT_TRUE (patterneditortest::raisedFromPatternsMenu (screen, menus, riffmillId, "Piano patterns...", id,
                                                            "zellbox-piano-editor-patterns-menu"))
        << "the editor was not raised";
    EXPECT_EQ (screen.mainWindow ("^Piano Pattern$"), id) << "one window";

    const auto info = windowInfo (screen, id);
    juce::ScopedJuceInitialiser_GUI gui;
    PianoPatternEditorPanel shape;
    shape.setSize (info.width, info.height);
    const auto editorOrigin = juce::Point<int> (info.x, info.y);
    auto& grid = shape.getGrid();
    const auto leftHandStep = [&] (int s)
    {
        const auto row = grid.rowSpan (false);
        return editorOrigin + grid.getPosition()
               + juce::Point<float> ((float)PianoHandsGrid::cellsLeft + ((float)s + 0.5f) * grid.cellWidth(),
                                     row.getStart() + row.getLength() / 2.0f)
                     .toInt();
    };
    const auto click = [&] (juce::Point<int> at, int button = 1)
    { screen.x ({"xdotool", "mousemove", juce::String (at.x), juce::String (at.y), "click", juce::String (button)}); };
    const auto button = [&] (juce::Component& c) { return editorOrigin + c.getBounds().getCentre(); };

    // A right click on an empty left-hand cell gives the whole chord.
    screen.x ({"xdotool", "windowactivate", "--sync", id});

    for (const auto s : {0, 8})
        click (leftHandStep (s), 3);

    click (button (shape.getRollButton()));
    click (button (shape.getNameField()));
    screen.x ({"xdotool", "key", "ctrl+a", "type", "--delay", "30", "Two rolls"});
    EXPECT_TRUE (shoot (id, "zellbox-piano-editor-rolled-chords").isValid());
    click (button (shape.getSaveButton()));

    const auto library = rig.dataFolder().getChildFile ("piano_patterns.json");
    const auto saved = [&] { return run ({"/usr/bin/python3", "-c", pianoLibrary, library.getFullPathName()}); };
    EXPECT_TRUE (waitFor ([&] { return saved().trim() == "Two rolls:[0, 8]:[3, 3]:True:False"; }, 10000)) << saved();
    EXPECT_TRUE (shoot ("root", "zellbox-piano-editor-saved").isValid());

    ASSERT_TRUE (patterneditortest::closeEditorWindow (screen, "^Piano Pattern$")) << "the editor stayed";
    EXPECT_TRUE (shoot (riffmillId, "zellbox-piano-editor-piano-named").isValid());

    // The panel's Play sounds the saved chords a second apart and saves the sketch with the pattern.
    BandTake songTake (shots.getChildFile ("zellbox-piano-editor-song.wav"), rig.outputs, 12);
    ASSERT_TRUE (songTake.started);
    const auto span = patterneditortest::playAndStop (
        songTake,
        [&]
        {
            screen.x ({"xdotool", "windowactivate", "--sync", riffmillId});
            rig.click (rig.layout.play);
        },
        6.5, [&] { rig.click (rig.layout.stop); });

    juce::String output;
    const auto attacks = patterneditortest::attackTimes (songTake.file, span.played - 0.2, span.played + 6.2, 0.3, output);
    std::cout << "song attacks:\n" << output << std::endl;
    ASSERT_GE (attacks.size(), 4u) << output;
    EXPECT_NEAR (attacks.front(), span.played, 0.75) << "the piano starts at Play";

    // Of the six or seven chords of the run, most stand out of the ringing, each a whole number of seconds from the
    // others within two audio blocks. A rolled chord's notes start 80 ticks (41.7 ms at 120 BPM) apart, and its
    // attack may be read on any of them.
    double anchor = 0.0;
    const auto roll = 80.0 / 960.0 * 0.5;
    EXPECT_GE (patterneditortest::attacksOnGrid (attacks, 1.0, 2.0 * 256.0 / 48000.0, anchor,
                                                 {-2 * roll, -roll, 0.0, roll, 2 * roll}),
               5)
        << output;

    const auto sketch = rig.dataFolder().getChildFile ("Sketches").getChildFile ("Piano only.json");
    const auto lane = [&] { return patterneditortest::sketchLaneChoice (sketch, "ovSongPiano"); };
    EXPECT_TRUE (waitFor ([&] { return lane() == "Two rolls"; }, 5000)) << lane();

    ASSERT_TRUE (quitByClosingTheMainWindow (screen, rig.program->program)) << "the program did not quit";
}
