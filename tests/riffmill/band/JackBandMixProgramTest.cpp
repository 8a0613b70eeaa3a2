#include "../../app/MenuClicks.h"
#include "../../project/ProgramStartSupport.h"
#include "../ui/RiffmillProgramSupport.h"

#include "engine/devices/DeviceTestSupport.h"
#include "riffmill/band/BandPlayerTestSupport.h"
#include "riffmill/model/SketchFiles.h"

#include <gtest/gtest.h>

#include <iostream>

// The real program on the JACK server: Riffmill opened from Song > "Riffmill..." with a bass-only sketch, Play
// clicked, the outputs recorded by jack_rec. The sketch's saved band mix, the master gain and the master delay from
// the settings are heard, measured by numpy over whole loops of the band.

using namespace programtest;

namespace
{
constexpr int loopFrames = 4 * 48000; // two bars at 120 BPM
constexpr double recordSeconds = 11.0, skipSeconds = 3.0;

riffmill::Song bassOnlySong (int bassLowCut)
{
    riffmill::Song song;
    song.bpm = 120;
    riffmill::Section verse;
    verse.id = "Verse";

    for (auto root : {"C", "G"})
    {
        riffmill::Chord chord;
        chord.note = root;
        verse.chords.add (chord);
    }

    song.sections.add (verse);
    song.mutePad = song.mutePiano = song.muteGuitar = song.muteDrums = song.muteMelody = true;
    song.bandMix.lanes[riffmill::BandMix::bassLane].lowCut = bassLowCut;
    return song;
}

/** One start of the program with a home of its own: the sketch and settings written, Riffmill opened from the menu
    bar by mouse, the band looped with Play and both outputs recorded. An empty file, with a failure reported, when
    a step did not happen. */
juce::File recordBand (const riffmill::Song& song, const juce::String& settings, const juce::File& into,
                       const juce::String& shotName = {})
{
    DisplayWithWindowManager screen;
    EXPECT_TRUE (screen.ready) << "no X server with openbox";

    const auto data = screen.home.getChildFile (".config").getChildFile ("Zellbox");
    data.getChildFile ("Sketches").createDirectory();
    EXPECT_TRUE (riffmill::writeSketchFile (data.getChildFile ("Sketches").getChildFile ("Bass.json"),
                                            riffmill::sketchJsonText (song, {}, {}, {})));
    EXPECT_TRUE (data.getChildFile ("Zellbox.settings")
                     .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                       "  <VALUE name=\"rmLastSketch\" val=\"Bass\"/>\n" +
                                       settings + "</PROPERTIES>\n"));

    const auto log = screen.home.getChildFile ("program.log");
    const auto portsBefore = engine::test::portsBeforeOpening();
    Program program (screen, {}, log);

    if (!waitFor ([&] { return screen.mainWindow().isNotEmpty(); }, 30000))
    {
        ADD_FAILURE() << "no main window\n" << log.loadFileAsString();
        return {};
    }

    const auto main = screen.mainWindow();
    const auto outputs = engine::test::waitForNewOutputPorts (portsBefore);

    if (outputs.size() != 2)
    {
        ADD_FAILURE() << outputs.joinIntoString (", ") << "\n" << log.loadFileAsString();
        return {};
    }

    const auto shots = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto shoot = [&] (const juce::String& window, const juce::String& name)
    { return shootWindow (screen, window, shots.getChildFile (name + ".png")); };

    // Song is the fifth word of the menu bar; "Riffmill..." the second row of its menu.
    MenuBarOnScreen menuBar (screen, main, shoot);

    if (!menuBar.findWords (6))
    {
        ADD_FAILURE() << "no menu bar";
        return {};
    }

    if (const auto chosen = menuBar.choose (4, 1, "zellbox-bandmix-song-menu"); !chosen)
    {
        ADD_FAILURE() << chosen.message();
        return {};
    }

    const auto riffmill = waitForRiffmillWindow (screen, song, log);

    if (riffmill.id.isEmpty())
    {
        shoot ("root", "zellbox-bandmix-no-riffmill");
        ADD_FAILURE() << "no Riffmill window after Song > Riffmill...; " << windowNames (screen);
        return {};
    }

    const auto click = [&] (juce::Rectangle<int> area)
    {
        const auto at = riffmill.origin() + area.getCentre();
        screen.x ({"xdotool", "mousemove", juce::String (at.x), juce::String (at.y), "click", "1"});
    };

    // Play follows the Loop toggle, which starts off.
    click (riffmill.layout.loop);
    click (riffmill.layout.play);

    if (shotName.isNotEmpty())
        EXPECT_TRUE (shoot ("root", shotName).isValid());

    into.deleteFile();
    engine::test::runTool ({"jack_rec", "-f", into.getFullPathName(), "-d", juce::String (recordSeconds), "-b", "16",
                            outputs[0], outputs[1]});
    EXPECT_TRUE (into.existsAsFile()) << log.loadFileAsString();
    return into;
}

/** Reads the takes (argument 1 the plain one, then the others) over two whole loops after the band got going: for
    each, the RMS in dBFS and the power below 100 Hz in dB; then, for the second take against the first, the delay in
    samples of the first repeat found in what it holds beyond the plain take, and the gains of the first two. */
const char* const analyseTakes = R"(
import sys, wave
import numpy as np
skip, loop = int(float(sys.argv[1]) * 48000), int(sys.argv[2])
def read(path):
    w = wave.open(path, 'rb')
    a = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').reshape(-1, w.getnchannels()) / 32768.0
    return a[skip:skip + 2 * loop, 0]
takes = [read(p) for p in sys.argv[3:]]
for t in takes:
    spectrum = np.abs(np.fft.rfft(t)) ** 2
    f = np.fft.rfftfreq(len(t), 1 / 48000.0)
    print('%.3f %.2f' % (20 * np.log10(np.sqrt(np.mean(t ** 2)) + 1e-12), 10 * np.log10(np.sum(spectrum[f < 100]) + 1e-20)))
plain, other = takes[0], takes[-1]
# The takes repeat every loop, so circular correlation lines them up whatever their start.
xc = lambda a, b: np.fft.irfft(np.fft.rfft(a) * np.conj(np.fft.rfft(b)), len(a))
lag = int(np.argmax(xc(other, plain)))
aligned = np.roll(plain, lag)
extra = other - aligned
r = xc(extra, aligned)
window = slice(int(0.1 * 48000), int(0.6 * 48000))
d = int(np.argmax(r[window])) + window.start
# The repeats together, each the one before times the feedback: the first one's gain.
columns = np.stack([np.roll(aligned, k * d) for k in (1, 2, 3)], axis=1)
gains = np.linalg.lstsq(columns, extra, rcond=None)[0]
print(d, '%.3f' % gains[0], '%.3f' % gains[1])
)";
} // namespace

TEST (JackBandMixProgram, TheSketchsBandMixAndTheMasterSettingsAreHeardOnTheDevice)
{
    if (!engine::test::jackServerAnswers())
        GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

    const engine::test::ScopedJackTestLock jackLock;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("zellbox-bandmix-program", "", false);
    ASSERT_TRUE (folder.createDirectory());
    const juce::String fullGain = "  <VALUE name=\"rmMasterGain\" val=\"1\"/>\n";

    const auto flat =
        recordBand (bassOnlySong (0), fullGain, folder.getChildFile ("flat.wav"), "zellbox-bandmix-playing");
    const auto cut = recordBand (bassOnlySong (300), fullGain, folder.getChildFile ("cut.wav"));
    const auto half = recordBand (bassOnlySong (0), "  <VALUE name=\"rmMasterGain\" val=\"0.5\"/>\n",
                                  folder.getChildFile ("half.wav"));
    const auto delayed = recordBand (bassOnlySong (0), fullGain + "  <VALUE name=\"arrangerDelayOn\" val=\"1\"/>\n",
                                     folder.getChildFile ("delayed.wav"));

    for (const auto& take : {flat, cut, half, delayed})
        ASSERT_TRUE (take.existsAsFile());

    juce::String output;
    ASSERT_EQ (engine::test::runPython (analyseTakes,
                                        {juce::String (skipSeconds), juce::String (loopFrames), flat.getFullPathName(),
                                         cut.getFullPathName(), half.getFullPathName(), delayed.getFullPathName()},
                                        output),
               0)
        << output;

    std::cout << "RMS dBFS and power below 100 Hz dB (flat, cut, half, delayed); delay and repeat gains:\n"
              << output << std::endl;
    const auto lines = juce::StringArray::fromLines (output.trim());
    ASSERT_EQ (lines.size(), 5) << output;
    const auto field = [&] (int line, int index)
    { return juce::StringArray::fromTokens (lines[line], " ", "")[index].getDoubleValue(); };

    EXPECT_GT (field (0, 0), -40.0) << output;                     // the bass plays
    EXPECT_GE (field (0, 1) - field (1, 1), 20.0) << output;       // low cut 300 takes the lows away
    EXPECT_NEAR (field (0, 0) - field (2, 0), 6.0, 0.3) << output; // half the master gain
    EXPECT_NEAR (field (4, 0), 300.0 * 48, 2) << output;           // the delay's first repeat, 300 ms on
    EXPECT_NEAR (field (4, 1), 0.25, 0.03) << output;              // at its mix
    EXPECT_NEAR (field (4, 2), 0.25 * 0.35, 0.03) << output;       // and the next at the feedback
    folder.deleteRecursively();
}
