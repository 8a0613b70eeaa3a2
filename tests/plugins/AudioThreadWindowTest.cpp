#include "engine/AllocationCounter.h"
#include "engine/playback/RoutingTestSupport.h"
#include "engine/plugins/LevelMeterPlugin.h"

#include "plugins/OwnPluginTypes.h"
#include "plugins/SoundFontPlugin.h"

#include <mutex>

namespace zell::test
{
namespace
{
using engine::test::RealtimeCounts;

/** Rides on the device's own audio thread: switches that thread's counting on and off at the blocks the test asks
    for, and reads what the thread did in between. On request it allocates and locks once, to show it sees that. */
struct AudioThreadProbe : public juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        if (wanted.load() && !active)
        {
            start = engine::test::getCountsOfThisThread();
            engine::test::setCountingOnThisThread (true);
            active = true;
        }
        else if (!wanted.load() && active)
        {
            engine::test::setCountingOnThisThread (false);
            result = engine::test::getCountsOfThisThread() - start;
            active = false;
            windowsClosed.fetch_add (1);
        }

        if (active && misbehaveOnce.exchange (false))
        {
            void* volatile block = std::malloc (64);
            std::free (block);
            const std::lock_guard<std::mutex> hold (mutex);
        }

        for (int i = 0; i < numOutputs; ++i)
            if (outputs[i] != nullptr)
                juce::FloatVectorOperations::clear (outputs[i], numSamples);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<bool> wanted{false}, misbehaveOnce{false};
    std::atomic<int> windowsClosed{0};
    RealtimeCounts result; // written by the audio thread before windowsClosed grows
    bool active = false;
    RealtimeCounts start;
    std::mutex mutex;
};
} // namespace

struct AudioThreadWindowTest : public engine::test::RoutingFixture
{
    AudioThreadWindowTest() { registerOwnPluginTypes (engine); }

    ~AudioThreadWindowTest() override
    {
        engine.getDeviceManager().removeAudioCallback (&probe);
        engine::test::ignoreLocksOn (nullptr);
    }

    /** The Null device running on its own thread in real time, with the probe among its callbacks. */
    engine::NullAudioIODevice& openRunningDevice()
    {
        auto& devices = engine.getDeviceManager();
        engine.getPropertyStorage().setXmlProperty (engine::SettingID::audiosettings,
                                                    engine::test::nullDeviceSetup (rate, blockSize));
        devices.getNullDeviceType().setManualModeForNewDevices (false);
        devices.initialise (2, 2);
        device = devices.getNullDevice();
        EXPECT_NE (device, nullptr) << devices.getLastError();
        devices.addAudioCallback (&probe);

        // The framework takes its device lock around every callback, outside the engine's hands.
        engine::test::ignoreLocksOn (&devices.deviceManager.getAudioCallbackLock());
        return *device;
    }

    /** Turns the message loop until the device has played numBlocks more blocks. */
    bool playBlocks (int numBlocks)
    {
        const auto target = device->getSamplePosition() + (juce::int64)numBlocks * blockSize;
        const auto end = juce::Time::getMillisecondCounter() + 20000;

        while (device->getSamplePosition() < target)
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        }

        return true;
    }

    /** Counts what the audio thread does while `during` runs on the message thread, over whole blocks. */
    RealtimeCounts countWhile (const std::function<void()>& during)
    {
        const auto closed = probe.windowsClosed.load();
        probe.wanted = true;
        EXPECT_TRUE (playBlocks (2));
        during();
        probe.wanted = false;
        EXPECT_TRUE (playBlocks (2));
        EXPECT_GT (probe.windowsClosed.load(), closed);
        return probe.result;
    }

    AudioThreadProbe probe;
};

TEST_F (AudioThreadWindowTest, TheAudioThreadNeitherAllocatesNorLocksThroughGraphSwapsSendMovesAndJumps)
{
    auto& edit = createEdit();

    auto source = addTrack (edit);
    addWaveClip (*source, makeSine ("window-wave", 440.0, 16.0, 44100), 0.0, 16.0); // resampled to 48 kHz
    auto* send = addSend (*source, 1);
    auto firstReturn = addTrack (edit);
    addReturn (*firstReturn, 1);
    auto secondReturn = addTrack (edit);
    addReturn (*secondReturn, 2);

    // An instrument whose clip sets controllers, the wheel and the program before the notes and along the way, so
    // that a jump has something to chase.
    auto keys = addTrack (edit);
    auto soundFont = edit.getPluginCache().createNewPlugin (SoundFontPlugin::xmlTypeName, {});
    keys->pluginList.insertPlugin (soundFont, 0);
    auto clip = keys->insertMIDIClip ({0.0, 16.0});
    auto& list = clip->getSequence();
    list.addControllerEvent (0.25, engine::MidiControllerEvent::programChangeType, 24 << 7, nullptr);
    list.addControllerEvent (0.25, 7, 90 << 7, nullptr);
    list.addControllerEvent (0.5, 10, 30 << 7, nullptr);
    list.addControllerEvent (0.5, engine::MidiControllerEvent::pitchWheelType, 9000, nullptr);

    for (int beat = 0; beat < 32; ++beat)
    {
        list.addNote (60 + beat % 12, beat, 0.9, 100, 0, nullptr);

        for (int quarter = 0; quarter < 4; ++quarter) // one every 125 ms, so every stretch of blocks below meets one
            list.addControllerEvent (beat + quarter * 0.25 + 0.125, 1, (beat * 4) << 7, nullptr);
    }

    engine::LevelMeasurer::Client meter;
    keys->getLevelMeterPlugin()->measurer.addClient (meter);

    openRunningDevice();
    auto& transport = edit.getTransport();
    transport.ensureContextAllocated();
    transport.play();
    ASSERT_TRUE (playBlocks (20)); // first blocks may prepare what they need

    struct Case
    {
        const char* name;
        bool misbehave;
        std::function<void()> during;
    };

    engine::test::TestMidiProbePlugin* midiProbe = nullptr;

    const Case cases[] = {
        {"the probe sees an allocation and a lock on the audio thread", true, [] {}},
        {"a graph replaced, a send moved and a jump with controllers to chase", false,
         [&]
         {
             // A plugin inserted before the instrument makes a new graph, which replaces the playing one.
             midiProbe = insert<engine::test::TestMidiProbePlugin> (*keys, "testMidiProbe", 0);
             EXPECT_TRUE (playBlocks (12));
             send->setBusNumber (2);
             EXPECT_TRUE (playBlocks (12));
             transport.setPosition (8.0);
             EXPECT_TRUE (playBlocks (40));
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        meter.getAndClearAudioLevel (0);
        probe.misbehaveOnce = c.misbehave;
        const auto counts = countWhile (c.during);

        if (c.misbehave)
        {
            EXPECT_GE (counts.allocations, 1) << counts.describe();
            EXPECT_GE (counts.frees, 1) << counts.describe();
            EXPECT_GE (counts.locks, 1) << counts.describe();
            continue;
        }

        EXPECT_TRUE (counts.isClean()) << counts.describe();
        EXPECT_GT (meter.getAndClearAudioLevel (0), -40.0f) << "the SoundFont instrument played";
        ASSERT_NE (midiProbe, nullptr);
        EXPECT_GT (midiProbe->count.load(), 0) << "the new graph played";
    }

    transport.stop();
    keys->getLevelMeterPlugin()->measurer.removeClient (meter);
}

} // namespace zell::test
