#pragma once

#include "ToolSupport.h"

#include "engine/Engine.h"
#include "engine/devices/DeviceManager.h"
#include "engine/devices/NullAudioIODevice.h"

namespace benchsupport
{
/** An engine that opens no device of its own. */
struct NoDevices : public engine::EngineBehaviour
{
    bool autoInitialiseDeviceManager() override { return false; }
};

/** A folder of the band benchmarks under the temporary folder. */
inline juce::File bandBenchFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-band-bench");
    folder.createDirectory();
    return folder;
}

/** An engine on the Null device in manual mode (48 kHz, 256-frame blocks), made once. */
inline engine::Engine& bandEngine()
{
    static auto* instance = []
    {
        juce::MessageManager::getInstance();
        auto* e =
            new engine::Engine (std::make_unique<FolderPropertyStorage> (bandBenchFolder().getChildFile ("settings")),
                                nullptr, std::make_unique<NoDevices>());
        e->getPropertyStorage().setXmlProperty (engine::SettingID::audiosettings, nullDeviceSetup (48000.0, 256));
        e->getDeviceManager().getNullDeviceType().setManualModeForNewDevices (true);
        e->getDeviceManager().initialise (0, 2);
        return e;
    }();

    return *instance;
}
} // namespace benchsupport
