#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace engine
{
class DeviceManager;

/** One MIDI output of the system, by name, and whether the user enabled it. Nothing routes to it yet. */
class MidiOutputDevice
{
public:
    MidiOutputDevice (DeviceManager&, const juce::MidiDeviceInfo&);

    juce::String getDeviceID() const { return info.identifier; }
    juce::String getName() const { return info.name; }

    bool isEnabled() const noexcept { return enabled; }
    void setEnabled (bool);

    std::unique_ptr<juce::XmlElement> createSettingsXml() const;
    void restoreSettings (const juce::XmlElement&);

private:
    DeviceManager& manager;
    const juce::MidiDeviceInfo info;
    bool enabled = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiOutputDevice)
};

} // namespace engine
