#include "../app/MenuClicks.h"
#include "../engine/EngineTestSupport.h"
#include "../project/ProgramStartSupport.h"
#include "BounceTestSupport.h"
#include "TimelineProgramSupport.h"

#include "app/EngineStartup.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/MidiClip.h"
#include "engine/plugins/CompressorPlugin.h"
#include "engine/plugins/PluginCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

// The real program on a display of its own with a window manager, opened from the command line on a song: the
// header menu's bounce shows "Bouncing to audio" and the new row, a clip's menu glues the split halves of a
// recording back and transposes a MIDI clip an octave; Ctrl+S, and python's XML parser reads the song, soxi the
// bounce.
namespace
{
using namespace programtest;
using timelinetest::placesOf;

/** Drums: a sox-made 440 Hz sine at -12 dBFS through a compressor, long enough that the bounce's window stays a
    while; Vox: the two halves of a split recording; Keys: a MIDI clip of two notes. */
juce::File makeSong (const juce::File& song)
{
    const auto recordings = song.getSiblingFile ("Recordings");
    recordings.createDirectory();
    const auto sine = bouncetest::makeSine (recordings.getChildFile ("sine.wav"), 44100, 90.0, 440);

    auto engine = zell::makeOfflineEngine();
    engine::Edit::Options options{*engine, engine::Edit::createEmptyEditState ("0.1.0"), {}};
    options.editFileRetriever = [recordings] { return recordings.getChildFile ("project.tracktionedit"); };
    auto edit = engine::Edit::createEdit (options);
    edit->state.setProperty ("zellZoomX", 8.0, nullptr);

    auto drums = edit->insertNewAudioTrack ({});
    drums->setName ("Drums");
    drums->insertWaveClip ("Drums", sine.getFullPathName(), {{0.0, 90.0}, 0.0});
    drums->pluginList.insertPlugin (edit->getPluginCache().createNewPlugin (engine::CompressorPlugin::xmlTypeName, {}),
                                    0);

    auto vox = edit->insertNewAudioTrack ({nullptr, drums.get()});
    vox->setName ("Vox");
    vox->insertWaveClip ("VoxA", sine.getFullPathName(), {{10.0, 30.0}, 0.0});
    vox->insertWaveClip ("VoxB", sine.getFullPathName(), {{30.0, 50.0}, 20.0});

    auto keys = edit->insertNewAudioTrack ({nullptr, vox.get()});
    keys->setName ("Keys");
    auto clip = keys->insertMIDIClip ({10.0, 50.0});
    clip->setName ("Keys");
    clip->getSequence().addNote (60, 0.0, 4.0, 100, 0, nullptr);
    clip->getSequence().addNote (64, 4.0, 4.0, 100, 0, nullptr);

    EXPECT_TRUE (engine::EditFileOperations::saveEdit (*edit, song).wasOk());
    edit.reset();
    engine->getPluginDeleter().deleteAllNow();
    return song;
}
} // namespace

TEST (BounceProgram, HeaderBounceClipGlueAndTransposeReachTheSavedSong)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";
    const auto song = makeSong (screen.home.getChildFile ("songs/bounce/bounce.zellbox"));
    const auto recordings = song.getSiblingFile ("Recordings");
    const auto shots = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-bounce");
    shots.createDirectory();

    const juce::File go[] = {screen.home.getChildFile ("go0"), screen.home.getChildFile ("go1")};
    const auto steps = "wait-for " + go[0].getFullPathName() + "\ntimeline\nwait-for " + go[1].getFullPathName() +
                       "\ntimeline\nplaces";
    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, {song.getFullPathName()}, log, {"ZELLBOX_TEST_STEPS=" + steps});

    const auto main = waitForWindow (screen, "^bounce  -  Zellbox [0-9.]+$", 30000);
    ASSERT_TRUE (main.isNotEmpty()) << log.loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, main).maximised; }, 10000));
    juce::Thread::sleep (500);

    const auto shoot = [&] (const juce::String& window, const juce::String& name)
    { return shootWindow (screen, window, shots.getChildFile (name + ".png")); };
    MenuBarOnScreen menus (screen, main, shoot);

    const auto rightClick = [&] (juce::Point<int> at)
    {
        const auto before = menus.programWindows();
        screen.x ({"xdotool", "mousemove", juce::String (at.x), juce::String (at.y), "click", "3"});
        return menus.newMenu (before);
    };

    // Clicks a row of a menu found in its picture.
    const auto chooseRow = [&] (const juce::String& menu, size_t row, const juce::String& shotName)
    {
        const auto rows = menus.rowsOf (menu, row + 1, shotName);
        return rows.size() > row && menus.clickRow (menu, rows[row]);
    };

    // The header rows on screen, from the timeline's report.
    ASSERT_TRUE (go[0].create());
    ASSERT_TRUE (waitFor ([&] { return nthLogValue (log, "Timeline rows: ", 0).isNotEmpty(); }, 20000))
        << log.loadFileAsString();
    const auto window = windowInfo (screen, main);
    const auto timeline = juce::Rectangle<int>::fromString (nthLogValue (log, "Timeline bounds: ", 0));
    auto rows = placesOf (nthLogValue (log, "Timeline rows: ", 0));
    ASSERT_EQ (rows.count ("Drums"), 1u) << nthLogValue (log, "Timeline rows: ", 0);
    const auto drumsHeader =
        rows["Drums"].getTopLeft() + timeline.getTopLeft() + juce::Point<int> (window.x + 70, window.y + 12);

    // The header's "Bounce track to new audio track", the third row: the render's window, then the new row.
    const auto headerMenu = rightClick (drumsHeader);
    ASSERT_TRUE (headerMenu.isNotEmpty()) << windowNames (screen);
    ASSERT_TRUE (chooseRow (headerMenu, 2, "header-menu"));
    juce::String bouncing;
    ASSERT_TRUE (waitFor ([&] { return (bouncing = screen.mainWindow ("^Bouncing to audio$")).isNotEmpty(); }, 20000))
        << windowNames (screen) << log.loadFileAsString();
    EXPECT_TRUE (shoot (bouncing, "bouncing-to-audio").isValid());
    shoot ("root", "bouncing-screen");

    const auto bounced = recordings.getChildFile ("Bounce Drums.wav");
    ASSERT_TRUE (
        waitFor ([&] { return log.loadFileAsString().contains ("Bounced to " + bounced.getFullPathName()); }, 60000))
        << log.loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^Bouncing to audio$").isEmpty(); }, 20000));
    juce::Thread::sleep (500);

    // The new row, and where everything stands now.
    ASSERT_TRUE (go[1].create());
    ASSERT_TRUE (waitFor ([&] { return nthLogValue (log, "Places clips: ", 0).isNotEmpty(); }, 20000))
        << log.loadFileAsString();
    rows = placesOf (nthLogValue (log, "Timeline rows: ", 1));
    EXPECT_EQ (rows.count ("Drums (bounce)"), 1u) << nthLogValue (log, "Timeline rows: ", 1);
    EXPECT_LT (rows["Drums"].getY(), rows["Drums (bounce)"].getY());
    EXPECT_LT (rows["Drums (bounce)"].getY(), rows["Vox"].getY());
    shoot (main, "new-row");
    const auto clips = placesOf (nthLogValue (log, "Places clips: ", 0));
    ASSERT_EQ (clips.count ("VoxA"), 1u) << nthLogValue (log, "Places clips: ", 0);
    ASSERT_EQ (clips.count ("Keys"), 1u) << nthLogValue (log, "Places clips: ", 0);

    // The left half's "Glue with right neighbour", the sixth row of the clip menu.
    const auto voxMenu = rightClick (clips.at ("VoxA").getCentre().translated (0, 20));
    ASSERT_TRUE (voxMenu.isNotEmpty()) << windowNames (screen);
    ASSERT_TRUE (chooseRow (voxMenu, 5, "clip-menu"));
    ASSERT_TRUE (waitFor ([&] { return log.loadFileAsString().contains ("Glued by extending the first clip"); }, 20000))
        << log.loadFileAsString();

    // The MIDI clip's Transpose (the twelfth row) > "Up semitones" (the fifth) > "12 (octave)" (the twelfth).
    const auto keysMenu = rightClick (clips.at ("Keys").getCentre().translated (0, 20));
    ASSERT_TRUE (keysMenu.isNotEmpty()) << windowNames (screen);
    const auto transposeMenu = menus.openSubmenu (keysMenu, 11, "keys-menu");
    ASSERT_TRUE (transposeMenu.isNotEmpty()) << windowNames (screen);
    const auto upMenu = menus.openSubmenu (transposeMenu, 4, "transpose-menu");
    ASSERT_TRUE (upMenu.isNotEmpty()) << windowNames (screen);
    ASSERT_TRUE (chooseRow (upMenu, 11, "up-menu"));
    ASSERT_TRUE (waitFor ([&] { return log.loadFileAsString().contains ("Transposed by 12"); }, 20000))
        << log.loadFileAsString();
    waitFor ([&] { return screen.mainWindow ("^menu$").isEmpty(); }, 5000);
    shoot (main, "after-glue-and-transpose");

    // Ctrl+S: python reads the new track and its clip, the muted source, one glued clip and the notes.
    const auto savedBefore = song.loadFileAsString();
    screen.x ({"xdotool", "windowactivate", "--sync", main});
    screen.x ({"xdotool", "key", "ctrl+s"});
    ASSERT_TRUE (waitFor ([&] { return song.loadFileAsString() != savedBefore; }, 20000)) << log.loadFileAsString();

    juce::String parsed;
    const auto* const readTracks = R"(
import sys, xml.etree.ElementTree as ET
for t in ET.parse(sys.argv[1]).getroot().iter('TRACK'):
    clips = t.findall('AUDIOCLIP')
    notes = [n.get('p') for m in t.iter('MIDICLIP') for n in m.iter('NOTE')]
    placed = ','.join('%s@%s+%s' % (c.get('name'), c.get('start'), c.get('length')) for c in clips)
    print(t.get('name'), t.get('mute', '0'), placed, ','.join(notes))
)";
    ASSERT_EQ (engine::test::runPython (readTracks, {song.getFullPathName()}, parsed), 0) << parsed;
    const auto lines = juce::StringArray::fromLines (parsed.trim());
    ASSERT_EQ (lines.size(), 4) << parsed;
    EXPECT_TRUE (lines[0].startsWith ("Drums 1 Drums@")) << parsed;
    EXPECT_TRUE (lines[1].startsWith ("Drums (bounce) 0 Bounce Drums@")) << parsed;
    EXPECT_TRUE (lines[2].startsWith ("Vox 0 VoxA@10")) << parsed;
    EXPECT_FALSE (lines[2].contains ("VoxB")) << parsed;
    EXPECT_TRUE (lines[2].contains ("+40")) << parsed;
    EXPECT_TRUE (lines[3].endsWith ("72,76")) << parsed;

    // Three Ctrl+Z take back the transpose, the glue and the whole bounce (its track and the source's mute, one
    // step); the bounce's file stays.
    for (int i = 0; i < 3; ++i)
    {
        screen.x ({"xdotool", "key", "ctrl+z"});
        juce::Thread::sleep (300);
    }

    const auto savedOnce = song.loadFileAsString();
    screen.x ({"xdotool", "key", "ctrl+s"});
    ASSERT_TRUE (waitFor ([&] { return song.loadFileAsString() != savedOnce; }, 20000)) << log.loadFileAsString();
    ASSERT_EQ (engine::test::runPython (readTracks, {song.getFullPathName()}, parsed), 0) << parsed;
    const auto undone = juce::StringArray::fromLines (parsed.trim());
    ASSERT_EQ (undone.size(), 3) << parsed;
    EXPECT_TRUE (undone[0].startsWith ("Drums 0 Drums@")) << parsed;
    EXPECT_TRUE (undone[1].contains ("VoxA@10") && undone[1].contains ("VoxB@30")) << parsed;
    EXPECT_TRUE (undone[2].endsWith ("60,64")) << parsed;
    EXPECT_TRUE (bounced.existsAsFile());

    EXPECT_EQ (engine::test::runProgram ({"soxi", "-b", bounced.getFullPathName()}, parsed), 0);
    EXPECT_EQ (parsed.trim(), "24");
    EXPECT_EQ (engine::test::runProgram ({"soxi", "-D", bounced.getFullPathName()}, parsed), 0);
    EXPECT_NEAR (parsed.trim().getDoubleValue(), 90.0, 0.01);
}
