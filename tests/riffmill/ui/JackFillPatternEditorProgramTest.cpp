#include "../../project/ProgramStartSupport.h"
#include "PatternEditorTestSupport.h"

#include "riffmill/ui/FillPatternEditorPanel.h"
#include "riffmill/ui/SectionPatternsPanel.h"
#include "riffmill/ui/SectionRowLayout.h"

#include <gtest/gtest.h>

#include <iostream>

// The real program on the JACK server, a two-section sketch at 120 BPM whose band plays only drums: the first row's
// Patterns call-out's Fill out item "+ New / edit fills..." opens the "Drum Fill" window and Patterns > "Drum
// fills..." raises it; "Import MIDI..." takes a bar of snare sixteenths through the chooser,
// "Last 2 beats" keeps its second half, and Play loops those eight snares 125 ms apart once every 2-second bar; saved
// under a name, the fill is in fill_patterns.json. Chosen in the first row's Patterns call-out as the Verse's Fill out,
// the sketch names it and the panel's Play sounds its eight snares from beat 3 of the Verse's last bar.

using namespace programtest;

namespace
{
/** The onsets of jack_rec's WAV (argument 1) between two seconds (arguments 2 and 3), one a line in seconds: where
    the 2 ms envelope of the first channel's sample-to-sample difference (the attack of a hit) jumps to twice what
    it was just before and to a fifth of its peak, at most one every 60 ms. */
const char* const onsetsScript = R"(
import sys, wave
import numpy as np
w = wave.open(sys.argv[1], 'rb')
rate = w.getframerate()
x = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').reshape(-1, w.getnchannels())[:, 0] / 32768.0
start, end = int(float(sys.argv[2]) * rate), int(float(sys.argv[3]) * rate)
d = np.abs(np.diff(x[start:end]))
hop = int(0.002 * rate)
env = np.array([d[i:i + hop].max() for i in range(0, len(d) - hop, hop)])
peak = env.max() if len(env) else 1
last = -1000
for i in range(10, len(env)):
    before = env[i - 10:i - 2].mean()
    if env[i] >= peak / 5 and env[i] >= 2 * before and (i - last) * hop >= 0.06 * rate:
        print('%.5f' % ((start + i * hop) / rate))
        last = i
)";

/** Writes a bar of snare sixteenths at 480 ticks a quarter with python3-mido. */
const char* const writeSnares = R"(
import sys, mido
f = mido.MidiFile(ticks_per_beat=480)
t = mido.MidiTrack()
f.tracks.append(t)
for s in range(16):
    t.append(mido.Message('note_on', channel=9, note=38, velocity=100, time=0 if s == 0 else 90))
    t.append(mido.Message('note_off', channel=9, note=38, velocity=0, time=30))
f.save(sys.argv[1])
)";

const char* const fillNames = R"(
import sys, json
print(','.join(p['name'] + ':' + ' '.join(str(s) for s in p.get('snare', [])) for p in json.load(open(sys.argv[1]))))
)";

/** The Fill out choice of the sketch's first section, as python3's json reads it. */
const char* const firstFillOut = R"(
import sys, json
print(json.load(open(sys.argv[1]))['sections'][0].get('ovFill', '<none>'), end='')
)";

/** The onsets of a take as seconds, found by onsetsScript between two seconds. */
std::vector<double> onsetsOf (const juce::File& wav, double from, double to, juce::String& output)
{
    std::vector<double> times;

    if (engine::test::runPython (onsetsScript, {wav.getFullPathName(), juce::String (from), juce::String (to)},
                                 output) == 0)
        for (const auto& line : juce::StringArray::fromLines (output.trim()))
            if (line.isNotEmpty())
                times.push_back (line.getDoubleValue());

    return times;
}

/** Where the first run of at least eight onsets spaced 125 ms (within the tolerance) starts; -1 without one. */
double firstSnareRun (const std::vector<double>& onsets, double tolerance)
{
    for (size_t i = 0; i + 7 < onsets.size(); ++i)
    {
        size_t k = i + 1;

        while (k < onsets.size() && std::abs (onsets[k] - onsets[k - 1] - 0.125) <= tolerance)
            ++k;

        if (k - i >= 8)
            return onsets[i];
    }

    return -1.0;
}

riffmill::Song drumsOnly()
{
    riffmill::Song song;
    song.bpm = 120;

    for (const auto* id : {"Verse", "Chorus"})
    {
        riffmill::Section section;
        section.id = id;

        for (const auto* root : {"C", "G"})
        {
            riffmill::Chord chord;
            chord.note = root;
            // The Verse's last chord asks for a fill: the section's Fill out is the one it plays.
            chord.fill = juce::String (id) == "Verse" && juce::String (root) == "G";
            section.chords.add (chord);
        }

        song.sections.add (section);
    }

    auto& lanes = song.songLanePatterns;

    for (auto* lane : {&lanes.pad, &lanes.bass, &lanes.piano, &lanes.guitar, &lanes.melody})
        *lane = "off";

    return song;
}
} // namespace

TEST (JackFillPatternEditorProgram, AnImportedFillCutToTwoBeatsLoopsAndIsSaved)
{
    if (!engine::test::jackServerAnswers())
        GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

    const engine::test::ScopedJackTestLock jackLock;
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto snares = screen.home.getChildFile ("snares.mid");
    juce::String output;
    ASSERT_EQ (engine::test::runPython (writeSnares, {snares.getFullPathName()}, output), 0) << output;

    RiffmillOnJack rig{screen};
    rig.start (drumsOnly(), "Fill song");
    ASSERT_TRUE (rig.ready);
    const auto riffmillId = rig.program->window;
    const auto shots = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto shoot = [&] (const juce::String& window, const juce::String& name)
    { return shootWindow (screen, window, shots.getChildFile (name + ".png")); };
    MenuBarOnScreen menus (screen, riffmillId, shoot);

    const auto click = [&] (juce::Point<int> at)
    {
        screen.x ({"xdotool", "mousemove", juce::String (at.x), juce::String (at.y)});
        juce::Thread::sleep (150);
        screen.x ({"xdotool", "click", "1"});
    };

    // The Verse row's Patterns button opens its call-out; its Fill out box's list holds the built-in fills, the
    // user's, then "+ New / edit fills...".
    const auto song = drumsOnly();
    const auto rowBounds =
        riffmill::layoutSectionRow (rig.layout.viewport.getWidth() - 18, song.sections[0].chords.size());
    const auto panelOrigin = juce::Point<int> (rig.window.x, rig.window.y + RiffmillWindow::menuBarHeight);

    struct FillOutList
    {
        juce::String callOut, list;
        std::vector<int> rows;
    };

    const auto openFillOutList = [&] (size_t rowsWanted, const juce::String& shotName)
    {
        FillOutList opened;

        for (int attempt = 0; attempt < 3 && opened.callOut.isEmpty(); ++attempt)
        {
            screen.x ({"xdotool", "windowactivate", "--sync", riffmillId});
            opened.callOut = menus.openBy (
                [&] { click (panelOrigin + (rowBounds.patterns + rig.layout.viewport.getPosition()).getCentre()); });
        }

        if (opened.callOut.isEmpty())
            return opened;

        const auto callOutBox = windowInfo (screen, opened.callOut);
        const auto border = (callOutBox.width - RiffmillNativePanel::SectionPatternsPanel::panelWidth) / 2;
        const auto fillOut =
            juce::Point<int> (callOutBox.x + border + 72 + 100, callOutBox.y + border + 52 + 7 * 30 + 13);
        opened.list = openPopupMenuAt (screen, menus, fillOut);

        if (opened.list.isNotEmpty())
            opened.rows = menus.rowsOf (opened.list, rowsWanted, shotName);

        return opened;
    };

    const auto closeCallOut = [&] (const juce::String& callOut)
    {
        for (int attempt = 0; attempt < 3 && menus.programWindows().contains (callOut); ++attempt)
        {
            screen.x ({"xdotool", "key", "Escape"});
            waitFor ([&] { return !menus.programWindows().contains (callOut); }, 2000);
        }

        return !menus.programWindows().contains (callOut);
    };

    // The Fill out list's last item, "+ New / edit fills...", opens the "Drum Fill" window.
    const auto editorWindow = [&] { return screen.mainWindow ("^Drum Fill$"); };

    for (int attempt = 0; attempt < 3 && editorWindow().isEmpty(); ++attempt)
    {
        const auto opened = openFillOutList (4, "zellbox-fill-editor-new-fills-list");

        if (!opened.rows.empty())
            menus.clickRow (opened.list, opened.rows.back());

        waitFor ([&] { return editorWindow().isNotEmpty(); }, 10000);

        if (opened.callOut.isNotEmpty())
            closeCallOut (opened.callOut);
    }

    ASSERT_TRUE (editorWindow().isNotEmpty()) << windowNames (screen);
    const auto id = editorWindow();
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, id).width == 700; }, 5000));
    EXPECT_TRUE (shoot ("root", "zellbox-fill-editor-from-fill-out").isValid());

    // Patterns > "Drum fills..." raises the same window.
    EXPECT_TRUE (patterneditortest::raisedFromPatternsMenu (screen, menus, riffmillId, "Drum fills...", id,
                                                            "zellbox-fill-editor-patterns-menu"))
        << "the editor was not raised";
    EXPECT_EQ (editorWindow(), id) << "one window";

    const auto info = windowInfo (screen, id);
    juce::ScopedJuceInitialiser_GUI gui;
    FillPatternEditorPanel shape;
    shape.setSize (info.width, info.height);
    const auto editorOrigin = juce::Point<int> (info.x, info.y);
    const auto centre = [&] (juce::Component& c) { return editorOrigin + c.getBounds().getCentre(); };

    // "Import MIDI..." and the path typed into the chooser; the import's drop-log line says it landed.
    const auto log = rig.dataFolder().getChildFile ("DragDropLog.txt");
    const auto imported = [&] { return log.loadFileAsString().contains ("fill editor: imported 16 hits from bar 1 of snares.mid"); };
    const auto title = juce::String ("Import a drum fill from MIDI");

    for (int attempt = 0; attempt < 3 && !imported(); ++attempt)
    {
        screen.x ({"xdotool", "windowactivate", "--sync", id});
        click (centre (shape.getImportButton()));
        const auto chooser = waitForWindow (screen, title, 20000);
        ASSERT_TRUE (chooser.isNotEmpty()) << windowNames (screen);
        ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, chooser).height > 100; }, 5000));
        const auto box = windowInfo (screen, chooser);
        screen.x ({"xdotool", "windowactivate", "--sync", chooser});
        click ({box.x + box.width / 2, box.y + box.height - 64});
        screen.x ({"xdotool", "key", "ctrl+a"});
        screen.x ({"xdotool", "type", "--delay", "20", snares.getFullPathName()});

        for (int press = 0; press < 4 && screen.mainWindow (title).isNotEmpty(); ++press)
        {
            screen.x ({"xdotool", "key", "Return"});
            waitFor ([&] { return screen.mainWindow (title).isEmpty(); }, 2000);
        }

        waitFor (imported, 5000);
    }

    ASSERT_TRUE (imported()) << log.loadFileAsString();

    // "Last 2 beats": the Length box's third item, chosen from its list by the keys.
    screen.x ({"xdotool", "windowactivate", "--sync", id});
    const auto list = openPopupMenuAt (screen, menus, centre (shape.getLengthBox()));
    ASSERT_TRUE (list.isNotEmpty()) << "the Length box showed no list";
    const auto rows = menus.rowsOf (list, 4, "zellbox-fill-editor-length-list");
    ASSERT_GE (rows.size(), 4u);
    ASSERT_TRUE (menus.clickRow (list, rows[2]));
    juce::Thread::sleep (300);
    EXPECT_TRUE (shoot (id, "zellbox-fill-editor-last-2-beats").isValid());

    // Play, 5 s of the loop, Stop: eight snares 125 ms apart in each 2-second bar.
    BandTake take (shots.getChildFile ("zellbox-fill-editor-loop.wav"), rig.outputs, 10);
    ASSERT_TRUE (take.started);
    const auto [played, stopped] = patterneditortest::playAndStop (
        take,
        [&]
        {
            screen.x ({"xdotool", "windowactivate", "--sync", id});
            click (centre (shape.getPlayButton()));
        },
        5.5, [&] { click (centre (shape.getPlayButton())); });

    ASSERT_EQ (engine::test::runPython (onsetsScript,
                                        {take.file.getFullPathName(), juce::String (played), juce::String (stopped)},
                                        output),
               0)
        << output;
    std::cout << "onsets:\n" << output << std::endl;
    const auto onsets = juce::StringArray::fromLines (output.trim());
    ASSERT_GE (onsets.size(), 16) << output;
    const auto block = 2.0 * 256.0 / 48000.0;
    int bars = 0;

    for (int i = 1; i < onsets.size(); ++i)
    {
        const auto gap = onsets[i].getDoubleValue() - onsets[i - 1].getDoubleValue();

        if (gap > 0.5)
        {
            // From the last snare of one bar to the first of the next: the first beat and a half are silent.
            EXPECT_NEAR (gap, 2.0 - 7 * 0.125, block) << output;
            ++bars;
        }
        else
            EXPECT_NEAR (gap, 0.125, block) << output;
    }

    EXPECT_GE (bars, 1) << output;

    // A name and Save: the library file holds the cut fill.
    click (centre (shape.getNameField()));
    screen.x ({"xdotool", "key", "ctrl+a", "type", "--delay", "30", "Half roll"});
    click (centre (shape.getSaveButton()));
    const auto library = rig.dataFolder().getChildFile ("fill_patterns.json");
    const auto names = [&] { return run ({"/usr/bin/python3", "-c", fillNames, library.getFullPathName()}); };
    EXPECT_TRUE (waitFor ([&] { return names().trim() == "Half roll:8 9 10 11 12 13 14 15"; }, 10000)) << names();
    EXPECT_TRUE (shoot (id, "zellbox-fill-editor-saved").isValid());

    for (int attempt = 0; attempt < 3 && editorWindow().isNotEmpty(); ++attempt)
    {
        screen.x ({"xdotool", "windowactivate", "--sync", id, "key", "alt+F4"});
        waitFor ([&] { return editorWindow().isEmpty(); }, 5000);
    }

    ASSERT_TRUE (editorWindow().isEmpty()) << "the editor stayed";

    // The Verse's Fill out: the saved fill, just before "+ New / edit fills...".
    const auto chooser = openFillOutList (5, "zellbox-fill-editor-fill-out-list");
    ASSERT_TRUE (chooser.callOut.isNotEmpty()) << "no call-out";
    ASSERT_TRUE (chooser.list.isNotEmpty()) << "the Fill out box showed no list";
    ASSERT_GE (chooser.rows.size(), 5u);
    ASSERT_TRUE (menus.clickRow (chooser.list, chooser.rows[chooser.rows.size() - 2]));
    juce::Thread::sleep (300);
    EXPECT_TRUE (shoot ("root", "zellbox-fill-editor-fill-out-chosen").isValid());
    ASSERT_TRUE (closeCallOut (chooser.callOut)) << "the call-out stayed";

    // The panel's Play for the Verse and the Chorus's first bar: the saved sketch names the fill, and its eight
    // snares sound in the Verse's last bar, whose chord asks for a fill.
    // A click right after the call-out closed can be lost under Xvfb: a take that stayed silent after Play is made
    // again.
    double songPlayedAt = 0;
    std::vector<double> heard;

    for (int attempt = 0; attempt < 2 && (heard.empty() || heard.front() > songPlayedAt + 1.5); ++attempt)
    {
        BandTake songTake (shots.getChildFile ("zellbox-fill-editor-song.wav"), rig.outputs, 12);
        ASSERT_TRUE (songTake.started);
        songTake.until (1.0);
        screen.x ({"xdotool", "windowactivate", "--sync", riffmillId});
        rig.click (rig.layout.play);
        songPlayedAt = songTake.since();
        songTake.until (songPlayedAt + 7.0);
        rig.click (rig.layout.stop);
        const auto songStopped = songTake.since();
        songTake.recorder.waitForProcessToFinish (30000);
        heard = onsetsOf (songTake.file, songPlayedAt - 0.2, songStopped, output);
    }

    const auto sketch = rig.dataFolder().getChildFile ("Sketches").getChildFile ("Fill song.json");
    const auto chosen = [&]
    { return programtest::run ({"/usr/bin/python3", "-c", firstFillOut, sketch.getFullPathName()}); };
    EXPECT_TRUE (waitFor ([&] { return chosen() == "Half roll"; }, 5000)) << chosen();

    std::cout << "song onsets:\n" << output << std::endl;
    ASSERT_FALSE (heard.empty()) << output;
    const auto snareRun = firstSnareRun (heard, 0.03);
    ASSERT_GT (snareRun, 0.0) << "no eight snares 125 ms apart: " << output;
    EXPECT_GE (snareRun - heard.front(), 2.0) << "in the Verse's second bar, not its first: " << output;

    ASSERT_TRUE (quitByClosingTheMainWindow (screen, rig.program->program)) << "the program did not quit";
}
