#pragma once

#include "engine/devices/MidiInputDevice.h"

namespace engine
{

/** A MIDI input with no system port, fed by injectMidiMessage: the on-screen keyboard, and tests. */
class VirtualMidiInputDevice : public MidiInputDevice
{
public:
    VirtualMidiInputDevice (DeviceManager&, const juce::String& name);
    ~VirtualMidiInputDevice() override;

    static juce::String makeDeviceID (const juce::String& name) { return "virtual:" + name; }

    bool isVirtual() const noexcept override { return true; }
    bool isOpen() const noexcept override { return isEnabled(); }

    /** [any] Delivers a message as if it came from a port; ignored while the input is disabled. */
    void injectMidiMessage (const juce::MidiMessage&);

protected:
    void openPort() override {}
    void closePort() override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VirtualMidiInputDevice)
};

} // namespace engine
