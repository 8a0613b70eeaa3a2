#include "../../project/ProgramStartSupport.h"
#include "PatternEditorTestSupport.h"

#include "../../app/UiTestSupport.h"
#include "app/Palette.h"
#include "riffmill/patterns/MelodyPhraseTools.h"
#include "riffmill/ui/MelodyPatternEditorPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

// The real program on the JACK server, a sketch at 120 BPM (C, F, G, C) whose band plays only the melody, on a
// xylophone: the Melody
// box's "+ New / edit melodies..." opens the "Melody Phrase" window; Suggest seeds it from the chords; its Play
// sounds the phrase where the engine's render puts its notes; saved under a name, the phrase is in
// riffmill_melodies.json and becomes the song's melody, which the panel's own Play sounds.

using namespace programtest;

namespace
{
/** The melody track's note-on times in seconds at 120 BPM (argument 1 a MIDI file), one a line. */
const char* const melodyOnsets = R"(
import sys, mido
f = mido.MidiFile(sys.argv[1])
for track in f.tracks:
    if not next((m.name for m in track if m.type == 'track_name'), '').startswith('Melody'):
        continue
    t = 0
    for m in track:
        t += m.time
        if m.type == 'note_on' and m.velocity > 0:
            print('%.5f' % mido.tick2second(t, f.ticks_per_beat, 500000))
)";

const char* const melodyLibrary = R"(
import sys, json
print(';'.join('%s:%s:%s' % (p['name'], p.get('steps'), p.get('degs')) for p in json.load(open(sys.argv[1]))))
)";

std::vector<double> linesAsTimes (const juce::String& output)
{
    std::vector<double> times;

    for (const auto& line : juce::StringArray::fromLines (output.trim()))
        if (line.isNotEmpty())
            times.push_back (line.getDoubleValue());

    return times;
}
} // namespace

TEST (JackMelodyPatternEditorProgram, ASuggestedPhrasePlaysOnTheRenderedNotesAndSavesAsTheSongsMelody)
{
    if (!engine::test::jackServerAnswers())
        GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

    const engine::test::ScopedJackTestLock jackLock;
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    // On a xylophone (program 13) every note strikes, where a flute's soft attack would blur when each begins.
    auto song = patterneditortest::sketchPlayingOnly (&riffmill::LanePatterns::melody, {"Verse"}, {"C", "F", "G", "C"});
    song.patchMelody = 13;
    RiffmillOnJack rig{screen};
    rig.start (song, "Melody only");
    ASSERT_TRUE (rig.ready);
    const auto riffmillId = rig.program->window;
    const auto shots = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto shoot = [&] (const juce::String& window, const juce::String& name)
    { return shootWindow (screen, window, shots.getChildFile (name + ".png")); };
    MenuBarOnScreen menus (screen, riffmillId, shoot);

    const auto id = patterneditortest::openFromLaneBox (screen, menus, rig, 4, "^Melody Phrase$",
                                                        "zellbox-melody-editor-lane-box");
    ASSERT_TRUE (id.isNotEmpty()) << windowNames (screen);
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, id).width == 740; }, 5000));

    const auto info = windowInfo (screen, id);
    juce::ScopedJuceInitialiser_GUI gui;
    MelodyPatternEditorPanel shape;
    shape.setSize (info.width, info.height);
    const auto editorOrigin = juce::Point<int> (info.x, info.y);
    const auto click = [&] (juce::Point<int> at)
    { screen.x ({"xdotool", "mousemove", juce::String (at.x), juce::String (at.y), "click", "1"}); };
    const auto button = [&] (juce::Component& c) { return editorOrigin + c.getBounds().getCentre(); };

    // What Suggest gives for this song, and where the engine's render of it puts the melody's notes.
    riffmill::UserMelodyPattern phrase;
    ASSERT_TRUE (riffmill::suggestMelodyPhrase (song, 4, 2, phrase));
    const auto bed = riffmill::renderMelodyPreview (song, {}, phrase);
    const auto bedFile = shots.getChildFile ("zellbox-melody-editor-bed.mid");
    ASSERT_TRUE (bedFile.replaceWithData (bed.getData(), bed.getSize()));
    juce::String output;
    ASSERT_EQ (engine::test::runPython (melodyOnsets, {bedFile.getFullPathName()}, output), 0) << output;
    const auto rendered = linesAsTimes (output);
    ASSERT_GE (rendered.size(), 8u) << output;

    // Suggest, pressed again while no note shows in the grid (a click can arrive before the window takes it).
    const auto notesShown = [&]
    {
        const auto picture = shoot (id, "zellbox-melody-editor-suggested");
        return picture.isValid() && uitest::countPixelsNear (picture, shape.getGrid().getBounds(), zell::palette::accent, 24) > 200;
    };

    for (int attempt = 0; attempt < 4 && !notesShown(); ++attempt)
    {
        screen.x ({"xdotool", "windowactivate", "--sync", id});
        click (button (shape.getSuggestButton()));
        waitFor (notesShown, 3000);
    }

    ASSERT_TRUE (notesShown()) << "Suggest placed no note";

    // Play in the editor for one pass of the four bars.
    BandTake take (shots.getChildFile ("zellbox-melody-editor-loop.wav"), rig.outputs, 14);
    ASSERT_TRUE (take.started);
    const auto playButton = [&]
    {
        screen.x ({"xdotool", "windowactivate", "--sync", id});
        click (button (shape.getPlayButton()));
    };
    const auto span = patterneditortest::playAndStop (take, playButton, 9.0, playButton);
    EXPECT_TRUE (shoot (id, "zellbox-melody-editor-played").isValid());
    const auto heard = patterneditortest::attackTimes (take.file, span.played - 0.2, span.played + 8.0, 0.2, output);
    std::cout << "loop attacks:\n" << output << std::endl;
    ASSERT_FALSE (heard.empty()) << output;
    EXPECT_NEAR (heard.front(), span.played, 0.75) << "the phrase starts at Play";

    // Every note-on of the render is heard where the render puts it, within two audio blocks, counted from the
    // attack that lines the most of them up.
    const auto block = 2.0 * 256.0 / 48000.0;
    size_t best = 0;

    for (const auto anchor : heard)
    {
        size_t matched = 0;

        for (const auto note : rendered)
            matched += std::any_of (heard.begin(), heard.end(),
                                    [&] (double t) { return std::abs (t - anchor - (note - rendered.front())) <= block; })
                           ? 1
                           : 0;

        best = std::max (best, matched);
    }

    EXPECT_EQ (best, rendered.size()) << "rendered at " << juce::String (rendered.front()) << "..: " << output;

    // Named and saved: the library, the Melody box and the sketch name it.
    click (button (shape.getNameField()));
    screen.x ({"xdotool", "key", "ctrl+a", "type", "--delay", "30", "Seeded"});
    click (button (shape.getSaveButton()));
    const auto library = rig.dataFolder().getChildFile ("riffmill_melodies.json");
    const auto saved = [&] { return run ({"/usr/bin/python3", "-c", melodyLibrary, library.getFullPathName()}); };
    juce::StringArray steps, degs;

    for (int i = 0; i < phrase.steps.size(); ++i)
    {
        steps.add (juce::String (phrase.steps[i]));
        degs.add (juce::String (phrase.degs[i]));
    }

    const auto wanted = "Seeded:[" + steps.joinIntoString (", ") + "]:[" + degs.joinIntoString (", ") + "]";
    EXPECT_TRUE (waitFor ([&] { return saved().trim() == wanted; }, 10000)) << saved() << " not " << wanted;
    EXPECT_TRUE (shoot ("root", "zellbox-melody-editor-saved").isValid());

    ASSERT_TRUE (patterneditortest::closeEditorWindow (screen, "^Melody Phrase$")) << "the editor stayed";

    // The panel's Play sounds the saved phrase and saves the sketch with it.
    BandTake songTake (shots.getChildFile ("zellbox-melody-editor-song.wav"), rig.outputs, 10);
    ASSERT_TRUE (songTake.started);
    const auto songSpan = patterneditortest::playAndStop (
        songTake,
        [&]
        {
            screen.x ({"xdotool", "windowactivate", "--sync", riffmillId});
            rig.click (rig.layout.play);
        },
        5.0, [&] { rig.click (rig.layout.stop); });
    const auto songAttacks = patterneditortest::attackTimes (songTake.file, songSpan.played - 0.2,
                                                             songSpan.played + 4.8, 0.2, output);
    std::cout << "song attacks:\n" << output << std::endl;
    EXPECT_GE (songAttacks.size(), 4u) << "the phrase sounds: " << output;

    const auto sketch = rig.dataFolder().getChildFile ("Sketches").getChildFile ("Melody only.json");
    const auto lane = [&] { return patterneditortest::sketchLaneChoice (sketch, "ovSongMelody"); };
    EXPECT_TRUE (waitFor ([&] { return lane() == "Seeded"; }, 5000)) << lane();

    ASSERT_TRUE (quitByClosingTheMainWindow (screen, rig.program->program)) << "the program did not quit";
}
