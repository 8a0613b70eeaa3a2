// A flood on a track's live MIDI input with a live-view reader attached and not reading, so the view stays full:
// the cost per message is the same at 10,000 messages as at 100,000. The peer is a plain std::deque of messages
// kept to 4,096 the way the live view once was: push at the back, erase at the front once past that many.

#include "ToolSupport.h"

#include "engine/Engine.h"
#include "engine/EngineBehaviour.h"
#include "engine/PluginManager.h"
#include "engine/devices/DeviceManager.h"
#include "engine/devices/VirtualMidiInputDevice.h"
#include "engine/model/Edit.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "engine/recording/InputDeviceInstance.h"
#include "engine/recording/LiveMidiRing.h"

#include <benchmark/benchmark.h>

#include <deque>

namespace
{
// Both the ring and the deque are bounded by this number. It is below the smallest flood of
// 10,000, so each run passes the bound within its first iteration.
constexpr size_t keptMessages = 4096;

struct NoAutoDevice : public engine::EngineBehaviour
{
    // Device start-up is left to the explicit initialise() call, which comes after the null device
    // setup has been stored in the settings.
    bool autoInitialiseDeviceManager() override { return false; }
};

juce::MidiMessage numbered (int i)
{
    // The value runs from 0 to 16383, then the channel steps up: i = 20000 gives channel 2, value
    // 3616. Messages repeat only after 16 * 16384 = 262,144, more than the largest flood.
    return juce::MidiMessage::pitchWheel (1 + (i / 16384) % 16, i % 16384).withTimeStamp (1.0);
}

void setPerMessage (benchmark::State& state)
{
    // The rate is messages per iteration times iterations over the time, and kInvert turns it into
    // seconds per message: 10 iterations of 10,000 in 0.1 s give 0.000001 s.
    state.counters["per_message"] = benchmark::Counter (
        (double)state.range (0), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void liveInputFloodWithReader (benchmark::State& state)
{
    juce::MessageManager::getInstance();
    const auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zellbox-live-midi", {});
    {
        engine::Engine engine (std::make_unique<benchsupport::FolderPropertyStorage> (folder.getChildFile ("settings")),
                               nullptr, std::make_unique<NoAutoDevice>());
        engine.getPluginManager().registerEngineBuiltInTypes();
        engine.getPropertyStorage().setXmlProperty (engine::SettingID::audiosettings,
                                                    benchsupport::nullDeviceSetup (48000.0, 256));
        auto& devices = engine.getDeviceManager();
        devices.initialise (0, 2);
        auto& keyboard = devices.createVirtualMidiInput ("Keys");
        keyboard.setEnabled (true);

        juce::String error;
        auto edit = engine::Edit::createEdit ({engine, engine::Edit::createEmptyEditState ("0.1.0"), {}}, &error);
        // The playback context has to exist before the loop below asks it for its inputs.
        edit->getTransport().ensureContextAllocated();
        auto track = edit->insertNewAudioTrack ({});
        engine::InputDeviceInstance* instance = nullptr;

        for (auto* candidate : edit->getCurrentPlaybackContext()->getAllInputs())
            if (candidate->owner.getDeviceID() == engine::VirtualMidiInputDevice::makeDeviceID ("Keys"))
                instance = candidate;

        if (instance == nullptr || instance->setTarget (track->itemID, true, nullptr).failed())
        {
            state.SkipWithError ("the virtual keyboard could not feed the track");
            return;
        }

        instance->attachLiveMidiReader (track->itemID);
        const auto count = (int)state.range (0);

        // Nothing empties the view between iterations, so only the first one includes filling it.
        for (auto _ : state)
            for (int i = 0; i < count; ++i)
                keyboard.injectMidiMessage (numbered (i));

        setPerMessage (state);
        // Teardown runs from user to owner: the track reference, the edit, the devices, then the
        // engine as the scope closes.
        track = nullptr;
        edit.reset();
        devices.closeDevices();
    }
    // The engine, whose settings storage was given this folder, is already destroyed here.
    folder.deleteRecursively();
}

void liveMidiRingFlood (benchmark::State& state)
{
    // Made outside the timed loop, so the ring carries its messages from one iteration to the
    // next.
    engine::LiveMidiRing ring ((int)keptMessages);
    const auto count = (int)state.range (0);

    for (auto _ : state)
    {
        for (int i = 0; i < count; ++i)
            ring.push (numbered (i), 0.0);

        benchmark::DoNotOptimize (ring.getNumKept());
    }

    setPerMessage (state);
}

void dequeFloodPeer (benchmark::State& state)
{
    std::deque<juce::MidiMessage> queue;
    const auto count = (int)state.range (0);

    for (auto _ : state)
    {
        for (int i = 0; i < count; ++i)
        {
            // Making room before the push keeps the size at 4,096 at most: a full queue drops to
            // 4,095, then takes the new message.
            if (queue.size() >= keptMessages)
                queue.erase (queue.begin());

            queue.push_back (numbered (i));
        }

        benchmark::DoNotOptimize (queue.size());
    }

    setPerMessage (state);
}
} // namespace

// The two sizes let per_message be compared: a cost that grew with the flood would show as a
// higher figure at 100,000.
BENCHMARK (liveInputFloodWithReader)->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond);
BENCHMARK (liveMidiRingFlood)->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond);
BENCHMARK (dequeFloodPeer)->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond);
