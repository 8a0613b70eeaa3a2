#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace fakeaudio
{
/** A device that opens unless its type says it cannot, plays when started and renders nothing. */
class Device : public juce::AudioIODevice
{
public:
    Device (const juce::String& name, const juce::String& typeName, bool opens)
        : juce::AudioIODevice (name, typeName)
        , opens (opens)
    {
    }

    juce::StringArray getOutputChannelNames() override { return {"Left", "Right"}; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return {48000.0}; }
    juce::Array<int> getAvailableBufferSizes() override { return {256}; }
    int getDefaultBufferSize() override { return 256; }

    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double, int) override
    {
        // The returned text is JUCE's sign of a failed open, and the empty string below means
        // success. isDeviceOpen is left alone here, so a broken device never reads as open.
        if (!opens)
            return lastError = "The device " + getName() + " is busy.";

        // The requested rate and buffer size are ignored: the getters go on reporting 48000 Hz and
        // 256 samples.
        activeOutputs = outputs;
        isDeviceOpen = true;
        return {};
    }

    void close() override { isDeviceOpen = false; }
    bool isOpen() override { return isDeviceOpen; }
    // The callback is remembered but never called, as there is no audio thread; isPlaying() just
    // tells whether this pointer is set.
    void start (juce::AudioIODeviceCallback* c) override { callback = c; }
    void stop() override { callback = nullptr; }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return lastError; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    bool opens, isDeviceOpen = false;
    juce::String lastError;
    juce::BigInteger activeOutputs;
    juce::AudioIODeviceCallback* callback = nullptr;
};

/** A device type of given output names; the names in `broken` never open. */
class Type : public juce::AudioIODeviceType
{
public:
    Type (const juce::String& name, juce::StringArray outputs, int defaultIndex = 0, juce::StringArray broken = {})
        : juce::AudioIODeviceType (name)
        , outputs (std::move (outputs))
        , broken (std::move (broken))
        , defaultIndex (defaultIndex)
    {
    }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputs) const override
    {
        return wantInputs ? juce::StringArray() : outputs;
    }
    int getDefaultDeviceIndex (bool) const override { return defaultIndex; }

    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        // Matches by name alone, and a name not in the list also gives -1.
        return device == nullptr || asInput ? -1 : outputs.indexOf (device->getName());
    }

    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        if (!outputs.contains (outputName))
            return nullptr;

        // The caller owns the returned device. Later changes to `broken` don't reach devices
        // already made.
        return new Device (outputName, getTypeName(), !broken.contains (outputName));
    }

    juce::StringArray outputs, broken;
    int defaultIndex;
};

/** Opens a device of a type by name as a stored setup would; no other is tried when it fails. */
inline juce::String openStored (juce::AudioDeviceManager& manager, const juce::String& type, const juce::String& output)
{
    // Closed first: the framework keeps an open device of the same name even when the type differs.
    manager.closeAudioDevice();
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", type);
    setup.setAttribute ("audioOutputDeviceName", output);
    // The final false is what keeps the manager from falling back to a default device.
    return manager.initialise (0, 2, &setup, false);
}
} // namespace fakeaudio
