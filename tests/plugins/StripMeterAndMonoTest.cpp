/*
 * Runs small buffers through two plugins and checks the samples that come out: the mono plugin
 * must replace the first two channels by their average, and the strip meter must leave the audio
 * alone while it keeps a peak per side. Both tests walk a table of cases and process each buffer
 * in place. The mono test uses one plugin for its whole table, while the meter test makes a fresh
 * one per case, because a peak outlives its block.
 */
#include "plugins/OwnPluginTestSupport.h"

#include "plugins/MonoPlugin.h"
#include "plugins/StripMeterPlugin.h"

namespace zell::test
{

using StripMeterAndMonoTest = OwnPluginFixture;

TEST_F (StripMeterAndMonoTest, MonoSumsTheFirstTwoChannels)
{
    struct Case
    {
        const char* name;
        int channels;
        std::vector<float> in; // the first sample of each channel
        std::vector<float> out;
    };

    // With two or more channels the sum is halved: (0.2 + 0.6) / 2 = 0.4 on both. A single channel
    // has no partner and isn't halved, so 0.7 stays 0.7.
    const Case cases[] = {
        {"opposite channels cancel", 2, {1.0f, -1.0f}, {0.0f, 0.0f}},
        {"a left-only signal halves on both", 2, {0.8f, 0.0f}, {0.4f, 0.4f}},
        {"one channel passes unchanged", 1, {0.7f}, {0.7f}},
        {"four channels: only the first two change", 4, {0.2f, 0.6f, 0.9f, -0.9f}, {0.4f, 0.4f, 0.9f, -0.9f}},
    };

    auto& edit = createEdit();
    auto mono = makePlugin<MonoPlugin> (edit);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto buffer = makeBuffer (c.channels, 64, [&c] (int ch, int) { return c.in[(size_t)ch]; });
        process (*mono, buffer);

        for (int ch = 0; ch < c.channels; ++ch)
        {
            // The input is constant over the block, so the first and last samples must agree; a
            // gain ramp or a block processed only in part would show here.
            EXPECT_FLOAT_EQ (buffer.getSample (ch, 0), c.out[(size_t)ch]);
            EXPECT_FLOAT_EQ (buffer.getSample (ch, 63), c.out[(size_t)ch]);
        }
    }
}

TEST_F (StripMeterAndMonoTest, StripMeterRecordsPeaksWithoutTouchingTheAudio)
{
    struct Case
    {
        const char* name;
        int channels;
        std::vector<std::vector<float>> blocks; // per block, the peak sample of each channel
        float left, right;                      // expected readings after all blocks
    };

    const Case cases[] = {
        {"each channel on its own", 2, {{0.5f, -0.25f}}, 0.5f, 0.25f},
        {"the largest of several blocks stays without a reader",
         2,
         {{0.9f, 0.1f}, {0.2f, 0.3f}, {0.0f, 0.0f}},
         0.9f,
         0.3f},
        {"one channel reports the same peak twice", 1, {{-0.6f}}, 0.6f, 0.6f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& edit = createEdit();
        auto meter = makePlugin<StripMeterPlugin> (edit);

        for (const auto& peaks : c.blocks)
        {
            // The peak sits on sample 64 alone, so the meter has to scan into the block to find
            // it. Readings are absolute: -0.25 reads as 0.25.
            auto buffer =
                makeBuffer (c.channels, 128, [&peaks] (int ch, int i) { return i == 64 ? peaks[(size_t)ch] : 0.01f; });
            const auto before = buffer;
            process (*meter, buffer);

            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < 128; ++i)
                    ASSERT_EQ (buffer.getSample (ch, i), before.getSample (ch, i));
        }

        EXPECT_FLOAT_EQ (takePeak (meter->peaks[0]), c.left);
        EXPECT_FLOAT_EQ (takePeak (meter->peaks[1]), c.right);
        EXPECT_FLOAT_EQ (takePeak (meter->peaks[0]), 0.0f); // a reading covers the blocks since the last one
    }
}

} // namespace zell::test
