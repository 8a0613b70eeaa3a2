#include "plugins/OwnPluginTestSupport.h"

#include "engine/model/AudioTrack.h"
#include "mixer/FactoryPresets.h"
#include "mixer/PluginPresets.h"

// Factory presets as they sound: offline renders through the engine's plugins, read with numpy.
namespace
{
struct PresetSound : public zell::test::OwnPluginFixture
{
    engine::Edit& edit = createEdit();
    engine::AudioTrack::Ptr track = addTrack (edit);

    /** The track's plugin of that type, in front of its fader. */
    engine::Plugin::Ptr insert (const juce::String& type)
    {
        auto plugin = edit.getPluginCache().createNewPlugin (type, {});
        track->pluginList.insertPlugin (plugin, 0);
        return plugin;
    }

    static const zell::FactoryPreset& preset (const juce::String& type, const juce::String& name)
    {
        const auto& presets = zell::factoryPresetsFor (type);
        const auto found = std::find_if (presets.begin(), presets.end(), [&] (auto& p) { return p.name == name; });
        EXPECT_NE (found, presets.end()) << name;
        return *found;
    }

    /** numpy's answer to a script over the left channel of a render (raw float32 in argv[1]). */
    juce::String numpy (const juce::AudioBuffer<float>& render, const juce::String& name, const juce::String& script)
    {
        juce::String output;
        EXPECT_EQ (engine::test::runPython (
                       "import sys, numpy as np\nx = np.fromfile(sys.argv[1], dtype=np.float32)\n" + script,
                       {writeRaw (render, name).getFullPathName()}, output),
                   0)
            << output;
        return output.trim();
    }
};

// "100% wet" leaves nothing of the impulse itself, only the reverb's tail; the default mix keeps the impulse.
TEST_F (PresetSound, AFullyWetReverbLeavesNoDryImpulseButATail)
{
    const auto impulse = getTempFolder ("fixtures").getChildFile ("impulse.wav");
    ASSERT_TRUE (writeWav (makeBuffer (2, 66150, [] (int, int i) { return i == 0 ? 0.9f : 0.0f; }), impulse));
    addWaveClip (*track, impulse, 0.0, 1.5);
    auto reverb = insert ("reverb");

    const auto script = "print('%.6f %.6f' % (np.abs(x[:32]).max(), np.sqrt(np.mean(x[4410:44100] ** 2))))\n";
    const auto dry =
        juce::StringArray::fromTokens (numpy (renderOffline (edit, {0.0, 1.5}), "reverb-default", script), " ", {});
    ASSERT_EQ (dry.size(), 2);
    EXPECT_GT (dry[0].getFloatValue(), 0.2f) << "the default mix keeps the impulse";

    zell::applyFactoryPreset (*reverb, preset ("reverb", "100% wet (for an FX channel)"));
    const auto wet =
        juce::StringArray::fromTokens (numpy (renderOffline (edit, {0.0, 1.5}), "reverb-wet", script), " ", {});
    ASSERT_EQ (wet.size(), 2);
    EXPECT_LT (wet[0].getFloatValue(), 0.01f) << "a dry impulse at t = 0";
    EXPECT_GT (wet[1].getFloatValue(), 1.0e-4f) << "no tail";
}

// "Telephone / lo-fi" keeps the middle: noise below 400 Hz and above 3.5 kHz ends 10 dB or more under 1.5 kHz.
TEST_F (PresetSound, TheTelephoneEqualiserKeepsOnlyTheMiddle)
{
    const auto noise = getTempFolder ("fixtures").getChildFile ("noise.wav");
    ASSERT_TRUE (runSox ({"-n", "-r", "44100", "-b", "32", "-e", "floating-point", "-c", "2", noise.getFullPathName(),
                          "synth", "3", "whitenoise", "vol", "0.3"}));
    addWaveClip (*track, noise, 0.0, 3.0);
    auto eq = insert ("4bandEq");
    zell::applyFactoryPreset (*eq, preset ("4bandEq", "Telephone / lo-fi"));

    const auto bands = juce::StringArray::fromTokens (numpy (renderOffline (edit, {0.0, 3.0}), "telephone", R"(
n = 8192
frames = [x[i:i + n] * np.hanning(n) for i in range(4410, len(x) - n, n // 2)]
power = np.mean([np.abs(np.fft.rfft(f)) ** 2 for f in frames], axis=0)
hz = np.fft.rfftfreq(n, 1 / 44100)
band = lambda lo, hi: 10 * np.log10(np.mean(power[(hz >= lo) & (hz < hi)]))
print('%.2f %.2f %.2f' % (band(20, 400), band(1400, 1600), band(3500, 20000)))
)"),
                                                      " ", {});
    ASSERT_EQ (bands.size(), 3);
    const auto low = bands[0].getDoubleValue(), middle = bands[1].getDoubleValue(), high = bands[2].getDoubleValue();
    EXPECT_GE (middle - low, 10.0) << bands.joinIntoString (" ");
    EXPECT_GE (middle - high, 10.0) << bands.joinIntoString (" ");
}
} // namespace
