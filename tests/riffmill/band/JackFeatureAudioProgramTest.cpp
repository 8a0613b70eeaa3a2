#include "RiffmillOnJack.h"

#include "../../engine/EngineTestSupport.h"
#include "riffmill/band/BandPlayerTestSupport.h"

using namespace programtest;

namespace
{
/** Reads jack_rec's WAV: for the 660 Hz marker and the 440 Hz take, the onsets of their 20 ms energy (short-time
    Fourier, 10 ms hop) above half its peak; prints each 440 Hz onset's distance from the marker onset before it,
    then the take's strongest frequency. */
const char* const analyseTakes = R"(
import sys, wave
import numpy as np
w = wave.open(sys.argv[1], 'rb')
channels, rate = w.getnchannels(), w.getframerate()
a = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').reshape(-1, channels)[:, 0] / 32768.0
size, hop = int(0.02 * rate), int(0.01 * rate)
frames = np.array([a[i:i + size] * np.hanning(size) for i in range(0, len(a) - size, hop)])
spectrum = np.abs(np.fft.rfft(frames, axis=1))
def onsets(hz):
    band = spectrum[:, int(round(hz * size / rate))]
    on = band > 0.5 * band.max()
    return [i * hop / rate for i in range(1, len(on)) if on[i] and not on[i - 1]]
marks, takes = onsets(660), onsets(440)
gaps = [t - max(m for m in marks if m <= t) for t in takes if any(m <= t for m in marks)]
mid = a[int((takes[0] + 0.2) * rate):int((takes[0] + 0.8) * rate)] if takes else a[:rate]
n = 1 << 20
s = np.abs(np.fft.rfft(mid * np.hanning(len(mid)), n))
print(' '.join('%.4f' % g for g in gaps), '|', np.argmax(s) * rate / n)
)";
} // namespace

// The real program on the JACK server: a sketch whose first feature track plays a take kept in the data folder's
// "Feature Audio" from bar 3, and whose second plays a short marker from bar 1: Play in the Riffmill window sounds
// the take on the program's outputs two bars (4 s at 120 BPM) after the marker.
TEST (JackFeatureAudioProgram, PlayInTheRiffmillWindowSoundsAFeatureRecordingAtItsBar)
{
    if (!engine::test::jackServerAnswers())
        GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

    const engine::test::ScopedJackTestLock jackLock;
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto takes = screen.home.getChildFile (".config/Zellbox/Feature Audio");
    ASSERT_TRUE (takes.createDirectory());
    engine::test::runTool ({"sox", "-D", "-n", "-r", "44100", "-b", "16", "-c", "1",
                            takes.getChildFile ("take 440.wav").getFullPathName(), "synth", "1", "sine", "440", "vol",
                            "0.5"});
    engine::test::runTool ({"sox", "-D", "-n", "-r", "44100", "-b", "16", "-c", "1",
                            takes.getChildFile ("marker 660.wav").getFullPathName(), "synth", "0.3", "sine", "660",
                            "vol", "0.5"});
    ASSERT_TRUE (takes.getChildFile ("take 440.wav").existsAsFile()) << "sox made no take";

    auto song = band::test::fourChordSong();
    // A quiet bass alone keeps the song its length without covering the takes' frequencies.
    song.mutePad = song.mutePiano = song.muteGuitar = song.muteDrums = song.muteMelody = true;
    song.lvlBass = 30;
    song.features[0].audio = "take 440.wav"; // inside the data folder's "Feature Audio"
    song.features[0].audioBpm = 120;
    song.features[0].startBar = 3;
    song.features[1].audio = "marker 660.wav";
    song.features[1].audioBpm = 120;
    song.features[1].startBar = 1;

    RiffmillOnJack riffmill{screen};
    riffmill.start (song, "Take Song");
    ASSERT_TRUE (riffmill.ready);
    const auto& outputs = riffmill.outputs;
    // Play follows the Loop toggle, which starts off.
    riffmill.click (riffmill.layout.loop);
    riffmill.click (riffmill.layout.play);
    juce::Thread::sleep (700);
    const auto shot = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("zellbox-feature-audio-playing.png"); // kept for a look after the run
    screen.x ({"import", "-window", "root", shot.getFullPathName()});
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (shot).isValid());

    // Two loops of the 8 s song. jack_rec on a busy server now and then records a port it has not yet connected as
    // silence: another take is fair.
    const auto recording = screen.home.getChildFile ("takes.wav");
    juce::String output;
    juce::StringArray gaps;
    double hertz = 0;

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        recording.deleteFile();
        engine::test::runTool (
            {"jack_rec", "-f", recording.getFullPathName(), "-d", "17", "-b", "16", outputs[0], outputs[1]});
        ASSERT_EQ (engine::test::runPython (analyseTakes, {recording.getFullPathName()}, output), 0) << output;
        gaps = juce::StringArray::fromTokens (output.upToFirstOccurrenceOf ("|", false, false).trim(), " ", {});
        hertz = output.fromFirstOccurrenceOf ("|", false, false).trim().getDoubleValue();

        if (gaps.size() >= 2)
            break;
    }

    ASSERT_GE (gaps.size(), 2) << output << "\n" << riffmill.log.loadFileAsString();

    for (const auto& gap : gaps)
        EXPECT_NEAR (gap.getDoubleValue(), 4.0, 0.03) << output; // bar 3 against bar 1

    EXPECT_NEAR (hertz, 440.0, 4.4) << output;
}
