#pragma once

#include "engine/PropertyStorage.h"
#include "engine/devices/NullAudioIODeviceType.h"

namespace benchsupport
{

/** Settings in a folder of their own, so a benchmark or tool neither reads nor changes the program's. */
struct FolderPropertyStorage : public engine::PropertyStorage
{
    explicit FolderPropertyStorage (juce::File f)
        : folder (std::move (f))
    {
    }
    juce::File getAppCacheFolder() override { return folder.getChildFile ("cache"); }
    juce::File getAppPrefsFolder() override { return folder.getChildFile ("prefs"); }
    juce::File folder;
};

/** The settings that open the Null device at a rate and block size. */
inline juce::XmlElement nullDeviceSetup (double rate, int blockSize)
{
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", engine::NullAudioIODeviceType::typeName);
    setup.setAttribute ("audioOutputDeviceName", engine::NullAudioIODeviceType::deviceName);
    setup.setAttribute ("audioInputDeviceName", engine::NullAudioIODeviceType::deviceName);
    setup.setAttribute ("audioDeviceRate", rate);
    setup.setAttribute ("audioDeviceBufferSize", blockSize);
    return setup;
}

} // namespace benchsupport
