/*
 * Drives recording, input monitoring and a played instrument together through loop wraps, and
 * checks that processing blocks neither allocates nor locks. Setup, note injection and waiting for
 * the writer stay outside the counted scope, and each block's counts are gathered in one
 * SeenOnAudioThread. The closing checks on output, clip and takes show that the counted blocks did
 * real work.
 */
#include "engine/devices/VirtualMidiInputDevice.h"
#include "engine/playback/SeenOnAudioThread.h"
#include "engine/recording/RecordingTestSupport.h"

namespace engine::test
{

using RecordingAllocationTest = RecordingFixture;

TEST_F (RecordingAllocationTest, RecordingAndMonitoringAllocateAndLockNothingOnTheAudioThread)
{
    start();
    useStereoPair (false);
    auto second = edit->insertNewAudioTrack ({});
    second->pluginList.insertPlugin (edit->getPluginCache().createNewPlugin (TestSinePlugin::xmlTypeName, {}), 0);

    // A mono input recorded and monitored, the second mono input recorded onto another track, and a
    // monitored keyboard playing an instrument, all through loop wraps (a new file per pass).
    arm ("wavein:0", *track);
    arm ("wavein:1", *second);
    engine.getDeviceManager().findWaveInputDevice ("wavein:0")->setMonitorMode (MonitorMode::on);
    auto& keyboard = engine.getDeviceManager().createVirtualMidiInput ("Keys");
    keyboard.setEnabled (true);
    keyboard.setMonitorMode (MonitorMode::on);
    arm (VirtualMidiInputDevice::makeDeviceID ("Keys"), *second);
    context->rebuildGraphNow();

    device->setInputGenerator (
        [] (float* const* channels, int numChannels, int numSamples, juce::int64 position)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < numSamples; ++i)
                    channels[ch][i] = 0.25f * (float)std::sin (0.01 * (double)(position + i));
        });

    auto& transport = edit->getTransport();
    transport.setLoopRange ({0.5, 1.0});
    transport.setLooping (true);
    ASSERT_TRUE (transport.record().wasOk());
    // These two blocks run before counting begins, so the first blocks after record() are left
    // out.
    runBlocks (2);

    SeenOnAudioThread seen (engine);

    for (int b = 0; b < 600; ++b)
    {
        // Notes start at blocks 0, 80, 160 and stop at 40, 120, 200, so the instrument both sounds
        // and rests while blocks are counted.
        if (b % 40 == 0)
            keyboard.injectMidiMessage (b % 80 == 0 ? juce::MidiMessage::noteOn (1, 64, (juce::uint8)100)
                                                    : juce::MidiMessage::noteOff (1, 64));

        {
            // The scope holds just one processBlocks() call, and the counts are read before it
            // closes.
            const ScopedAllocationCounter counter;
            ASSERT_EQ (device->processBlocks (1), 1);
            seen.add (counter.getCounts());
        }

        if (b % 100 == 99) // the writer keeps up in real time; here blocks come faster
            waitForWriter();
    }

    EXPECT_TRUE (seen.isClean()) << seen.describe();
    EXPECT_GT (device->getLastOutput().getMagnitude (0, 0, blockSize), 0.0f);
    transport.stop();
    EXPECT_EQ (getWaveClips (*track).size(), 1u);
    // Six takes prove that the loop wrapped repeatedly while counting, with a file change at each
    // wrap.
    EXPECT_GE (getWaveClips (*track).front()->getTakeDescriptions().size(), 6);
    EXPECT_TRUE (alerts.alerts.isEmpty()) << alerts.alerts.joinIntoString ("\n");
}

} // namespace engine::test
