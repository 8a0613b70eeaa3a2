#include "engine/playback/LiveMidiFifo.h"

#include <gtest/gtest.h>

#include <thread>

namespace engine::test
{

// Stopping with "clear devices" empties the FIFOs while the device keeps draining them: the audio thread must then
// see each message once, in order, and never one from before a clear it already passed.
TEST (LiveMidiFifo, ClearingWhileTheAudioThreadDrainsKeepsTheOrder)
{
    constexpr int period = 16 * 127 * 128; // channel, velocity and note number
    LiveMidiFifo fifo;

    {
        // What was queued before a clear is gone; what came after stays.
        MidiMessageArray block;

        for (int note : {60, 62, 64})
            fifo.push (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), {});

        fifo.clear();
        fifo.push (juce::MidiMessage::noteOn (1, 67, (juce::uint8)100), {});
        fifo.drainInto (block, 0.0);
        ASSERT_EQ (block.size(), 1);
        EXPECT_EQ (block[0].getNoteNumber(), 67);
    }

    std::atomic<bool> producing{true};
    int outOfOrder = 0;

    std::thread audio (
        [&]
        {
            MidiMessageArray block (LiveMidiFifo::capacity + 16);
            int last = -1;

            while (producing.load() || fifo.getNumQueued() > 0)
            {
                block.clear();
                fifo.drainInto (block, 0.0);

                for (const auto& m : block)
                {
                    const auto seq = m.getNoteNumber() + 128 * (m.getVelocity() - 1) + 128 * 127 * (m.getChannel() - 1);

                    if (last >= 0 && ((seq - last + period) % period == 0 || (seq - last + period) % period > period / 2))
                        ++outOfOrder;

                    last = seq;
                }
            }
        });

    for (int i = 0, seq = 0; i < 1000000; ++i)
    {
        const auto message =
            juce::MidiMessage::noteOn (seq / (128 * 127) + 1, seq % 128, (juce::uint8)(seq / 128 % 127 + 1));

        if (fifo.push (message, {}))
            seq = (seq + 1) % period;

        if (i % 50 == 0)
            fifo.clear();
    }

    producing = false;
    audio.join();

    EXPECT_EQ (outOfOrder, 0);
    EXPECT_EQ (fifo.getNumQueued(), 0);
}

} // namespace engine::test
