/*
 * Checks how mono and stereo clips pass through effects of one, two and four channels and arrive
 * at the two output channels. A test effect halves the first two channels, overwrites further ones
 * and remembers what it was given. Each case renders offline and compares its peaks with those of
 * the first case, a mono clip with no effect, so that case must stay first in the table.
 */
#include "engine/playback/PlaybackTestSupport.h"

namespace engine::test
{

/** A test-only effect of a chosen width: halves every channel it is given and writes full scale into any channel
    past the second, after noting what came in there. Type "testWidth". */
class TestWidthPlugin : public Plugin
{
public:
    explicit TestWidthPlugin (const PluginCreationInfo& info)
        : Plugin (info)
    {
    }

    ~TestWidthPlugin() override { notifyListenersOfDeletion(); }

    static constexpr const char* xmlTypeName = "testWidth";
    juce::String getName() const override { return "Test Width"; }
    juce::String getPluginType() const override { return xmlTypeName; }
    // Ignores the number of inputs, so that a test alone decides the width. It has to be set
    // before the render starts.
    int getNumOutputChannelsGivenInputs (int) override { return width; }

    void applyToBuffer (const PluginRenderContext& c) override
    {
        auto& buffer = *c.destBuffer;
        channelsSeen = buffer.getNumChannels();

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            if (ch >= 2)
            {
                // Measured before the fill below overwrites the input. The maximum is kept over
                // all blocks, so a single block with sound in it is enough to fail the check.
                extraInputPeak =
                    std::max (extraInputPeak, buffer.getMagnitude (ch, c.bufferStartSample, c.bufferNumSamples));
                // Full scale makes a leak plain: if such a channel were mixed into left or right,
                // the peaks would no longer match the table.
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch, c.bufferStartSample), 1.0f,
                                                   c.bufferNumSamples);
            }
            else
            {
                buffer.applyGain (ch, c.bufferStartSample, c.bufferNumSamples, 0.5f);
            }
        }
    }

    int width = 2, channelsSeen = 0;
    float extraInputPeak = 0.0f;
};

struct ChannelWidthTest : public PlaybackFixture
{
    static constexpr double rate = 44100.0;

    ChannelWidthTest()
    {
        // Registered before any test body runs, because the tests create the effect through the
        // plugin cache by its type name.
        engine.getPluginManager().createBuiltInType ({TestWidthPlugin::xmlTypeName, [] (const PluginCreationInfo& info)
                                                      { return Plugin::Ptr (new TestWidthPlugin (info)); }});
    }

    /** A stereo file with the sine on the left and silence on the right. */
    juce::File makeLeftOnlySine()
    {
        auto file = getTempFolder ("fixtures").getChildFile ("left only.wav");
        // The remix step takes the left side from the generated channel and makes the right one
        // silent; norm then brings the peak to 0 dB.
        EXPECT_TRUE (runSox ({"-n", "-r", "44100", "-b", "32", "-e", "floating-point", "-c", "2",
                              file.getFullPathName(), "synth", "1", "sine", "441", "remix", "1", "0", "norm", "0"}));
        return file;
    }
};

TEST_F (ChannelWidthTest, MonoSourcesAndPluginsOfAnyWidthAreHeardOnBothSides)
{
    const auto mono = makeSine ("mono width", 441.0, 1.0);
    const auto leftOnly = makeLeftOnlySine();

    struct Case
    {
        const char* name;
        bool stereoFile;
        int pluginWidth;   // 0: no plugin
        float left, right; // peaks against the mono clip's with no plugin
    };

    // The effect halves what it gets, hence 0.5. For the left-only clip, a mono effect first gets
    // the average of both sides, (1 + 0) / 2 = 0.5, and halves it to 0.25, which is then heard on
    // both sides.
    const Case cases[] = {
        {"a mono clip alone", false, 0, 1.0f, 1.0f},
        {"a mono clip through a stereo effect", false, 2, 0.5f, 0.5f},
        {"a mono clip through a mono effect", false, 1, 0.5f, 0.5f},
        {"a mono clip through a four-channel effect", false, 4, 0.5f, 0.5f},
        {"a left-only stereo clip through a stereo effect", true, 2, 0.5f, 0.0f},
        {"a left-only stereo clip through a mono effect: the sides are mixed", true, 1, 0.25f, 0.25f},
    };

    float reference = 0.0f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& edit = createEdit();
        auto track = addTrack (edit);
        addWaveClip (*track, c.stereoFile ? leftOnly : mono, 0.0, 1.0);
        TestWidthPlugin* plugin = nullptr;

        if (c.pluginWidth > 0)
        {
            auto p = track->pluginList.insertPlugin (
                edit.getPluginCache().createNewPlugin (TestWidthPlugin::xmlTypeName, {}), 0);
            plugin = dynamic_cast<TestWidthPlugin*> (p.get());
            ASSERT_NE (plugin, nullptr);
            plugin->width = c.pluginWidth;
        }

        const auto out = renderOffline (edit, {0.0, 1.0}, rate);
        // The middle of the clip is measured, away from its start and end.
        const auto left = peakBetween (out, rate, 0.2, 0.8, 0), right = peakBetween (out, rate, 0.2, 0.8, 1);

        if (reference == 0.0f)
            reference = left;

        // Keeps a silent first render from passing as a reference and from being divided by.
        ASSERT_GT (reference, 0.1f);
        EXPECT_NEAR (left / reference, c.left, 0.01f);
        EXPECT_NEAR (right / reference, c.right, 0.01f);

        if (!c.stereoFile)
        {
            // Counts samples that are not exactly equal over the whole render, including the edges
            // that the peak windows leave out.
            int differing = 0;

            for (int i = 0; i < out.getNumSamples(); ++i)
                differing += out.getSample (0, i) != out.getSample (1, i);

            EXPECT_EQ (differing, 0) << "a mono source is the same on both sides";
        }

        if (plugin != nullptr)
        {
            // The count starts at 0, so this also shows that the effect was run at all.
            EXPECT_EQ (plugin->channelsSeen, c.pluginWidth) << "the plugin runs at its own width";
            EXPECT_EQ (plugin->extraInputPeak, 0.0f) << "inputs past the second are silent";
        }
    }
}

} // namespace engine::test
