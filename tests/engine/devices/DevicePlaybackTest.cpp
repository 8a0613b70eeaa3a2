#include "SineEditFixture.h"

using namespace engine;
using namespace engine::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 480; // 10 ms
constexpr double blockSeconds = blockSize / rate;
} // namespace

/** The sine edit played through the Null device in manual mode. */
struct DevicePlayback : public SineEditFixture
{
    DevicePlayback()
    {
        device = &openNull (rate, blockSize, 2, 2);
        transport().ensureContextAllocated();
    }

    /** Runs seconds of blocks and keeps the left output. */
    juce::AudioBuffer<float> run (double seconds)
    {
        const auto blocks = (int)std::lround (seconds / blockSeconds);
        juce::AudioBuffer<float> out (1, blocks * blockSize);

        for (int b = 0; b < blocks; ++b)
        {
            device->processBlocks (1);
            out.copyFrom (0, b * blockSize, device->getLastOutput(), 0, 0, blockSize);
        }

        return out;
    }

    NullAudioIODevice* device = nullptr;
};

// The transport itself through this device is covered with the playback tests; here the hub's own part.
TEST_F (DevicePlayback, ExtraCallbacksAndTheGlobalProcessorActOnThePlayingEdit)
{
    struct Case
    {
        const char* name;
        bool monoSum;
        double leftMean, rightMean;
    };

    // The callback's DC is on the left only; the mono sum after it shares it between both sides.
    const Case cases[] = {
        {"callback", false, 0.125, 0.0},
        {"callback then mono sum", true, 0.0625, 0.0625},
    };

    DcCallback dc (0.125f);
    devices.addAudioCallback (&dc);
    transport().play();
    run (0.1);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        devices.setGlobalOutputAudioProcessor (c.monoSum ? std::make_unique<MonoSumProcessor>() : nullptr);

        juce::AudioBuffer<float> out (2, (int)rate); // 440 whole cycles of the sine

        for (int pos = 0; pos < out.getNumSamples(); pos += blockSize)
        {
            device->processBlocks (1);

            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, pos, device->getLastOutput(), ch, 0, blockSize);
        }

        const double means[] = {c.leftMean, c.rightMean};

        for (int ch = 0; ch < 2; ++ch)
        {
            double sum = 0.0;

            for (int i = 0; i < out.getNumSamples(); ++i)
                sum += out.getSample (ch, i);

            EXPECT_NEAR (sum / out.getNumSamples(), means[ch], 2e-3) << "channel " << ch;
            EXPECT_GT (out.getMagnitude (ch, 0, out.getNumSamples()), (float)means[ch] + 0.1f) << "no sine";
        }
    }

    devices.removeAudioCallback (&dc);
    devices.setGlobalOutputAudioProcessor (nullptr);
}
