#include "MixerRackTestSupport.h"
#include "engine/EngineTestSupport.h"
#include "engine/devices/DeviceTestSupport.h"

#include "mixer/BrowserPanel.h"

// The browser's preview on a JACK server (tools/test starts one with the dummy back end), the project stopped:
// what the program sends out, recorded by jack_rec, is the file's sine at its level.
namespace
{
using namespace engine::test;

/** numpy on a WAV that jack_rec wrote: the peak of each channel between 0.2 s and 0.8 s, "LEFT RIGHT". */
const char* const channelPeaks = R"(
import sys, wave
import numpy as np
w = wave.open(sys.argv[1], 'rb')
rate = w.getframerate()
a = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').reshape(-1, 2) / 32768.0
seg = a[int(0.2 * rate):int(0.8 * rate)]
print(np.max(np.abs(seg[:, 0])), np.max(np.abs(seg[:, 1])))
)";

struct JackBrowserPreview : public mixertest::GuiFirst, public NullDeviceFixture
{
    void SetUp() override
    {
        if (!jackServerAnswers())
            GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

        jackLock = std::make_unique<ScopedJackTestLock>();
        folder.createDirectory();
    }

    void TearDown() override
    {
        if (jackLock != nullptr)
            devices.closeDevices();
    }

    /** A 10 s mono sine at 440 Hz and half of full scale, made by sox at 44.1 kHz, so it is resampled to the
        server's rate. */
    juce::File sine()
    {
        const auto file = folder.getChildFile ("sine.wav");
        runTool ({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", file.getFullPathName(), "synth", "10", "sine",
                  "440", "vol", "0.5"});
        return file;
    }

    /** One second of the program's outputs as "LEFT RIGHT" peaks; a take jack_rec spoilt is taken again. */
    juce::StringArray record (const juce::StringArray& outputs)
    {
        const auto file = folder.getChildFile ("jack-out.wav");
        juce::StringArray peaks;

        for (int attempt = 0; attempt < 3; ++attempt)
        {
            file.deleteFile();
            runTool ({"jack_rec", "-f", file.getFullPathName(), "-d", "1", "-b", "16", outputs[0], outputs[1]});
            juce::String output;

            if (runPython (channelPeaks, {file.getFullPathName()}, output) == 0)
            {
                peaks = juce::StringArray::fromTokens (output.trim(), " ", {});

                if (peaks.size() == 2 && peaks[0].getFloatValue() > 0.05f)
                    return peaks;
            }
        }

        return peaks;
    }

    std::unique_ptr<ScopedJackTestLock> jackLock;
};

TEST_F (JackBrowserPreview, ThePreviewPlaysTheFileAtItsLevelAndStopsWhenAsked)
{
    BrowserPanel panel (engine);
    const auto file = sine();
    ASSERT_TRUE (file.existsAsFile());

    const auto portsBefore = portsBeforeOpening();
    devices.initialise();
    ASSERT_EQ (devices.getCurrentDeviceTypeName(), "JACK") << devices.getLastError();
    const auto outputs = waitForNewOutputPorts (portsBefore);
    ASSERT_EQ (outputs.size(), 2) << outputs.joinIntoString (", ");

    panel.playPreview (file);
    ASSERT_TRUE (panel.isPreviewing());
    const auto peaks = record (outputs);
    ASSERT_EQ (peaks.size(), 2) << "no sine was recorded";
    EXPECT_NEAR (peaks[0].getFloatValue(), 0.5f, 0.03f);
    EXPECT_NEAR (peaks[1].getFloatValue(), 0.5f, 0.03f);

    panel.stopPreview();
    EXPECT_FALSE (panel.isPreviewing());
    const auto silent = record (outputs);
    EXPECT_TRUE (silent.isEmpty() || silent[0].getFloatValue() < 0.05f) << silent.joinIntoString (" ");

    // Files no format reads play nothing, and a preview that ran stops all the same.
    const auto midi = folder.getChildFile ("riff.mid");
    const auto m4a = folder.getChildFile ("song.m4a");
    midi.replaceWithText ("MThd");
    m4a.replaceWithText ("....ftypM4A ");

    for (const auto& unreadable : {midi, m4a})
    {
        panel.playPreview (file);
        panel.playPreview (unreadable);
        EXPECT_FALSE (panel.isPreviewing()) << unreadable.getFileName();
    }

    // Switching to the plugins tab stops the preview.
    panel.playPreview (file);
    panel.showTab (1);
    EXPECT_FALSE (panel.isPreviewing());
}
} // namespace
