/*
 * Checks how the volume plugin turns a fader level and a pan into a gain per channel, once through
 * rendered audio and once through its static gain functions alone. The audio test feeds blocks of
 * ones, so each output sample reads directly as the gain applied to it. The plugin's gain carries
 * over from one block to the next there, so the steps depend on their order.
 */
#include "engine/EngineTestSupport.h"

namespace engine::test
{

struct VolumeAndPanPluginTest : public EngineFixture
{
    /** Runs the plugin over a block of ones and returns it. */
    static juce::AudioBuffer<float> runOnes (VolumeAndPanPlugin& plugin, int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);

        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, numSamples);

        PluginRenderContext context;
        context.destBuffer = &buffer;
        context.bufferNumSamples = numSamples;
        plugin.applyToBuffer (context);
        return buffer;
    }
};

TEST_F (VolumeAndPanPluginTest, FaderChangesRampOverTwentyMillisecondsAndUnityIsUntouched)
{
    auto& edit = createEdit();
    auto plugin = edit.getPluginCache().createNewPlugin ("volume", {});
    auto& volume = dynamic_cast<VolumeAndPanPlugin&> (*plugin);
    volume.initialise ({48000.0, 4096, 0.0});

    juce::AudioBuffer<float> odd (2, 64);
    juce::Random random (7);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            odd.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

    auto copy = odd;
    PluginRenderContext context;
    context.destBuffer = &odd;
    context.bufferNumSamples = 64;
    volume.applyToBuffer (context);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (odd.getSample (ch, i), copy.getSample (ch, i)); // 0 dB, centre: bit for bit

    // The block before left the gain at 1, so this one shows the whole move: -20 dB is a gain of
    // 0.1, and sample 480 lies near (1 + 0.1) / 2 = 0.55.
    volume.setVolumeDb (-20.0f);
    const auto ramp = runOnes (volume, 2048);
    const auto target = juce::Decibels::decibelsToGain (-20.0f);

    EXPECT_NEAR (ramp.getSample (0, 0), 1.0f, 0.002f);
    EXPECT_NEAR (ramp.getSample (0, 480), (1.0f + target) / 2.0f, 0.01f); // halfway through the 960-sample ramp
    EXPECT_NEAR (ramp.getSample (0, 2047), target, 1.0e-4f);

    for (int i = 1; i < 2048; ++i)
        ASSERT_LE (ramp.getSample (0, i), ramp.getSample (0, i - 1) + 1.0e-7f) << i; // no step back up: no click

    volume.reset(); // a relocation jumps straight to the target
    // The reset after this change matters: without it the block would ramp down from 0.1 and its
    // magnitude would not be zero.
    volume.setVolumeDb (-100.0f);
    volume.reset();
    EXPECT_EQ (runOnes (volume, 16).getMagnitude (0, 16), 0.0f);
}

TEST_F (VolumeAndPanPluginTest, FaderLawAndBalancePan)
{
    struct Case
    {
        float db, pan, left, right;
    };

    // Pan only lowers the opposite side: 0.25 leaves right at 1 and takes left to 1 - 0.25 = 0.75.
    // Asking for 12 dB gives 1.9953, the gain of 6 dB, the top of the fader.
    const Case cases[]{{0.0f, 0.0f, 1.0f, 1.0f},   {6.0f, 0.0f, 1.9953f, 1.9953f}, {-6.0f, -1.0f, 0.5012f, 0.0f},
                       {0.0f, 0.25f, 0.75f, 1.0f}, {-100.0f, 0.0f, 0.0f, 0.0f},    {12.0f, 0.0f, 1.9953f, 1.9953f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.db) + " dB, pan " + juce::String (c.pan));
        const auto position = VolumeAndPanPlugin::dbToPosition (c.db);
        const auto [l, r] = VolumeAndPanPlugin::getChannelGains (VolumeAndPanPlugin::positionToDb (position), c.pan);
        EXPECT_NEAR (l, c.left, 1.0e-3f);
        EXPECT_NEAR (r, c.right, 1.0e-3f);
    }
}

} // namespace engine::test
