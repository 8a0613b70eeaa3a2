#include "app/EngineStartup.h"

#include "app/DataFolder.h"
#include "app/EngineBehaviours.h"
#include "app/PluginScanner.h"
#include "app/StartupLog.h"
#include "engine/Engine.h"
#include "engine/devices/DeviceManager.h"
#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"
#include "plugins/OwnPluginTypes.h"
#include "plugins/SoundFontPlugin.h"

#include <thread>

namespace zell
{

void startLoadingDefaultSoundFont()
{
    // The font loads once per process; a second caller waits for this load rather than starting another.
    std::thread ([] { SoundFontPlugin::getDefaultFont(); }).detach();
}

std::unique_ptr<engine::Engine> startEngine()
{
    startupLog ("engine start");
    auto engine = std::make_unique<engine::Engine> (std::make_unique<ZellPropertyStorage>(),
                                                    std::make_unique<ZellUIBehaviour>(),
                                                    std::make_unique<ZellEngineBehaviour>());
    registerOwnPluginTypes (*engine);
    startupLog ("engine made");

    // Every plugin is examined in a child process of its own.
    engine->getPluginManager().knownPluginList.setCustomScanner (std::make_unique<ZellPluginScanner> (60000));

    engine->getPluginManager().registerEngineBuiltInTypes();
    startupLog ("built-in plugins + AirWindows");

    engine->getTemporaryFileManager().purgeOrphanEditTempFolders();
    startupLog ("temp folders purged");

    loadKnownPluginList (*engine, dataFolder().getChildFile ("known_plugins.xml"));
    startupLog ("plugin list loaded");

    engine->getDeviceManager().initialise (32, 32);
    startupLog ("audio + MIDI devices opened");

    applyAudioDriverFallback (*engine);
    startupLog ("device checks done");

    engine->getDeviceManager().rescanDeviceLists();
    startupLog ("inputs enabled");

    // Loaded once for the whole run, mostly by now in the background; a missing font leaves the default empty and the
    // program still starts.
    SoundFontPlugin::getDefaultFont();
    startupLog ("sound font loaded");

    return engine;
}

bool loadKnownPluginList (engine::Engine& engine, const juce::File& file)
{
    auto& list = engine.getPluginManager().knownPluginList;
    list.clear();

    if (! file.existsAsFile())
        return false;

    const auto xml = juce::parseXML (file);

    if (xml == nullptr || ! xml->hasTagName ("KNOWNPLUGINS"))
        return false;

    list.recreateFromXml (*xml);
    return true;
}

void applyAudioDriverFallback (engine::Engine& engine)
{
    // Linux has no wrapper drivers to step around; what is left is starting without audio output when nothing
    // opened, so later commands report the missing device instead of failing on a half-open one.
    auto& devices = engine.getDeviceManager().deviceManager;

    if (devices.getCurrentAudioDevice() != nullptr)
        return;

    juce::AudioDeviceManager::AudioDeviceSetup empty;
    empty.outputDeviceName = {};
    empty.inputDeviceName = {};
    empty.sampleRate = 0;
    empty.bufferSize = 0;
    empty.useDefaultInputChannels = true;
    empty.useDefaultOutputChannels = true;
    devices.setAudioDeviceSetup (empty, true);
}

void stopEngine (engine::Engine& engine)
{
    for (auto* edit : engine.getActiveEdits())
    {
        edit->getTransport().stop (false, false);
        edit->getTransport().freePlaybackContext();
    }

    engine.getDeviceManager().closeDevices();
}

namespace
{
/** An offline engine opens no audio or MIDI device. */
struct OfflineEngineBehaviour : public engine::EngineBehaviour
{
    bool autoInitialiseDeviceManager() override { return false; }
};
} // namespace

std::unique_ptr<engine::Engine> makeOfflineEngine()
{
    auto engine = std::make_unique<engine::Engine> (nullptr, nullptr, std::make_unique<OfflineEngineBehaviour>());
    registerOwnPluginTypes (*engine);
    engine->getPluginManager().registerEngineBuiltInTypes();
    SoundFontPlugin::getDefaultFont();
    return engine;
}

} // namespace zell
