#include "RiffmillOnJack.h"

#include "riffmill/band/BandMidiReader.h"
#include "riffmill/band/BandPlayerTestSupport.h"
#include "riffmill/engine/SongRenderer.h"

using namespace programtest;

namespace
{
/** Reads jack_rec's WAV: prints the peak and the lag near the expected loop length (argument 2, in frames) at which
    the band repeats itself best, found by correlating two seconds of it with what follows. */
const char* const analyseBandLoop = R"(
import sys, wave
import numpy as np
w = wave.open(sys.argv[1], 'rb')
channels, rate = w.getnchannels(), w.getframerate()
a = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').reshape(-1, channels)[:, 0] / 32768.0
loop, span, width = int(sys.argv[2]), 4000, 2 * rate
start = rate // 2
seg = a[start:start + width]
b = a[start + loop - span:start + loop + span + width]
n = 1 << int(np.ceil(np.log2(len(b) + width)))
r = np.fft.irfft(np.fft.rfft(b, n) * np.conj(np.fft.rfft(seg, n)), n)[:2 * span + 1]
print(np.max(np.abs(a)), loop - span + int(np.argmax(r)))
)";

const char* const peakOf = R"(
import sys, wave
import numpy as np
w = wave.open(sys.argv[1], 'rb')
a = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2') / 32768.0
print(np.max(np.abs(a)) if len(a) else -1)
)";
} // namespace

// The real program on the JACK server: the Riffmill window open with a song, Play clicked, the band loops on the
// program's outputs at the song's length; Stop silences it.
TEST (JackBandProgram, PlayInTheRiffmillWindowLoopsTheSongOnTheDevice)
{
    if (!engine::test::jackServerAnswers())
        GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

    const engine::test::ScopedJackTestLock jackLock;
    DisplayWithWindowManager screen;
    ASSERT_TRUE (screen.ready) << "no X server with openbox";

    const auto song = band::test::fourChordSong();

    // The loop the band should play: the rendered song's length in whole bars.
    const auto bed = riffmill::renderSong (song);
    double length = 0;
    parseBandMidi (bed.midiData, length);
    const auto bar = barSecondsOf (bed.midiData);
    const auto loopSeconds = std::max (1.0, std::round (length / bar)) * bar;

    RiffmillOnJack riffmill{screen};
    riffmill.start (song, "Band Song");
    ASSERT_TRUE (riffmill.ready);
    const auto& outputs = riffmill.outputs;
    const auto& layout = riffmill.layout;
    const auto click = [&] (juce::Rectangle<int> area) { riffmill.click (area); };

    // Play follows the Loop toggle, which starts off.
    click (layout.loop);
    click (layout.play);
    juce::Thread::sleep (700);
    const auto shot = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("zellbox-band-playing.png"); // kept for a look after the run
    screen.x ({"import", "-window", "root", shot.getFullPathName()});
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (shot).isValid());

    // jack_rec on a busy server now and then records a port it has not yet connected as silence, or loses a cycle
    // the dummy back end skipped: another take is fair.
    const auto recording = screen.home.getChildFile ("band.wav");
    juce::String output;

    for (int attempt = 0; attempt < 5; ++attempt)
    {
        recording.deleteFile();
        engine::test::runTool ({"jack_rec", "-f", recording.getFullPathName(), "-d",
                                juce::String (loopSeconds + 3.0, 1), "-b", "16", outputs[0], outputs[1]});
        ASSERT_EQ (engine::test::runPython (analyseBandLoop,
                                            {recording.getFullPathName(), juce::String ((int)(loopSeconds * 48000))},
                                            output),
                   0)
            << output;

        const auto take = juce::StringArray::fromTokens (output.trim(), " ", {});

        if (take.size() == 2 && take[0].getDoubleValue() > 0.05 &&
            std::abs (take[1].getIntValue() - loopSeconds * 48000) <= 256)
            break;
    }

    const auto fields = juce::StringArray::fromTokens (output.trim(), " ", {});
    ASSERT_EQ (fields.size(), 2) << output;
    EXPECT_GT (fields[0].getDoubleValue(), 0.05) << output;
    EXPECT_NEAR (fields[1].getIntValue(), loopSeconds * 48000, 256) << output << " loop " << loopSeconds;

    // Stop: the released notes fade, then the outputs stay silent. One-second takes until one is silent, since a
    // loaded machine can take a while to answer the click.
    click (layout.stop);
    const auto after = screen.home.getChildFile ("after.wav");
    double peak = -1;

    for (int attempt = 0; attempt < 15; ++attempt)
    {
        after.deleteFile();
        engine::test::runTool ({"jack_rec", "-f", after.getFullPathName(), "-d", "1", "-b", "16", outputs[0], outputs[1]});
        ASSERT_EQ (engine::test::runPython (peakOf, {after.getFullPathName()}, output), 0) << output;
        peak = output.trim().getDoubleValue();

        if (peak >= 0.0 && peak < 1.0e-3)
            break;
    }

    EXPECT_LT (peak, 1.0e-3) << output;
    EXPECT_GE (peak, 0.0) << output;
}
