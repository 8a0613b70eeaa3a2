/*
 * Tests how a device manager mixes, notifies, saves and restores, using a Null device that needs
 * no sound card. The fixture gives a test its own settings folder and engine; openNull() stores a
 * setup there and then initialises the manager, which reads it. In manual mode blocks run when the
 * test calls processBlocks(), so sample values and counters can be compared exactly. The threading
 * tests let the device run by itself and use atomics and events to catch it inside a block.
 * Objects registered with the manager are locals of the test, so they are removed again before
 * they go out of scope.
 */
#include "DeviceTestSupport.h"

#include "engine/devices/VirtualMidiInputDevice.h"
#include "engine/devices/WaveInputDevice.h"

#include <thread>

using namespace engine;
using namespace engine::test;

using DeviceHub = NullDeviceFixture;

namespace
{
/** Spins until the condition holds; false after 10 s, so a fault fails the test instead of hanging it. */
template <typename Condition>
bool spinUntil (Condition&& condition)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 10000.0;

    while (!condition())
    {
        // The condition is tested before the clock, so one that already holds succeeds whatever
        // the time.
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;

        std::this_thread::yield();
    }

    return true;
}
} // namespace

// Each case registers a different mix of the three stages, runs some blocks and compares the
// output. With all three, the left is 0.25 + 0.2 = 0.45 and the right -0.25, which the mono sum
// turns into 0.5 * (0.45 - 0.25) = 0.1 on both sides.
TEST_F (DeviceHub, MixesRenderersThenExtraCallbacksThenTheGlobalProcessor)
{
    struct Case
    {
        const char* name;
        bool renderer, callback, monoSum;
        float left, right;
    };

    // The callback's DC sits on the left only, so a mono sum before it would leave the right silent.
    const Case cases[] = {
        {"nothing registered", false, false, false, 0.0f, 0.0f},
        {"renderer", true, false, false, 0.25f, -0.25f},
        {"renderer and callback", true, true, false, 0.45f, -0.25f},
        {"mono sum after both", true, true, true, 0.1f, 0.1f},
        {"callback and mono sum", false, true, true, 0.1f, 0.1f},
    };

    auto& device = openNull();
    ConstantRenderer renderer ({0.25f, -0.25f});
    // DcCallback assigns its samples where the renderer adds. The expected 0.45 therefore also
    // shows that the callback gets a buffer of its own that is mixed in afterwards; writing over
    // the renderer's output would leave 0.2.
    DcCallback callback (0.2f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        if (c.renderer)
            devices.addBlockRenderer (renderer);
        if (c.callback)
            devices.addAudioCallback (&callback);
        if (c.monoSum)
            devices.setGlobalOutputAudioProcessor (std::make_unique<MonoSumProcessor>());

        ASSERT_EQ (device.processBlocks (3), 3);
        const auto& out = device.getLastOutput();
        ASSERT_EQ (out.getNumChannels(), 2);

        // First, middle and last sample of the 256-sample block, so a block filled only in part is
        // noticed.
        for (int i : {0, 128, 255})
        {
            EXPECT_NEAR (out.getSample (0, i), c.left, 1e-6f);
            EXPECT_NEAR (out.getSample (1, i), c.right, 1e-6f);
        }

        // All three are taken off whatever the case added, so removing something that was not
        // registered has to be harmless. Without this the next case would start with leftovers.
        devices.removeBlockRenderer (renderer);
        devices.removeAudioCallback (&callback);
        devices.setGlobalOutputAudioProcessor (nullptr);
    }

    EXPECT_EQ (devices.getGlobalOutputAudioProcessor(), nullptr);
}

TEST_F (DeviceHub, CallbacksAndRenderersAreToldOfStartsStopsAndRestarts)
{
    auto& device = openNull (48000.0, 256);
    ConstantRenderer renderer ({0.5f});
    DcCallback callback (0.1f);

    devices.addBlockRenderer (renderer);
    devices.addAudioCallback (&callback);
    devices.setGlobalOutputAudioProcessor (std::make_unique<MonoSumProcessor>());
    // The device is already running, so registering alone delivers the start call; no block has
    // been processed yet.
    EXPECT_EQ (renderer.starts, 1);
    EXPECT_EQ (callback.starts, 1);
    EXPECT_EQ (renderer.sampleRate, 48000.0);
    EXPECT_EQ (renderer.blockSize, 256);

    device.processBlocks (10);
    // 10 blocks of 256 samples make 2560.
    EXPECT_EQ (devices.getStreamTimeSamples(), 2560);
    EXPECT_DOUBLE_EQ (devices.getStreamTimeSeconds(), 2560.0 / 48000.0);
    EXPECT_EQ (renderer.lastBlockCounter, devices.getBlockCounter());
    // Kept because the block counter carries on across the restart below, while the stream time
    // goes back to zero.
    const auto countBefore = devices.getBlockCounter();

    // A new rate and block size restarts the device: everyone hears of it and the stream time starts again.
    auto setup = devices.deviceManager.getAudioDeviceSetup();
    setup.sampleRate = 96000.0;
    setup.bufferSize = 512;
    // setAudioDeviceSetup() returns an error text, so an empty string means success.
    ASSERT_TRUE (devices.deviceManager.setAudioDeviceSetup (setup, true).isEmpty());

    EXPECT_EQ (renderer.stops, 1);
    EXPECT_EQ (renderer.starts, 2);
    EXPECT_EQ (callback.stops, 1);
    EXPECT_EQ (callback.starts, 2);
    EXPECT_EQ (renderer.sampleRate, 96000.0);
    EXPECT_EQ (renderer.blockSize, 512);
    EXPECT_EQ (devices.getSampleRate(), 96000.0);
    EXPECT_EQ (devices.getBlockSize(), 512);
    EXPECT_EQ (devices.getStreamTimeSamples(), 0);
    // The processor stays installed through the restart but has to be prepared again, or it would
    // go on working at the old rate.
    EXPECT_EQ (dynamic_cast<MonoSumProcessor*> (devices.getGlobalOutputAudioProcessor())->preparedRate, 96000.0);

    // The device is fetched anew, so the test does not depend on the same object surviving the
    // restart. Four blocks of 512 samples give the 2048 expected below.
    ASSERT_EQ (devices.getNullDevice()->processBlocks (4), 4);
    EXPECT_EQ (devices.getStreamTimeSamples(), 2048);
    EXPECT_DOUBLE_EQ (devices.getStreamTimeSeconds(), 2048.0 / 96000.0);
    EXPECT_EQ (devices.getBlockCounter(), countBefore + 4);
    EXPECT_EQ (devices.getNullDevice()->getLastOutput().getNumSamples(), 512);

    devices.removeAudioCallback (&callback);
    devices.removeBlockRenderer (renderer);
    // One stop came from the restart and one from the removal, which matches the two starts.
    EXPECT_EQ (callback.stops, 2);
    EXPECT_EQ (renderer.stops, 2);
}

TEST_F (DeviceHub, RemovalWaitsUntilTheAudioThreadHasLeft)
{
    // A threaded device running fast: after removal returns, the callback must never run again.
    engine.getPropertyStorage().setXmlProperty (SettingID::audiosettings, nullDeviceSetup (48000.0, 64));
    // Initialised directly because openNull() would switch on manual mode, and this test needs the
    // device's own thread.
    devices.initialise (2, 2);
    auto* device = devices.getNullDevice();
    ASSERT_NE (device, nullptr);
    ASSERT_FALSE (device->isManualMode());
    device->setSpeed (0.0);

    // Repeated with new objects, since a race may not show in one round. They are destroyed at the
    // end of the round, so a late call would reach freed memory.
    for (int round = 0; round < 20; ++round)
    {
        auto callback = std::make_unique<DcCallback> (0.3f);
        auto renderer = std::make_unique<ConstantRenderer> (std::vector<float>{0.1f});
        devices.addAudioCallback (callback.get());
        devices.addBlockRenderer (*renderer);

        // Both have to be in use by the audio thread first; removing something that has not run
        // yet would test nothing.
        ASSERT_TRUE (spinUntil ([&] { return callback->blocks.load() > 0 && renderer->blocks.load() > 0; }));

        devices.removeAudioCallback (callback.get());
        devices.removeBlockRenderer (*renderer);
        // Read after both removals have returned, so from here on the counts must stand still.
        const int callbackBlocks = callback->blocks.load(), rendererBlocks = renderer->blocks.load();
        const auto counter = devices.getBlockCounter();

        // Three further blocks show that the audio thread is still running. Without them the
        // unchanged counts could just mean that no block had come along.
        ASSERT_TRUE (spinUntil ([&] { return devices.getBlockCounter() >= counter + 3; }));

        EXPECT_EQ (callback->blocks.load(), callbackBlocks);
        EXPECT_EQ (renderer->blocks.load(), rendererBlocks);
        EXPECT_EQ (callback->stops, 1);
        EXPECT_EQ (renderer->stops, 1);
    }
}

TEST_F (DeviceHub, RemovalWaitsOutABlockThatTakesLong)
{
    // A block that runs long (a slow device, large buffers, a heavy plugin) is still inside the renderer.
    struct SlowRenderer : public ConstantRenderer
    {
        SlowRenderer()
            : ConstantRenderer ({0.1f})
        {
        }

        void renderBlock (const DeviceBlock& block) noexcept override
        {
            // exchange() returns the old value, so only the first block is held and later ones
            // pass straight through.
            if (!held.exchange (true))
            {
                inside = true;
                // The wait is limited to 10 s so that a missing signal cannot block the audio
                // thread for good.
                release.wait (10000);
                inside = false;
            }

            ConstantRenderer::renderBlock (block);
        }

        std::atomic<bool> held{false}, inside{false};
        juce::WaitableEvent release;
    };

    auto& device = openNull();
    // From here the device runs blocks by itself; in manual mode the held block would stop the
    // test's own thread.
    device.setManualMode (false);
    SlowRenderer renderer;
    devices.addBlockRenderer (renderer);
    ASSERT_TRUE (spinUntil ([&] { return renderer.inside.load(); }));

    // The signal has to come from another thread, because the test's thread is blocked in
    // removeBlockRenderer() until the held block ends.
    std::thread releaser (
        [&]
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (600));
            renderer.release.signal();
        });

    devices.removeBlockRenderer (renderer);
    // The release comes about 600 ms after the block was entered. A removal that returned without
    // waiting would still find the flag set.
    EXPECT_FALSE (renderer.inside.load());
    // The thread refers to the renderer, so it must finish before the renderer is destroyed.
    releaser.join();
    devices.closeDevices();
}

TEST_F (DeviceHub, SettingsSurviveANewEngine)
{
    // Four inputs come up as two stereo pairs. The IDs count channels from zero, so "wavein:2+3"
    // is the third and fourth channel.
    openNull (88200.0, 1024, 4, 2);
    ASSERT_EQ (devices.getNumWaveInputDevices(), 2);
    auto* first = devices.findWaveInputDevice ("wavein:0+1");
    ASSERT_NE (first, nullptr);
    first->setRecordAdjustmentDb (-6.0f);
    first->setMonitorMode (MonitorMode::on);
    // Splitting the pair replaces it with "wavein:2" and "wavein:3". This has to come first, as
    // the next line looks up one of the halves.
    devices.findWaveInputDevice ("wavein:2+3")->setStereoPair (false);
    devices.findWaveInputDevice ("wavein:3")->setEnabled (false);

    auto& keyboard = devices.createVirtualMidiInput ("Keys");
    keyboard.setMergingRecordings (false);
    keyboard.setEnabled (false);
    devices.saveSettings();
    devices.closeDevices();

    // A second engine with its own storage object on the same folder, so it can only know what was
    // saved there. HeadlessBehaviour leaves the devices closed, which allows manual mode to be set
    // before initialise().
    Engine second (std::make_unique<FolderStorage> (folder), nullptr, std::make_unique<HeadlessBehaviour>());
    auto& reopened = second.getDeviceManager();
    reopened.getNullDeviceType().setManualModeForNewDevices (true);
    reopened.initialise (4, 2);

    EXPECT_EQ (reopened.getCurrentDeviceTypeName(), "Null");
    EXPECT_EQ (reopened.getSampleRate(), 88200.0);
    EXPECT_EQ (reopened.getBlockSize(), 1024);
    // One pair and two single channels: the split was restored too, otherwise there would be 2.
    ASSERT_EQ (reopened.getNumWaveInputDevices(), 3);
    EXPECT_EQ (reopened.getWaveInputDevice (0)->getDeviceID(), "wavein:0+1");
    EXPECT_EQ (reopened.getWaveInputDevice (0)->getName(), "Input 1 + Input 2");
    EXPECT_FLOAT_EQ (reopened.getWaveInputDevice (0)->getRecordAdjustmentDb(), -6.0f);
    EXPECT_EQ (reopened.getWaveInputDevice (0)->getMonitorMode(), MonitorMode::on);
    EXPECT_TRUE (reopened.findWaveInputDevice ("wavein:2")->isEnabled());
    EXPECT_FALSE (reopened.findWaveInputDevice ("wavein:3")->isEnabled());

    // Creating an input under the same name brings back the state saved for that name.
    auto& keys = reopened.createVirtualMidiInput ("Keys");
    EXPECT_FALSE (keys.isEnabled());
    EXPECT_FALSE (keys.isMergingRecordings());
}

TEST_F (DeviceHub, UnusableSavedSettingsFallBackToAWorkingDevice)
{
    ScopedJackTestLock jackLock; // the fall-back may pick JACK

    struct Case
    {
        const char* name;
        const char* xml;
    };

    const Case cases[] = {
        {"missing device", "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"No such card\"/>"},
        {"unknown type", "<DEVICESETUP deviceType=\"CoreAudio\" audioOutputDeviceName=\"Built-in\"/>"},
        {"not a setup", "<SOMETHINGELSE/>"},
    };

    // Which device gets picked depends on the machine, so the checks ask only that one opens, has
    // a rate and is playing.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        engine.getPropertyStorage().setXmlProperty (SettingID::audiosettings, *juce::parseXML (c.xml));
        devices.initialise();

        ASSERT_NE (devices.getCurrentDevice(), nullptr) << devices.getLastError();
        EXPECT_GT (devices.getSampleRate(), 0.0);
        EXPECT_TRUE (devices.getCurrentDevice()->isPlaying());
        // Closed so that the next case has to open a device from its own settings and cannot pass
        // on the one left open here.
        devices.closeDevices();
    }
}

TEST_F (DeviceHub, WaveInputsApplyTheirGainAndFeedTheirMeters)
{
    auto& device = openNull (48000.0, 256, 4, 2);
    // Channel index 3 gets the opposite sign, so reading the wrong channel shows up as a wrong
    // value.
    device.setInputGenerator (
        [] (float* const* channels, int numChannels, int numSamples, juce::int64)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                juce::FloatVectorOperations::fill (channels[ch], ch == 3 ? -0.5f : 0.5f, numSamples);
        });

    devices.findWaveInputDevice ("wavein:2+3")->setStereoPair (false);
    ASSERT_EQ (devices.getNumWaveInputDevices(), 3);

    struct Case
    {
        const char* id;
        float adjustDb;
        bool enabled;
        float expectedSample;
    };

    // The generator's level is 0.5, so -6 dB gives about 0.5 * 0.501 = 0.251. The last input is
    // disabled, and its sample value is not compared; its meter is checked instead.
    const Case cases[] = {
        {"wavein:0+1", 0.0f, true, 0.5f},
        {"wavein:2", -6.0f, true, 0.5f * juce::Decibels::decibelsToGain (-6.0f)},
        {"wavein:3", 6.0f, false, 0.0f},
    };

    std::vector<std::unique_ptr<LevelMeasurer::Client>> meters;

    for (const auto& c : cases)
    {
        auto* input = devices.findWaveInputDevice (c.id);
        ASSERT_NE (input, nullptr) << c.id;
        input->setRecordAdjustmentDb (c.adjustDb);
        input->setEnabled (c.enabled);
        // Held by pointer so that a client keeps its address while the vector grows; the same
        // object is handed to removeClient() later.
        meters.push_back (std::make_unique<LevelMeasurer::Client>());
        input->getLevelMeasurer().addClient (*meters.back());
    }

    device.processBlocks (2);

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.id);
        auto* input = devices.findWaveInputDevice (c.id);

        if (c.enabled)
        {
            EXPECT_NEAR (input->getLastBlock().getSample (0, 100), c.expectedSample, 1e-6f);
            // The meter reads decibels: 0.5 is about -6.02 dB, and the input turned down by 6 dB
            // reads about -12.02 dB.
            EXPECT_NEAR (meters[i]->getAndClearAudioLevel (0), juce::Decibels::gainToDecibels (c.expectedSample),
                         0.01f);
        }
        else
        {
            // -100 dB is the floor of the scale, so nothing reached the meter although the device
            // delivered a signal on that channel.
            EXPECT_EQ (meters[i]->getAndClearAudioLevel (0), -100.0f);
        }

        input->getLevelMeasurer().removeClient (*meters[i]);
    }

    // The pair's right channel is the device's second input.
    EXPECT_NEAR (devices.findWaveInputDevice ("wavein:0+1")->getLastBlock().getSample (1, 0), 0.5f, 1e-6f);
}

TEST_F (DeviceHub, AWaveInputFollowsItsChannelsWhenTheActiveInputsChange)
{
    auto& device = openNull (48000.0, 256, 4, 2);

    // The device hands over only its active inputs, packed; each carries a level of its own place.
    device.setInputGenerator (
        [] (float* const* channels, int numChannels, int numSamples, juce::int64)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                juce::FloatVectorOperations::fill (channels[ch], 0.1f * (float)(ch + 1), numSamples);
        });

    struct Case
    {
        int activeInputs; // bits over the device's channels
        float left, right; // what the input on channels 3 and 4 reads
    };

    const Case cases[] = {
        {0b1111, 0.3f, 0.4f},
        {0b1100, 0.1f, 0.2f}, // channels 1 and 2 switched off: 3 and 4 arrive first
        {0b1111, 0.3f, 0.4f},
    };

    // The ID names the device's channels, not positions in the packed buffers. With 0b1100,
    // channels 3 and 4 arrive at positions 0 and 1 and read 0.1 and 0.2. The last case goes back
    // to all four to show that the mapping is worked out again in both directions.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.activeInputs);
        auto setup = devices.deviceManager.getAudioDeviceSetup();
        // With the default flag left on, JUCE would replace the channel mask with its own choice.
        setup.useDefaultInputChannels = false;
        setup.inputChannels = c.activeInputs;
        ASSERT_TRUE (devices.deviceManager.setAudioDeviceSetup (setup, true).isEmpty());
        ASSERT_EQ (devices.getNullDevice()->processBlocks (1), 1);

        auto* input = devices.findWaveInputDevice ("wavein:2+3");
        ASSERT_NE (input, nullptr);
        EXPECT_NEAR (input->getLastBlock().getSample (0, 10), c.left, 1e-6f);
        EXPECT_NEAR (input->getLastBlock().getSample (1, 10), c.right, 1e-6f);
    }
}

/** Holds the audio thread inside its first block until released, and notes whether it was deleted meanwhile. */
struct HoldingProcessor : public MonoSumProcessor
{
    // Shared between the test and the processor, so the test can still read the flags after the
    // processor has been deleted.
    struct State
    {
        std::atomic<bool> inside{false}, deletedWhileInside{false};
        juce::WaitableEvent release;
    };

    explicit HoldingProcessor (std::shared_ptr<State> s)
        : state (std::move (s))
    {
    }

    // Records whether a block was still running in this object at the moment of deletion.
    ~HoldingProcessor() override { state->deletedWhileInside = state->inside.load(); }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        if (!held.exchange (true))
        {
            state->inside = true;
            state->release.wait (10000);
            state->inside = false;
        }

        MonoSumProcessor::processBlock (buffer, midi);
    }

    std::shared_ptr<State> state;
    std::atomic<bool> held{false};
};

TEST_F (DeviceHub, AReplacedProcessorOutlivesTheBlockUsingItWhileOtherStreamsRun)
{
    auto& device = openNull();
    device.setManualMode (false);

    auto state = std::make_shared<HoldingProcessor::State>();
    devices.setGlobalOutputAudioProcessor (std::make_unique<HoldingProcessor> (state));

    // Gives the audio thread up to 1000 * 5 ms = 5 s to enter the block.
    for (int i = 0; i < 1000 && !state->inside; ++i)
        juce::Thread::sleep (5);

    ASSERT_TRUE (state->inside);

    // Replaced twice while the hub is still inside it, with another stream (an offline render) running blocks
    // meanwhile: those blocks say nothing about where the device's thread is.
    devices.setGlobalOutputAudioProcessor (std::make_unique<MonoSumProcessor>());
    auto& clock = RealtimeSnapshotClock::getInstance();
    const auto render = clock.streamStarted();
    clock.blockStarted (render);
    clock.blockStarted (render);
    // If the render's two blocks were taken as a sign that the device's thread had moved on, the
    // held processor could be deleted here with its flag still set.
    devices.setGlobalOutputAudioProcessor (std::make_unique<MonoSumProcessor>());
    clock.streamStopped (render);

    // Checked before the release; afterwards the block may end and the processor may rightly be
    // deleted.
    EXPECT_FALSE (state->deletedWhileInside);
    state->release.signal();
    devices.closeDevices();
}

TEST_F (DeviceHub, WorksWithoutADevice)
{
    ConstantRenderer renderer ({1.0f});
    DcCallback callback (1.0f);

    devices.addBlockRenderer (renderer);
    devices.addAudioCallback (&callback);
    devices.setGlobalOutputAudioProcessor (std::make_unique<MonoSumProcessor>());

    // Registering is accepted without a device, but nobody is told of a start until there is one.
    EXPECT_EQ (renderer.starts, 0);
    EXPECT_EQ (callback.starts, 0);
    // The processor is prepared even so, at 44100 Hz, while the manager itself reports a rate of
    // 0.
    EXPECT_EQ (dynamic_cast<MonoSumProcessor*> (devices.getGlobalOutputAudioProcessor())->preparedRate, 44100.0);
    EXPECT_EQ (devices.getSampleRate(), 0.0);
    EXPECT_EQ (devices.getBlockSize(), 0);
    EXPECT_EQ (devices.getStreamTimeSeconds(), 0.0);
    EXPECT_EQ (devices.getNumWaveInputDevices(), 0);

    devices.removeAudioCallback (&callback);
    devices.removeBlockRenderer (renderer);
    // What was never started is not told of a stop, so starts and stops stay in pairs.
    EXPECT_EQ (callback.stops, 0);
    EXPECT_EQ (renderer.stops, 0);
}

TEST_F (DeviceHub, TheEngineOpensItsDevicesOnlyWhenItsBehaviourAsks)
{
    // Stored through the fixture's engine; the engines below find it because their storage uses
    // the same folder.
    engine.getPropertyStorage().setXmlProperty (SettingID::audiosettings, nullDeviceSetup (44100.0, 128));

    for (const bool automatic : {false, true})
    {
        SCOPED_TRACE (automatic ? "automatic" : "left to the program");
        auto behaviour = automatic ? std::make_unique<EngineBehaviour>() : std::make_unique<HeadlessBehaviour>();
        Engine other (std::make_unique<FolderStorage> (folder), nullptr, std::move (behaviour));
        auto& otherDevices = other.getDeviceManager();

        // initialise() is not called here, so an open device can only come from the engine's
        // construction. The stored 44100 Hz shows that it used the saved setup.
        EXPECT_EQ (otherDevices.isInitialised(), automatic);
        EXPECT_EQ (otherDevices.getCurrentDevice() != nullptr, automatic);
        EXPECT_EQ (otherDevices.getSampleRate(), automatic ? 44100.0 : 0.0);
    }
}
