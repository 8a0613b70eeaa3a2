#include "../riffmill/ui/RiffmillProgramSupport.h"
#include "../riffmill/engine/RenderTestSongs.h"
#include "../timeline/TimelineProgramSupport.h"

#include "riffmill/model/SketchFiles.h"
#include "riffmill/model/SongJson.h"

#if defined(ZELLBOX_EXPORT_MIX_PATH) && defined(ZELLBOX_SEND_BAND_PATH)
// The real program on its own wiring sends a band whose Riffmill mix is set: the lanes' effects arrive on the
// project tracks (python's xml.etree), their sound differs from the same band sent dry (numpy), and Ctrl+Z takes
// them back with the tracks.
namespace
{
using namespace programtest;

/** A line per band track: its key and plugin types, then the values the mix set. */
const char* const bandChains = R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
for track in root.iter('TRACK'):
    key = track.get('zellRiffmillBand')
    if key is None:
        continue
    plugins = track.findall('PLUGIN')
    print('chain', key, ' '.join(p.get('type') for p in plugins))
    for p in plugins:
        kind = p.get('type')
        if kind == 'lowpass':
            print('highpass', key, p.get('mode'), '%.0f' % float(p.get('frequency')))
        elif kind == 'compressor':
            print('compressor', key, '%.3f %.3f %.0f %.0f %.2f' % tuple(float(p.get(n, 'nan')) for n in
                  ('threshold', 'ratio', 'attack', 'release', 'outputGain')))
        elif kind == 'reverb':
            print('reverb', key, '%.2f %.2f' % (float(p.get('wetLevel')), float(p.get('dryLevel'))))
print('lowpass plugins', sum(1 for p in root.iter('PLUGIN') if p.get('type') == 'lowpass'))
)";

/** The energy of a WAV file below 100 Hz, in dB. */
const char* const lowEnergy = R"(
import sys, wave, numpy as np
w = wave.open(sys.argv[1])
raw = np.frombuffer(w.readframes(w.getnframes()), dtype=np.int16).reshape(-1, w.getnchannels()) / 32768.0
spectrum = np.abs(np.fft.rfft(raw.mean(axis=1))) ** 2
freqs = np.fft.rfftfreq(raw.shape[0], 1.0 / w.getframerate())
print('%.2f' % (10 * np.log10(max(spectrum[freqs < 100].sum(), 1e-20))))
)";

bool exportMix (const juce::File& project, const juce::File& wav, juce::String& output)
{
    return engine::test::runProgram ({ZELLBOX_EXPORT_MIX_PATH, project.getFullPathName(), wav.getFullPathName(),
                                      "--bits", "16"},
                                     output) == 0;
}
} // namespace

TEST (BandMixSendProgram, TheLanesMixArrivesOnTheirTracksAndCtrlZTakesItBack)
{
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto project = timelinetest::projectFileWithoutMixer (screen, "mixed");
    ASSERT_NE (project, juce::File());
    // Only bass and piano play: the bass cut below 300 Hz and compressed, the piano in the band's reverb. The project
    // keeps the song, which Riffmill shows.
    auto song = rendertest::songOf ({rendertest::section ("Verse", {"C", "G"}), rendertest::section ("Chorus", {"F", "C"})});
    song.mutePad = song.muteGuitar = song.muteMelody = song.muteDrums = true;
    song.bandMix.lanes[riffmill::BandMix::bassLane] = {300, 0, 0, 0, 50, 0};
    song.bandMix.lanes[riffmill::BandMix::pianoLane] = {0, 0, 0, 0, 0, 100};
    const auto emptyProject = engine::Edit::createEmptyEditState ("0.1.0").createXml()->toString();
    auto withSong = engine::Edit::createEmptyEditState ("0.1.0");
    withSong.setProperty ("rmSketch", riffmill::sketchJsonText (song, {}, {}, {}), nullptr);
    ASSERT_TRUE (project.replaceWithText (withSong.createXml()->toString()));

    const auto log = screen.home.getChildFile ("program.log");
    Program program (screen, {project.getFullPathName()}, log, {"ZELLBOX_TEST_STEPS=riffmill"});

    juce::String id;
    ASSERT_TRUE (waitFor ([&] { return (id = screen.mainWindow ("^mixed  -  Zellbox")).isNotEmpty(); }, 30000))
        << log.loadFileAsString();
    const auto shown = waitForRiffmillWindow (screen, song, log);
    ASSERT_TRUE (shown.id.isNotEmpty());
    const auto send = shown.layout.send.getCentre() + shown.origin();
    screen.x ({"xdotool", "mousemove", juce::String (send.x), juce::String (send.y), "click", "1"});
    ASSERT_TRUE (waitFor ([&] { return logValue (log, "Send to Zellbox: ").isNotEmpty(); }, 30000))
        << log.loadFileAsString();
    EXPECT_TRUE (logValue (log, "Send to Zellbox: ").startsWith ("2 new tracks")) << log.loadFileAsString();

    // Riffmill, the main window's owned window, is set aside for the picture of the two lane tracks.
    screen.x ({"xdotool", "windowmove", "--sync", shown.id, "820", "780"});
    screen.x ({"xdotool", "windowactivate", "--sync", id});
    EXPECT_TRUE (screenshot (screen, "zellbox-band-mix-sent.png").isValid());

    ASSERT_TRUE (timelinetest::saveWithCtrlS (screen, id, project)) << log.loadFileAsString();
    juce::String output;
    ASSERT_EQ (engine::test::runPython (bandChains, {project.getFullPathName()}, output), 0) << output;
    const auto lines = juce::StringArray::fromLines (output.trim());
    EXPECT_TRUE (lines.contains (
        "chain lane 1 soundFont lowpass volume zellGate 4bandEq compressor zellStripMeter volume level"))
        << output;
    EXPECT_TRUE (lines.contains ("chain lane 2 soundFont reverb volume level")) << output;
    EXPECT_TRUE (lines.contains ("highpass lane 1 highpass 300")) << output;
    EXPECT_TRUE (lines.contains ("compressor lane 1 0.112 0.267 8 120 3.59")) << output;
    EXPECT_TRUE (lines.contains ("reverb lane 2 0.35 0.50")) << output;

    // The same band sent dry has far more below 100 Hz than the one with the bass cut.
    auto dry = song;
    dry.bandMix.sendMix = false;
    const auto drySketch = screen.home.getChildFile ("Dry.json");
    ASSERT_TRUE (drySketch.replaceWithText (juce::JSON::toString (riffmill::songToVar (dry))));
    const auto empty = screen.home.getChildFile ("songs/Empty.zellbox");
    ASSERT_TRUE (empty.replaceWithText (emptyProject));
    const auto dryProject = screen.home.getChildFile ("songs/Dry.zellbox");
    ASSERT_EQ (engine::test::runProgram ({ZELLBOX_SEND_BAND_PATH, drySketch.getFullPathName(),
                                          empty.getFullPathName(), dryProject.getFullPathName()},
                                         output),
               0)
        << output;

    const auto mixedWav = screen.home.getChildFile ("mixed.wav"), dryWav = screen.home.getChildFile ("dry.wav");
    ASSERT_TRUE (exportMix (project, mixedWav, output)) << output;
    ASSERT_TRUE (exportMix (dryProject, dryWav, output)) << output;
    juce::String mixedLow, dryLow;
    ASSERT_EQ (engine::test::runPython (lowEnergy, {mixedWav.getFullPathName()}, mixedLow), 0) << mixedLow;
    ASSERT_EQ (engine::test::runPython (lowEnergy, {dryWav.getFullPathName()}, dryLow), 0) << dryLow;
    EXPECT_GE (dryLow.getDoubleValue() - mixedLow.getDoubleValue(), 12.0) << dryLow << " against " << mixedLow;

    // One Ctrl+Z takes the plugins back with the tracks.
    screen.x ({"xdotool", "key", "--window", id, "ctrl+z"});
    ASSERT_TRUE (timelinetest::saveWithCtrlS (screen, id, project)) << log.loadFileAsString();
    ASSERT_EQ (engine::test::runPython (bandChains, {project.getFullPathName()}, output), 0) << output;
    EXPECT_EQ (output.trim(), "lowpass plugins 0") << output;
}
#endif
