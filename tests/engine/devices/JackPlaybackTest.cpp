#include "SineEditFixture.h"

using namespace engine;
using namespace engine::test;

namespace
{
/** Reads a WAV that jack_rec wrote; prints channels, rate, the left channel's peak between 0.1 s and 0.9 s, its
    strongest frequency and the largest left/right difference. */
const char* const analyseRecording = R"(
import sys, wave
import numpy as np
w = wave.open(sys.argv[1], 'rb')
channels, rate, width = w.getnchannels(), w.getframerate(), w.getsampwidth()
assert width == 2, 'expected 16-bit samples, got %d bytes' % width
a = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').reshape(-1, channels) / 32768.0
seg = a[int(0.1 * rate):int(0.9 * rate), 0]
spectrum = np.abs(np.fft.rfft(seg * np.hanning(len(seg))))
frequency = np.argmax(spectrum) * rate / len(seg)
difference = np.max(np.abs(a[:, 0] - a[:, -1]))
print(channels, rate, np.max(np.abs(seg)), frequency, difference)
)";
} // namespace

/** The sine edit playing in real time on a JACK server (tools/test starts one with the dummy back end). */
struct JackPlayback : public SineEditFixture
{
    void SetUp() override
    {
        if (!jackServerAnswers())
            GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

        jackLock = std::make_unique<ScopedJackTestLock>();
    }

    std::unique_ptr<ScopedJackTestLock> jackLock;
};

TEST_F (JackPlayback, PlaysInRealTimeAndJackRecordsTheSineAtItsLevel)
{
    // The offline render of the same graph says what level to expect.
    const auto offline = PlaybackFixture::renderOffline (*edit, {0.0, 1.0}, 48000.0, 256);
    const auto expectedPeak = PlaybackFixture::peakBetween (offline, 48000.0, 0.1, 0.9);
    ASSERT_GT (expectedPeak, 0.1f);

    // Our client is "Zellbox" unless JACK still holds one of that name from a process that just ended; the ports
    // that appear when the device opens are ours either way.
    const auto portsBefore = portsBeforeOpening();
    devices.initialise();
    ASSERT_EQ (devices.getCurrentDeviceTypeName(), "JACK") << devices.getLastError();
    const auto outputs = waitForNewOutputPorts (portsBefore);
    ASSERT_EQ (outputs.size(), 2) << outputs.joinIntoString (", ");
    const auto blockSeconds = devices.getBlockSize() / devices.getSampleRate();

    transport().ensureContextAllocated();
    transport().play();
    juce::Thread::sleep (300);

    const auto wallStart = juce::Time::getMillisecondCounterHiRes();
    const auto positionStart = transport().getPosition();
    const auto streamStart = devices.getStreamTimeSeconds();
    juce::Thread::sleep (2000);
    const auto positionSeconds = transport().getPosition() - positionStart;
    const auto streamSeconds = devices.getStreamTimeSeconds() - streamStart;
    const auto wallSeconds = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;

    // The position follows the device's own clock to two blocks; the dummy back end keeps wall time to a few
    // blocks, or 5 % on a loaded machine.
    const auto wallTolerance = std::max (6 * blockSeconds, 0.05 * wallSeconds);
    EXPECT_NEAR (positionSeconds, streamSeconds, 2 * blockSeconds);
    EXPECT_NEAR (streamSeconds, wallSeconds, wallTolerance);
    EXPECT_NEAR (positionSeconds, wallSeconds, wallTolerance);

    // jack_rec on a busy server now and then closes before it has written its header, or records a port it has
    // not yet connected as silence; another take is fair, and what JACK had connected is kept for the message.
    const auto recording = folder.getChildFile ("jack-out.wav");
    juce::String output, connections, recorderSaid;

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        recording.deleteFile();
        recorderSaid =
            runTool ({"jack_rec", "-f", recording.getFullPathName(), "-d", "1", "-b", "16", outputs[0], outputs[1]});
        connections = runTool ({"jack_lsp", "-c"});

        if (runPython (analyseRecording, {recording.getFullPathName()}, output) == 0)
        {
            const auto take = juce::StringArray::fromTokens (output.trim(), " ", {});

            if (take.size() == 5 && take[2].getFloatValue() > 0.5f * expectedPeak && take[4].getDoubleValue() < 1e-3)
                break;
        }
    }

    ASSERT_TRUE (recording.existsAsFile())
        << "jack_rec wrote nothing; it said: " << recorderSaid << "\nJACK connections: " << connections;
    EXPECT_TRUE (transport().isPlaying());
    ASSERT_EQ (runPython (analyseRecording, {recording.getFullPathName()}, output), 0) << output;
    const auto fields = juce::StringArray::fromTokens (output.trim(), " ", {});
    ASSERT_EQ (fields.size(), 5) << output;
    SCOPED_TRACE (("JACK connections after the last take:\n" + connections).toStdString());

    EXPECT_EQ (fields[0].getIntValue(), 2);
    EXPECT_EQ (fields[1].getIntValue(), 48000);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (fields[2].getFloatValue()),
                 juce::Decibels::gainToDecibels (expectedPeak), 0.3);
    EXPECT_NEAR (fields[3].getDoubleValue(), 440.0, 2.0);
    EXPECT_LT (fields[4].getDoubleValue(), 1e-3); // centred: both outputs alike

    transport().stop();
}
