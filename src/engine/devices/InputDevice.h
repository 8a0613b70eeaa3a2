#pragma once

#include <juce_core/juce_core.h>

namespace engine
{

/** What wave and MIDI inputs have in common, so an edit's input instances can name their device either way.

    Threads: as the device says; the ID and name never change.
*/
class InputDevice
{
public:
    enum class DeviceType
    {
        waveDevice,
        trackWaveDevice,
        physicalMidiDevice,
        virtualMidiDevice
    };

    virtual ~InputDevice() = default;

    virtual juce::String getDeviceID() const = 0;
    virtual juce::String getName() const = 0;
    virtual DeviceType getDeviceType() const noexcept = 0;
    virtual bool isEnabled() const noexcept = 0;

    bool isMidi() const noexcept
    {
        const auto type = getDeviceType();
        return type == DeviceType::physicalMidiDevice || type == DeviceType::virtualMidiDevice;
    }
};

} // namespace engine
