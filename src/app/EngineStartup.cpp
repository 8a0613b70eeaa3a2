/*
 * Starts the engine, settles which audio driver it uses, and takes it down again. startEngine runs
 * in a fixed order: plugin types and scanner, then the plugin list, then the devices, then the
 * driver check that judges what the devices opened. The driver check is written against a plain
 * device manager and a set of names, and a thin overload feeds it the engine's devices and stored
 * setup. A start-up log line follows each step, so the last line written tells how far a start
 * came. An offline engine shares the plugin types and the SoundFont but goes through none of the
 * device steps.
 */
#include "app/EngineStartup.h"

#include "app/DataFolder.h"
#include "app/EngineBehaviours.h"
#include "app/FailedPlugins.h"
#include "app/PluginScanner.h"
#include "app/Settings.h"
#include "app/StartupLog.h"
#include "engine/Engine.h"
#include "engine/devices/DeviceManager.h"
#include "engine/devices/NullAudioIODeviceType.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/playback/TransportControl.h"
#include "platform/CallSlot.h"
#include "plugins/OwnPluginTypes.h"
#include "plugins/SoundFontPlugin.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <thread>

namespace zell
{

// The returned font is dropped, as only the loading counts; startEngine later makes the same call
// and so meets this load.
void startLoadingDefaultSoundFont()
{
    // The font loads once per process; a second caller waits for this load rather than starting another.
    std::thread ([] { SoundFontPlugin::getDefaultFont(); }).detach();
}

std::unique_ptr<engine::Engine> startEngine (const EngineStartOptions& options)
{
    startupLog ("engine start");
    auto engine =
        std::make_unique<engine::Engine> (std::make_unique<ZellPropertyStorage>(), std::make_unique<ZellUIBehaviour>(),
                                          std::make_unique<ZellEngineBehaviour>());
    registerOwnPluginTypes (*engine);
    startupLog ("engine made");

    // Every plugin is examined in a child process of its own.
    engine->getPluginManager().knownPluginList.setCustomScanner (
        std::make_unique<ZellPluginScanner> (60000, options.scannerExecutable));

    engine->getPluginManager().registerEngineBuiltInTypes();
    startupLog ("built-in plugins + AirWindows");

    // No edit of this engine exists yet, so no folder that one of its edits is using can be taken.
    engine->getTemporaryFileManager().purgeOrphanEditTempFolders();
    startupLog ("temp folders purged");

    // A first start has no list yet; only a list that is there and unreadable is worth a word.
    if (const auto list = dataFolder().getChildFile ("known_plugins.xml"); list.exists() || list.isSymbolicLink())
        loadKnownPluginList (*engine, list);

    startupLog ("plugin list loaded");

    // The engine behaviour switches automatic initialisation off, which makes this the call that
    // opens the devices.
    engine->getDeviceManager().initialise (32, 32);
    startupLog ("audio + MIDI devices opened");

    applyAudioDriverFallback (*engine);
    startupLog ("device checks done");

    engine->getDeviceManager().rescanDeviceLists();
    startupLog ("inputs enabled");

    // The callback may keep the reference: returning the unique_ptr moves ownership, not the
    // engine itself.
    zell::callSlot (options.afterDevices, *engine);

    // Loaded once for the whole run, mostly by now in the background; a missing font leaves the default empty and the
    // program still starts.
    SoundFontPlugin::getDefaultFont();
    startupLog ("sound font loaded");

    return engine;
}

// The list is cleared before the file is read, so after a failure no plugin of an earlier list
// remains. The parse reports trouble through the reason; well-formed XML with another root tag
// gets a reason of its own, and both end in the same refusal.
juce::Result loadKnownPluginList (engine::Engine& engine, const juce::File& file)
{
    auto& list = engine.getPluginManager().knownPluginList;
    list.clear();

    juce::String reason;
    const auto xml = engine::EditFileOperations::parseXmlGuarded (file, maxKnownPluginListBytes, reason);

    if (xml != nullptr && !xml->hasTagName ("KNOWNPLUGINS"))
        reason = "it is not a plugin list";

    if (reason.isNotEmpty())
    {
        const auto refusal = "The plugin list " + file.getFullPathName() + " cannot be read: " + reason + ".";
        juce::Logger::writeToLog (refusal);
        return juce::Result::fail (refusal);
    }

    list.recreateFromXml (*xml);
    return juce::Result::ok();
}

// One matching part anywhere in the name is enough, and case counts: a part "Wrap" matches "My
// Wrap v2" but not "my wrap v2".
bool isWrapperDriverName (const juce::String& deviceName, const platform::AudioDriverNames& names)
{
    for (const auto& part : names.wrapperNameParts)
        if (deviceName.contains (part))
            return true;

    return false;
}

// Works in two stages. The first looks only at the low-latency type and leaves it when a wrapper
// is open there; the second acts whenever nothing is open, trying the system type and then
// settling for an empty setup. A real low-latency driver that is open passes both stages
// untouched, and the result is false.
bool applyAudioDriverFallback (juce::AudioDeviceManager& devices, const platform::AudioDriverNames& names,
                               bool nullIsNothing)
{
    const auto hasType = [&] (const juce::String& typeName)
    {
        for (auto* type : devices.getAvailableDeviceTypes())
            if (type->getTypeName() == typeName)
                return true;

        return false;
    };

    bool switched = false;
    // Does nothing when the system type is missing or already current, so both stages may call it
    // without a second switch.
    const auto selectSystemType = [&]
    {
        if (!hasType (names.systemType) || devices.getCurrentAudioDeviceType() == names.systemType)
            return;

        // Closed first: the framework pauses 1.5 s when it has to close an open device itself.
        devices.closeAudioDevice();
        devices.setCurrentAudioDeviceType (names.systemType, true);
        switched = true;
    };

    // Asks the manager afresh on each call, because a switch replaces the device and an earlier
    // pointer would no longer hold.
    const auto openDevice = [&]() -> juce::AudioIODevice*
    {
        auto* device = devices.getCurrentAudioDevice();
        return device != nullptr && nullIsNothing && device->getTypeName() == engine::NullAudioIODeviceType::typeName
                   ? nullptr
                   : device;
    };

    if (devices.getCurrentAudioDeviceType() == names.lowLatencyType)
    {
        auto* device = openDevice();
        const bool openIsWrapper = device != nullptr && isWrapperDriverName (device->getName(), names);
        bool realDriverExists = false;

        for (auto* type : devices.getAvailableDeviceTypes())
        {
            if (type->getTypeName() != names.lowLatencyType)
                continue;

            // A type must be scanned before it can list its names; the false below asks for output
            // names.
            type->scanForDevices();

            for (const auto& name : type->getDeviceNames (false))
                realDriverExists = realDriverExists || !isWrapperDriverName (name, names);
        }

        // An open wrapper gives way even when a real driver is also installed.
        if (openIsWrapper || (device == nullptr && !realDriverExists))
            selectSystemType();
    }

    if (openDevice() == nullptr)
    {
        // The Null device is the engine's last resort, never the program's: the system type gets its chance.
        if (devices.getCurrentAudioDeviceType() == names.lowLatencyType ||
            (nullIsNothing && devices.getCurrentAudioDeviceType() == engine::NullAudioIODeviceType::typeName))
            selectSystemType();

        // Asked again because the switch just made may have opened a device, which must not be
        // closed by the empty setup.
        if (openDevice() == nullptr)
        {
            // With both names empty the manager opens nothing; zero for rate and buffer size names
            // no preference.
            juce::AudioDeviceManager::AudioDeviceSetup empty;
            empty.outputDeviceName = {};
            empty.inputDeviceName = {};
            empty.sampleRate = 0;
            empty.bufferSize = 0;
            empty.useDefaultInputChannels = true;
            empty.useDefaultOutputChannels = true;
            devices.closeAudioDevice();
            devices.setAudioDeviceSetup (empty, true);
        }
    }

    // Reports a change of type only. If the system type was current from the start and nothing
    // opened, the empty setup is applied and the result is still false.
    return switched;
}

void applyAudioDriverFallback (engine::Engine& engine)
{
    // Without a stored setup the Null type counts as not chosen, so a Null device found open is
    // then treated as nothing open.
    const auto stored = engine.getPropertyStorage().getXmlProperty (engine::SettingID::audiosettings);
    const bool nullChosen =
        stored != nullptr && stored->getStringAttribute ("deviceType") == engine::NullAudioIODeviceType::typeName;

    if (applyAudioDriverFallback (engine.getDeviceManager().deviceManager, platform::audioDriverNames(), !nullChosen))
        engine.getDeviceManager().rescanDeviceLists();
}

void applyStoredUiScale()
{
    const auto scale = settings::uiScale();
    auto& desktop = juce::Desktop::getInstance();

    if (!juce::approximatelyEqual (desktop.getGlobalScaleFactor(), scale))
        desktop.setGlobalScaleFactor (scale);
}

void stopEngine (engine::Engine& engine)
{
    // Playback contexts are freed before the devices they play through are closed, so the order of
    // these two steps must stay.
    for (auto* edit : engine.getActiveEdits())
    {
        edit->getTransport().stop (false, false);
        edit->getTransport().freePlaybackContext();
    }
    startupLog ("transport stopped");

    engine.getDeviceManager().closeDevices();
    startupLog ("devices closed");
}

namespace
{
/** An offline engine opens no audio or MIDI device, and loads no plugin of the failed list. */
struct OfflineEngineBehaviour : public engine::EngineBehaviour
{
    bool autoInitialiseDeviceManager() override { return false; }
    bool shouldLoadPlugin (engine::ExternalPlugin& plugin) override
    {
        return failedplugins::failedFileOf (plugin).isEmpty();
    }
};
} // namespace

std::unique_ptr<engine::Engine> makeOfflineEngine()
{
    // Only the engine behaviour is supplied; storage and user interface are passed as null, so
    // neither of the program's own classes for them is involved.
    auto engine = std::make_unique<engine::Engine> (nullptr, nullptr, std::make_unique<OfflineEngineBehaviour>());
    registerOwnPluginTypes (*engine);
    engine->getPluginManager().registerEngineBuiltInTypes();
    // Loaded before the engine is handed out, so the first render does not have to begin the load.
    SoundFontPlugin::getDefaultFont();
    return engine;
}

} // namespace zell
