/*
 * Keeps the enabled flag of one MIDI output, telling the DeviceManager when it really changes and
 * carrying it to and from XML.
 */
#include "engine/devices/MidiOutputDevice.h"

#include "engine/devices/DeviceManager.h"

namespace engine
{

MidiOutputDevice::MidiOutputDevice (DeviceManager& owner, const juce::MidiDeviceInfo& deviceInfo)
    : manager (owner)
    , info (deviceInfo)
{
}

void MidiOutputDevice::setEnabled (bool shouldBeEnabled)
{
    if (std::exchange (enabled, shouldBeEnabled) != shouldBeEnabled)
        manager.midiOutputChanged (*this);
}

std::unique_ptr<juce::XmlElement> MidiOutputDevice::createSettingsXml() const
{
    auto xml = std::make_unique<juce::XmlElement> ("MIDIOUTPUT");
    xml->setAttribute ("id", getDeviceID());
    xml->setAttribute ("name", getName());
    xml->setAttribute ("enabled", enabled);
    return xml;
}

void MidiOutputDevice::restoreSettings (const juce::XmlElement& xml)
{
    // Writes the flag directly, so restoring does not call midiOutputChanged(); the stored id and
    // name are not compared with this device.
    enabled = xml.getBoolAttribute ("enabled", false);
}

} // namespace engine
