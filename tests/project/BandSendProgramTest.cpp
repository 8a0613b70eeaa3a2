#include "../riffmill/ui/RiffmillProgramSupport.h"
#include "../riffmill/engine/RenderTestSongs.h"
#include "../timeline/TimelineProgramSupport.h"
#include "WavLevelScript.h"

#include "riffmill/model/SketchFiles.h"

#if defined(ZELLBOX_EXPORT_MIX_PATH)
// The real program on its own wiring: an empty project, the playhead at bar 5 through Go to position, Riffmill on a
// three-section scratch sketch, and a click on "Send to Zellbox". The saved project is read by python's xml.etree,
// its mix by numpy; Ctrl+Z in the main window takes the whole send back.
namespace
{
using namespace programtest;

/** The band as the saved project holds it: a line per band track ("key start"), then the markers, the first chord's
    start, the key and the stored sketch's sections. */
const char* const bandInProject = R"(
import sys, json, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
for track in root.iter('TRACK'):
    key = track.get('zellRiffmillBand')
    if key is not None:
        starts = sorted(float(c.get('start')) for c in track.iter('MIDICLIP'))
        print('track', key, ' '.join('%.3f' % s for s in starts))
        for clip in track.iter('AUDIOCLIP'):
            print('audio', key, clip.get('source'), '%.3f' % float(clip.get('start')))
print('markers', ','.join('%s@%.3f' % (m.get('name'), float(m.get('start'))) for m in root.iter('MARKERCLIP')
                         if m.get('zellRMMarker') == '1'))
chords = sorted(float(c.get('start')) for c in root.iter('CHORDCLIP'))
print('chords', len(chords), '%.3f' % chords[0] if chords else '-')
pitch = next(root.iter('PITCH'), None)
print('key', pitch.get('pitch') if pitch is not None else '-', pitch.get('zellSongKeySet') if pitch is not None else '-')
sketch = root.get('rmSketch')
print('sketch', ','.join(s['id'] for s in json.loads(sketch)['sections']) if sketch else '-',
      'sketchName' in json.loads(sketch) if sketch else '-')
)";

/** Silence before the band's start, its peak after it and its first onset, in seconds, of a WAV file. */
const char* const silenceThenBand = R"(
import sys, wave, numpy as np
w = wave.open(sys.argv[1])
rate, start = w.getframerate(), float(sys.argv[2])
raw = np.frombuffer(w.readframes(w.getnframes()), dtype=np.int16).reshape(-1, w.getnchannels()) / 32768.0
x = np.max(np.abs(raw), axis=1)
split = int(start * rate)
before = np.max(x[:split]) if split > 0 else 0.0
after = np.max(x[split:])
onset = np.nonzero(x > 0.01)[0]
print('%.2f %.2f %.4f' % (20 * np.log10(max(before, 1e-12)), 20 * np.log10(max(after, 1e-12)),
                          onset[0] / rate if onset.size else -1))
)";
} // namespace

TEST (BandSendProgram, SendToZellboxPlacesTheBandAtBarFiveAndCtrlZTakesItBack)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto project = timelinetest::projectFileWithoutMixer (screen, "band");
    ASSERT_NE (project, juce::File());

    const auto data = screen.home.getChildFile (".config").getChildFile ("Zellbox");
    auto song =
        rendertest::songOf ({rendertest::section ("Verse", {"C", "G"}), rendertest::section ("Chorus", {"F", "C"}),
                             rendertest::section ("Bridge", {"A", "F"})});

    // A recording made by sox on the third feature track from the song's second bar.
    const auto take = screen.home.getChildFile ("Takes/Take 1.wav");
    ASSERT_TRUE (take.getParentDirectory().createDirectory());
    juce::String made;
    ASSERT_EQ (engine::test::runProgram ({"sox", "-n", "-r", "48000", "-c", "1", take.getFullPathName(), "synth",
                                          "1", "sine", "440", "vol", "0.5"},
                                         made),
               0)
        << made;
    song.features[2].audio = take.getFullPathName();
    song.features[2].startBar = 2;
    ASSERT_TRUE (riffmill::writeSketchFile (data.getChildFile ("scratch_sketch.json"),
                                            riffmill::sketchJsonText (song, {}, {}, {})));

    // The project keeps the song too, so Riffmill shows it rather than a fresh one.
    auto edit = engine::Edit::createEmptyEditState ("0.1.0");
    edit.setProperty ("rmSketch", riffmill::sketchJsonText (song, {}, {}, {}), nullptr);
    ASSERT_TRUE (project.replaceWithText (edit.createXml()->toString()));

    const auto go = [&screen] (int n) { return screen.home.getChildFile ("go" + juce::String (n)); };
    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, {project.getFullPathName()}, log,
                     {"ZELLBOX_TEST_STEPS=wait-for " + go (0).getFullPathName() + "\ntimeline\nwait-for " +
                      go (1).getFullPathName() + "\nriffmill"});

    juce::String id;
    ASSERT_TRUE (waitFor ([&] { return (id = screen.mainWindow ("^band  -  Zellbox")).isNotEmpty(); }, 30000))
        << log.loadFileAsString();
    ASSERT_TRUE (waitFor ([&] { return windowInfo (screen, id).maximised; }, 5000));
    juce::Thread::sleep (800);

    // Go to position: the counter's double-click, "5" for bar 5 (8 s at the new project's 120 BPM).
    ASSERT_TRUE (go (0).create());
    ASSERT_TRUE (waitFor ([&] { return logValue (log, "Transport counter: ").isNotEmpty(); }, 20000));
    const auto origin = juce::Point<int> (windowInfo (screen, id).x, windowInfo (screen, id).y);
    const auto counter = juce::Rectangle<int>::fromString (logValue (log, "Transport counter: ")) + origin;
    screen.x ({"xdotool", "mousemove", juce::String (counter.getCentreX()), juce::String (counter.getCentreY())});
    screen.x ({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"});
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^Go to position$").isNotEmpty(); }, 10000))
        << log.loadFileAsString();
    juce::Thread::sleep (500);
    screen.x ({"xdotool", "type", "--delay", "60", "5"});
    screen.x ({"xdotool", "key", "Return"});
    ASSERT_TRUE (waitFor ([&] { return screen.mainWindow ("^Go to position$").isEmpty(); }, 10000));
    juce::Thread::sleep (300);

    // Riffmill, then its Send to Zellbox button: with no part chosen the whole song goes.
    ASSERT_TRUE (go (1).create());
    const auto shown = waitForRiffmillWindow (screen, song, log);
    ASSERT_TRUE (shown.id.isNotEmpty());
    const auto send = shown.layout.send.getCentre() + shown.origin();
    screen.x ({"xdotool", "mousemove", juce::String (send.x), juce::String (send.y), "click", "1"});
    ASSERT_TRUE (waitFor ([&] { return logValue (log, "Send to Zellbox: ").isNotEmpty(); }, 30000))
        << log.loadFileAsString();
    EXPECT_TRUE (logValue (log, "Send to Zellbox: ").endsWith (" 1 feature clips, 3 markers, 6 chords"))
        << log.loadFileAsString();

    // The main window takes the focus with the band's tracks, markers and chord lane; Riffmill, its owned window,
    // stays above it and is set aside for the picture.
    juce::Thread::sleep (1500);
    screen.x ({"xdotool", "windowmove", "--sync", shown.id, "820", "780"});
    screen.x ({"xdotool", "windowactivate", "--sync", id});
    juce::Thread::sleep (800);
    const auto sent = screenshot (screen, "zellbox-band-sent.png");
    EXPECT_TRUE (sent.isValid());

    ASSERT_TRUE (timelinetest::saveWithCtrlS (screen, id, project)) << log.loadFileAsString();
    juce::String output;
    ASSERT_EQ (engine::test::runPython (bandInProject, {project.getFullPathName()}, output), 0) << output;
    const auto lines = juce::StringArray::fromLines (output.trim());
    int bandTracks = 0;

    for (const auto& line : lines)
        if (line.startsWith ("track lane "))
        {
            ++bandTracks;
            EXPECT_TRUE (line.endsWith (" 8.000")) << output;
        }

    EXPECT_GE (bandTracks, 4) << output;
    // The recording plays the song folder's own copy, bar 2 of the song being bar 6 of the project.
    const auto copy = project.getSiblingFile ("ImportedAudio/Take 1.wav");
    EXPECT_TRUE (copy.existsAsFile()) << output;
    // (The project names files of the song folder from its Recordings folder, where the edit lies.)
    EXPECT_TRUE (lines.contains ("audio Feature 3 ../ImportedAudio/Take 1.wav 10.000")) << output;
    EXPECT_TRUE (lines.contains ("markers Verse@8.000,Chorus@" + juce::String (8.0 + 4.0, 3) + ",Bridge@" +
                                 juce::String (8.0 + 8.0, 3)))
        << output;
    EXPECT_TRUE (lines.contains ("chords 6 8.000")) << output;
    EXPECT_TRUE (lines.contains ("sketch Verse,Chorus,Bridge True")) << output;
    // The song key, never chosen, becomes the sketch's (C) and counts as chosen.
    EXPECT_TRUE (lines.contains ("key 60 1")) << output;

    // The mix: nothing before bar 5, the band from it.
    const auto mix = screen.home.getChildFile ("mix.wav");
    juce::ChildProcess exporter;
    ASSERT_TRUE (exporter.start (juce::StringArray{ZELLBOX_EXPORT_MIX_PATH, project.getFullPathName(),
                                                   mix.getFullPathName(), "--bits", "16"}));
    const auto exported = exporter.readAllProcessOutput();
    ASSERT_TRUE (exporter.waitForProcessToFinish (120000)) << exported;
    ASSERT_EQ (exporter.getExitCode(), 0u) << exported;
    ASSERT_EQ (engine::test::runPython (silenceThenBand, {mix.getFullPathName(), "8.0"}, output), 0) << output;
    const auto levels = juce::StringArray::fromTokens (output.trim(), " ", {});
    ASSERT_EQ (levels.size(), 3) << output;
    EXPECT_LT (levels[0].getDoubleValue(), -90.0) << output;
    EXPECT_GT (levels[1].getDoubleValue(), -30.0) << output;
    EXPECT_NEAR (levels[2].getDoubleValue(), 8.0, 0.01) << output;

    // One Ctrl+Z takes the whole send back.
    screen.x ({"xdotool", "key", "--window", id, "ctrl+z"});
    juce::Thread::sleep (1000);
    screenshot (screen, "zellbox-band-undone.png");
    ASSERT_TRUE (timelinetest::saveWithCtrlS (screen, id, project)) << log.loadFileAsString();
    ASSERT_EQ (engine::test::runPython (bandInProject, {project.getFullPathName()}, output), 0) << output;
    EXPECT_FALSE (output.contains ("track ")) << output;
    EXPECT_TRUE (output.contains ("markers \n") || output.contains ("markers \r\n")) << output;
    EXPECT_TRUE (output.contains ("chords 0 -")) << output;
}
#endif
