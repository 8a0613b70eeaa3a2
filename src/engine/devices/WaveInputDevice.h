#pragma once

#include "engine/devices/InputDevice.h"
#include "engine/devices/InputMonitorMode.h"
#include "engine/playback/LevelMeasurer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace engine
{
class DeviceManager;

/** One audio input of the current device: a mono channel, or a stereo pair of adjacent channels.

    Its ID is "wavein:<channel>" or "wavein:<left>+<right>" (device channel numbers from 0); its settings persist in
    the property storage through the device manager. Setters run on the message thread; the record adjustment
    reaches the audio thread through an atomic, so a change applies from the next block.
*/
class WaveInputDevice : public InputDevice
{
public:
    /** rightChannel is -1 for a mono input. The callback index is where its first channel sits among the
        device's active inputs (the callback only passes active channels). */
    WaveInputDevice (DeviceManager&, const juce::String& name, int leftChannel, int rightChannel, int leftCallbackIndex,
                     int rightCallbackIndex);
    ~WaveInputDevice() override;

    static juce::String makeDeviceID (int leftChannel, int rightChannel);

    juce::String getDeviceID() const override { return makeDeviceID (leftChannel, rightChannel); }
    juce::String getName() const override { return name; }
    DeviceType getDeviceType() const noexcept override { return DeviceType::waveDevice; }

    int getLeftChannel() const noexcept { return leftChannel; }
    int getRightChannel() const noexcept { return rightChannel; }
    int getNumChannels() const noexcept { return rightChannel >= 0 ? 2 : 1; }

    /** Where its channels sit among the inputs the device hands over. */
    bool readsCallbackInputs (int left, int right) const noexcept { return leftIndex == left && rightIndex == right; }

    bool isEnabled() const noexcept override { return enabled.load(); }
    void setEnabled (bool);

    /** Whether this input is a stereo pair. Changing it regroups the device's inputs, which replaces this object
        (and its neighbour) in the device manager's list; look inputs up again after the change message. */
    bool isStereoPair() const noexcept { return rightChannel >= 0; }
    void setStereoPair (bool);

    MonitorMode getMonitorMode() const noexcept { return monitorMode.load(); }
    void setMonitorMode (MonitorMode);

    /** Gain applied to the input before meters and recording, in dB (clamped to -100..+24). */
    float getRecordAdjustmentDb() const noexcept { return recordAdjustmentDb.load(); }
    void setRecordAdjustmentDb (float);

    LevelMeasurer& getLevelMeasurer() noexcept { return levelMeasurer; }

    /** [audio] The last block's input after the record adjustment, valid until the next block. */
    const juce::AudioBuffer<float>& getLastBlock() const noexcept { return lastBlock; }
    int getLastBlockSize() const noexcept { return lastBlockSize; }

    /** Settings as stored, and restoring them (unknown or missing values keep their defaults). */
    std::unique_ptr<juce::XmlElement> createSettingsXml() const;
    void restoreSettings (const juce::XmlElement&);

    //==================================================================================================================
    /** Called by the device manager on the message thread while the callback is stopped (or before this input is
        published to the audio thread). */
    void prepare (int maxBlockSize);

    /** [audio] Takes this input's channels from the device's input block. */
    void processInput (const float* const* inputs, int numInputs, int numSamples) noexcept;

private:
    DeviceManager& manager;
    const juce::String name;
    const int leftChannel, rightChannel, leftIndex, rightIndex;

    std::atomic<bool> enabled{true};
    std::atomic<MonitorMode> monitorMode{MonitorMode::off};
    std::atomic<float> recordAdjustmentDb{0.0f};
    std::atomic<float> recordGain{1.0f};

    LevelMeasurer levelMeasurer;
    juce::AudioBuffer<float> lastBlock;
    int lastBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveInputDevice)
};

} // namespace engine
