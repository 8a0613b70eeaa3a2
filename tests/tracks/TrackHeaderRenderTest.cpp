/*
 * Shows that mono, volume and pan on a track header reach the rendered sound. The source has a
 * different tone in each channel, 440 Hz on the left and 660 Hz on the right, so a measurement
 * tells where each channel's sound went. After each change the edit is rendered again, both
 * channels are written as raw files, and numpy returns their peak and tone levels.
 */
#include "../engine/playback/PlaybackTestSupport.h"

#include "engine/model/AudioTrack.h"
#include "plugins/OwnPluginTypes.h"
#include "tracks/TrackHeaderComponent.h"
#include "tracks/TrackHeaderRules.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
/** numpy: per channel, the peak in dB and the level in dB of each given tone (a Hann-windowed spectrum). */
const char* toneScript = R"(
import sys, numpy as np
rate = float(sys.argv[3])
for path in sys.argv[1:3]:
    x = np.fromfile(path, dtype=np.float32).astype(np.float64)[4410:-4410]
    w = np.hanning(len(x))
    spectrum = np.abs(np.fft.rfft(x * w)) * 2 / w.sum()
    freqs = np.fft.rfftfreq(len(x), 1.0 / rate)
    tones = [20 * np.log10(max(spectrum[np.abs(freqs - float(f)) < 3].max(), 1e-12)) for f in sys.argv[4:]]
    print(' '.join('%.3f' % v for v in [20 * np.log10(max(np.abs(x).max(), 1e-12))] + tones))
)";

// As the first base of the fixture it starts JUCE's GUI before the engine exists and ends it
// afterwards, which the header component needs.
struct GuiFirst
{
    juce::ScopedJuceInitialiser_GUI gui;
};

struct TrackHeaderRenderTest : protected GuiFirst, public engine::test::PlaybackFixture
{
    TrackHeaderRenderTest()
    {
        zell::registerOwnPluginTypes (engine);
        const auto file = getTempFolder ("header-render").getChildFile ("tones.wav");
        // sox writes 2 seconds of stereo in 32-bit float, one sine for each channel, lowered by 9
        // dB.
        EXPECT_TRUE (runSox ({"-n", "-r", "44100", "-b", "32", "-e", "floating-point", "-c", "2",
                              file.getFullPathName(), "synth", "2", "sine", "440", "sine", "660", "gain", "-9"}));
        track = addTrack (edit);
        addWaveClip (*track, file, 0.0, 2.0);
        header = std::make_unique<TrackHeaderComponent> (*track);
    }

    // The header refers to the track, so it goes first, while the track and the edit are still
    // there.
    ~TrackHeaderRenderTest() override { header.reset(); }

    struct Channel
    {
        double peak, at440, at660;
    };

    /** The rendered left and right channels, measured with numpy. */
    std::array<Channel, 2> render (const juce::String& name)
    {
        // Renders the full 2 seconds. The script then drops 4410 samples at either end, 0.1
        // seconds at 44100 Hz, so the edges do not disturb the levels.
        const auto rendered = renderOffline (edit, {0.0, 2.0});
        juce::String output;
        EXPECT_EQ (
            engine::test::runPython (toneScript,
                                     {writeRaw (rendered, name + "-l", 0).getFullPathName(),
                                      writeRaw (rendered, name + "-r", 1).getFullPathName(), "44100", "440", "660"},
                                     output),
            0)
            << output;
        std::array<Channel, 2> channels{};
        const auto lines = juce::StringArray::fromLines (output.trim());

        // If the script failed, the missing channels keep the zeros they were initialised with.
        for (int i = 0; i < 2 && i < lines.size(); ++i)
        {
            const auto v = juce::StringArray::fromTokens (lines[i], " ", "");
            // The order follows the script's output: the peak, then the tones as they were passed,
            // 440 before 660.
            channels[(size_t)i] = {v[0].getDoubleValue(), v[1].getDoubleValue(), v[2].getDoubleValue()};
        }

        return channels;
    }

    engine::Edit& edit = createEdit();
    engine::AudioTrack::Ptr track;
    std::unique_ptr<TrackHeaderComponent> header;
};

TEST_F (TrackHeaderRenderTest, MonoVolumeAndPanChangeTheRenderedSound)
{
    const auto plain = render ("plain");
    EXPECT_LT (plain[0].at660, plain[0].at440 - 40.0); // left holds 440 Hz only
    EXPECT_LT (plain[1].at440, plain[1].at660 - 40.0);

    zell::setTrackMono (*track, true);
    const auto mono = render ("mono");
    // Equal peaks alone would also fit two channels with different tones, so the tones are checked
    // one by one below.
    EXPECT_NEAR (mono[0].peak, mono[1].peak, 0.01);

    for (const auto& channel : mono)
    {
        // Each tone at half its level in both channels.
        EXPECT_NEAR (channel.at440, plain[0].at440 - 6.02, 0.2);
        // Mono is half the sum of left and right, and a factor of 0.5 is 20 log10(0.5) = -6.02 dB.
        // The right channel is the reference for 660 Hz.
        EXPECT_NEAR (channel.at660, plain[1].at660 - 6.02, 0.2);
    }

    zell::setTrackMono (*track, false);
    const auto back = render ("back");
    // Turning mono off must restore the separate channels and leave no loss of level behind.
    EXPECT_NEAR (back[0].at440, plain[0].at440, 0.05);
    EXPECT_LT (back[0].at660, back[0].at440 - 40.0);

    // The synchronous notification runs the slider's listeners inside this call, so the track has
    // the new value before the render.
    header->volumeSlider.setValue (-6.0, juce::sendNotificationSync);
    const auto quieter = render ("quieter");
    EXPECT_NEAR (quieter[0].peak - plain[0].peak, -6.0, 0.1);
    EXPECT_NEAR (quieter[1].peak - plain[1].peak, -6.0, 0.1);

    // The volume goes back to 0 dB so that the pan is measured by itself.
    header->volumeSlider.setValue (0.0, juce::sendNotificationSync);
    header->panSlider.setValue (-1.0, juce::sendNotificationSync);
    const auto left = render ("left");
    EXPECT_LE (left[1].peak, left[0].peak - 40.0);
}
} // namespace
