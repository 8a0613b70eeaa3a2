#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace engine
{
class NullAudioIODevice;

/** The device type "Null" with its one device, "Null Device" (see NullAudioIODevice). Message thread only. */
class NullAudioIODeviceType : public juce::AudioIODeviceType
{
public:
    static constexpr const char* typeName = "Null";
    static constexpr const char* deviceName = "Null Device";

    NullAudioIODeviceType();

    /** Devices made from now on start in manual mode (stepped through processBlocks) rather than on a thread. */
    void setManualModeForNewDevices (bool shouldBeManual) noexcept { manualForNewDevices = shouldBeManual; }
    bool isManualModeForNewDevices() const noexcept { return manualForNewDevices; }

    /** The input and output latencies devices made from now on report (0 by default). */
    void setLatenciesForNewDevices (int inputSamples, int outputSamples) noexcept
    {
        inputLatencyForNewDevices = juce::jmax (0, inputSamples);
        outputLatencyForNewDevices = juce::jmax (0, outputSamples);
    }

    // juce::AudioIODeviceType
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice*, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                       const juce::String& inputDeviceName) override;

private:
    bool manualForNewDevices = false;
    int inputLatencyForNewDevices = 0, outputLatencyForNewDevices = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NullAudioIODeviceType)
};

} // namespace engine
