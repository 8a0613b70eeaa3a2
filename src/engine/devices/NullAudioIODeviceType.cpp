/*
 * Offers the software device to JUCE's device selection under a single name, and passes the mode
 * and latencies set on this type to each device it creates.
 */
#include "engine/devices/NullAudioIODeviceType.h"

#include "engine/devices/NullAudioIODevice.h"

namespace engine
{

NullAudioIODeviceType::NullAudioIODeviceType()
    : juce::AudioIODeviceType (typeName)
{
}

juce::StringArray NullAudioIODeviceType::getDeviceNames (bool) const
{
    return {deviceName};
}

int NullAudioIODeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool) const
{
    return dynamic_cast<NullAudioIODevice*> (device) != nullptr ? 0 : -1;
}

juce::AudioIODevice* NullAudioIODeviceType::createDevice (const juce::String& outputDeviceName,
                                                          const juce::String& inputDeviceName)
{
    // An empty name counts as a match, so a request for only an output or only an input still gets
    // the device; any other name yields null.
    const auto matches = [] (const juce::String& name) { return name.isEmpty() || name == deviceName; };

    if (!matches (outputDeviceName) || !matches (inputDeviceName))
        return nullptr;

    auto* device = new NullAudioIODevice (getTypeName(), manualForNewDevices);
    device->setLatencies (inputLatencyForNewDevices, outputLatencyForNewDevices);
    return device;
}

} // namespace engine
