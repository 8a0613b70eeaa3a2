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

TEST_F (DevicePlayback, TransportThroughTheDevice)
{
    struct Case
    {
        const char* name;
        std::function<void (DevicePlayback&)> check;
    };

    const Case cases[] = {
        {"the loop wraps inside the loop",
         [] (DevicePlayback& f)
         {
             f.transport().setLoopRange ({1.0, 1.5});
             f.transport().setLooping (true);
             f.transport().setPosition (1.2);
             f.transport().play();
             int wraps = 0;
             double last = 0.0;

             for (int b = 0; b < 200; ++b)
             {
                 f.device->processBlocks (1);
                 const auto p = f.playhead();
                 EXPECT_GE (p.renderTime, 1.0);
                 EXPECT_LT (p.renderTime, 1.5);
                 wraps += p.renderTime < last ? 1 : 0;
                 last = p.renderTime;
             }

             EXPECT_GE (wraps, 3);
         }},
        {"stop, relocate and play take effect at once",
         [] (DevicePlayback& f)
         {
             f.transport().play();
             f.run (0.5);
             f.transport().stop();
             f.transport().setPosition (3.0);
             f.transport().play();
             EXPECT_TRUE (f.transport().isPlaying());
             EXPECT_DOUBLE_EQ (f.transport().getPosition(), 3.0);
             f.run (1.0);
             EXPECT_NEAR (f.transport().getPosition(), 4.0, 2 * blockSeconds);
         }},
        {"an extra callback's DC offset is in the sum",
         [] (DevicePlayback& f)
         {
             DcCallback dc (0.125f);
             f.devices.addAudioCallback (&dc);
             f.transport().play();
             const auto out = f.run (1.0); // 440 whole cycles of the sine
             f.devices.removeAudioCallback (&dc);

             double sum = 0.0;
             for (int i = 0; i < out.getNumSamples(); ++i)
                 sum += out.getSample (0, i);

             EXPECT_NEAR (sum / out.getNumSamples(), 0.125, 2e-3);
             EXPECT_GT (out.getMagnitude (0, out.getNumSamples() / 2, blockSize), 0.125f + 0.1f);
         }},
        {"a note injected while stopped sounds in the next block",
         [] (DevicePlayback& f)
         {
             EXPECT_EQ (f.run (0.1).getMagnitude (0, 0, blockSize * 10), 0.0f);
             f.track->injectLiveMidiMessage (juce::MidiMessage::noteOn (1, 81, (juce::uint8)127), {});
             EXPECT_GT (f.run (blockSeconds).getMagnitude (0, 0, blockSize), 0.1f);
             EXPECT_FALSE (f.transport().isPlaying());
         }},
        {"the count-in starts a bar early",
         [] (DevicePlayback& f)
         {
             f.engine.setCountInMode (1);
             f.transport().setPosition (4.0);
             ASSERT_TRUE (f.transport().record (false, true).wasOk());
             EXPECT_TRUE (f.transport().isCountingIn());
             EXPECT_NEAR (f.transport().getPosition(), 2.0, 1e-9); // one 4/4 bar at 120 BPM
             f.run (1.0);
             EXPECT_TRUE (f.transport().isCountingIn());
             f.run (1.1);
             EXPECT_FALSE (f.transport().isCountingIn());
             EXPECT_TRUE (f.transport().isRecording());
             EXPECT_NEAR (f.transport().getPosition(), 4.1, 2 * blockSeconds);
             f.engine.setCountInMode (0);
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.check (*this);
        transport().stop();
        transport().setLooping (false);
        transport().setPosition (0.0);
        run (0.05); // the stop's note-offs and release
    }
}
