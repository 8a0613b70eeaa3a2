#pragma once

#include "engine/devices/DeviceTestSupport.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/PlaybackTestSupport.h"
#include "engine/playback/TransportControl.h"

namespace engine::test
{

/** An edit played through the Null device in manual mode: every block runs on the test's thread. */
struct LivePlaybackFixture : public PlaybackFixture
{
    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 256;

    NullAudioIODevice& openDevice()
    {
        auto& devices = engine.getDeviceManager();
        engine.getPropertyStorage().setXmlProperty (SettingID::audiosettings, nullDeviceSetup (rate, blockSize));
        devices.getNullDeviceType().setManualModeForNewDevices (true);
        devices.initialise (2, 2);
        auto* device = devices.getNullDevice();
        EXPECT_NE (device, nullptr) << devices.getLastError();
        return *device;
    }

    /** Opens the device and gives the edit its live context (which compiles the graph at once). */
    EditPlaybackContext& startLive (Edit& edit)
    {
        device = &openDevice();
        edit.getTransport().ensureContextAllocated();
        auto* context = edit.getCurrentPlaybackContext();
        EXPECT_NE (context, nullptr);
        EXPECT_TRUE (context->isPrepared());
        return *context;
    }

    /** Runs blocks and returns channel 0 of all of them, end to end. */
    std::vector<float> runBlocks (int numBlocks, int channel = 0)
    {
        std::vector<float> out;

        for (int i = 0; i < numBlocks; ++i)
        {
            EXPECT_EQ (device->processBlocks (1), 1);
            const auto& last = device->getLastOutput();
            out.insert (out.end(), last.getReadPointer (channel), last.getReadPointer (channel) + last.getNumSamples());
        }

        return out;
    }

    static float peakOf (const std::vector<float>& samples, size_t from = 0, size_t to = SIZE_MAX)
    {
        float peak = 0.0f;

        for (size_t i = from; i < std::min (to, samples.size()); ++i)
            peak = std::max (peak, std::abs (samples[i]));

        return peak;
    }

    ~LivePlaybackFixture() override
    {
        edits.clear(); // the contexts leave the device before it closes
        engine.getDeviceManager().closeDevices();
    }

    NullAudioIODevice* device = nullptr;
};

} // namespace engine::test
