// The recording soak: 16 mono inputs at 96 kHz and 128-sample blocks recorded onto 16 tracks for 10 minutes on the
// Null device at real time (ZELLBOX_RECORDING_SOAK_SECONDS shortens it). Counters: overruns (blocks the writer could
// not take; target 0), fullest_fifo_frames (the highest fill any input's FIFO reached) against fifo_capacity_frames.

#include "ToolSupport.h"

#include "engine/Engine.h"
#include "engine/EngineBehaviour.h"
#include "engine/PluginManager.h"
#include "engine/PropertyStorage.h"
#include "engine/devices/DeviceManager.h"
#include "engine/devices/NullAudioIODevice.h"
#include "engine/devices/NullAudioIODeviceType.h"
#include "engine/devices/WaveInputDevice.h"
#include "engine/model/Edit.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "engine/recording/InputDeviceInstance.h"
#include "engine/recording/RecordingWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <thread>

namespace
{
// Sets up an engine on the Null device, routes each mono input to its own armed track, lets the
// device's own clock drive a recording while the benchmark thread sleeps, then reads the writer's
// counters. The order matters: device settings come before the device opens, pairs are split
// before inputs are looked up by mono ID, and the playback context exists before its inputs are
// routed. At 96000 Hz a 128-frame block leaves about 1.33 ms.
constexpr int numInputs = 16, blockSize = 128;
constexpr double sampleRate = 96000.0;

// Keeps the engine from opening a device by itself, so that the Null device setup can be stored
// first.
struct NoAutoDevice : public engine::EngineBehaviour
{
    bool autoInitialiseDeviceManager() override { return false; }
};

// atof() gives 0 for text that is no number, so "abc", "0" and "-5" all fall back to 600 seconds,
// while "30" gives 30.
double soakSeconds()
{
    const char* text = std::getenv ("ZELLBOX_RECORDING_SOAK_SECONDS");
    return text != nullptr && std::atof (text) > 0.0 ? std::atof (text) : 600.0;
}

void recordingSoak16MonoInputs (benchmark::State& state)
{
    juce::MessageManager::getInstance();
    const auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zellbox-soak", {});
    {
        engine::Engine engine (std::make_unique<benchsupport::FolderPropertyStorage> (folder.getChildFile ("settings")),
                               nullptr, std::make_unique<NoAutoDevice>());
        engine.getPluginManager().registerEngineBuiltInTypes();

        // Stored before initialise(), which opens the device.
        engine.getPropertyStorage().setXmlProperty (engine::SettingID::audiosettings,
                                                    benchsupport::nullDeviceSetup (sampleRate, blockSize));

        auto& devices = engine.getDeviceManager();
        devices.initialise (numInputs, 2);
        auto* device = devices.getNullDevice();

        // Splits the pairs 0+1, 2+3 up to 14+15, since the routing below looks for IDs with -1 as
        // the second channel.
        for (int left = 0; left < numInputs; left += 2)
            if (auto* pair = devices.findWaveInputDevice (engine::WaveInputDevice::makeDeviceID (left, left + 1)))
                pair->setStereoPair (false);

        device->setSpeed (1.0);
        device->setInputGenerator (
            [] (float* const* channels, int numChannels, int numSamples, juce::int64 position)
            {
                // The phase comes from the absolute position, so each sine runs on unbroken across
                // blocks. Channel 0 sounds at about 15 Hz, channel 15 at 16 times that.
                for (int ch = 0; ch < numChannels; ++ch)
                    for (int i = 0; i < numSamples; ++i)
                        channels[ch][i] = 0.25f * (float)std::sin (0.001 * (ch + 1) * (double)(position + i));
            });

        juce::String error;
        const auto songFile = folder.getChildFile ("song/Soak.zellbox");
        songFile.getParentDirectory().createDirectory();
        engine::Edit::Options options{engine, engine::Edit::createEmptyEditState ("0.1.0"), {}};
        options.editFileRetriever = [songFile] { return songFile; };
        auto edit = engine::Edit::createEdit (options, &error);
        edit->getTransport().ensureContextAllocated();
        auto* context = edit->getCurrentPlaybackContext();

        for (int i = 0; i < numInputs; ++i)
        {
            auto track = edit->insertNewAudioTrack ({});

            for (auto* instance : context->getAllInputs())
                if (instance->owner.getDeviceID() == engine::WaveInputDevice::makeDeviceID (i, -1))
                {
                    // The target comes first, as recording is then enabled for that same track.
                    instance->setTarget (track->itemID, true, nullptr);
                    instance->setRecordingEnabled (track->itemID, true);
                }
        }

        int overruns = 0, fullest = 0;

        for (auto _ : state)
        {
            if (auto started = edit->getTransport().record(); started.failed())
            {
                // Both counters stay 0 here, so the error is what tells this run from a perfect
                // one.
                state.SkipWithError (started.getErrorMessage().toRawUTF8());
                break;
            }

            std::this_thread::sleep_for (std::chrono::duration<double> (soakSeconds()));
            // Read while the recording is still running, before the stop discards it.
            overruns = context->getRecordingWriter()->getNumOverruns();
            fullest = context->getRecordingWriter()->getHighestFifoFill();
            edit->getTransport().stop (true); // the files are not wanted
        }

        state.counters["overruns"] = overruns;
        state.counters["fullest_fifo_frames"] = fullest;
        // Worked out here as two seconds, 192000 frames, not asked of the writer; keep it in step
        // with the FIFO's real size.
        state.counters["fifo_capacity_frames"] = 2.0 * sampleRate;

        // The edit refers to the engine and its devices, so it goes first.
        edit.reset();
        devices.closeDevices();
    }
    // The engine's scope has ended, so nothing of it still uses the folder.
    folder.deleteRecursively();
}
} // namespace

// One iteration is one whole soak. Wall time is measured because the sleeping thread uses hardly
// any CPU time.
BENCHMARK (recordingSoak16MonoInputs)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
