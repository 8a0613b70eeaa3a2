/*
 * Builds a MIDI input whose ID derives from its name, and passes injected messages to deliver()
 * only while it is enabled.
 */
#include "engine/devices/VirtualMidiInputDevice.h"

namespace engine
{

VirtualMidiInputDevice::VirtualMidiInputDevice (DeviceManager& owner, const juce::String& name)
    : MidiInputDevice (owner, juce::MidiDeviceInfo (name, makeDeviceID (name)))
{
}

VirtualMidiInputDevice::~VirtualMidiInputDevice() = default;

void VirtualMidiInputDevice::injectMidiMessage (const juce::MidiMessage& message)
{
    if (isEnabled())
        deliver (message);
}

} // namespace engine
