#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

#include "platform/AudioDriverNames.h"

namespace engine
{
class Engine;
}

namespace zell
{

/** Starts loading the default SoundFont on a thread of its own, so that it loads while the splash shows and the
    engine starts; startEngine's SoundFont step then finds it loaded, or waits for the rest. Message thread. */
void startLoadingDefaultSoundFont();

/** What startEngine may be given beyond its defaults. */
struct EngineStartOptions
{
    /** Runs once the devices are open and their inputs enabled, before the SoundFont: makes the output guards. */
    std::function<void (engine::Engine&)> afterDevices;
    /** The program the plugin scanner starts for each plugin; this program's own when empty. */
    juce::File scannerExecutable;
};

/** Makes the program's engine with its three hooks, registers the program's own plugin types then the engine's,
    purges orphaned edit folders, loads the known-plugin list from "known_plugins.xml" in the data folder, opens the
    devices, applies the audio-driver fall-back and loads the default SoundFont (or waits for
    startLoadingDefaultSoundFont's load to end), writing each start-up log step. Message thread. */
std::unique_ptr<engine::Engine> startEngine (const EngineStartOptions& options = {});

/** The largest plugin list read; thousands of plugins take a few megabytes. */
inline constexpr juce::int64 maxKnownPluginListBytes = 64 * 1024 * 1024;

/** Rebuilds the engine's known-plugin list from a file in the framework's KNOWNPLUGINS form, read through the
    guarded XML parse. A missing or unreadable file leaves the list empty; the failure, which says which file and
    why, is also written to the log. */
juce::Result loadKnownPluginList (engine::Engine&, const juce::File&);

/** Whether an output device name is one of a generic wrapper over the system type. */
bool isWrapperDriverName (const juce::String& deviceName, const platform::AudioDriverNames&);

/** The audio-driver fall-back after the devices opened: a wrapper of the low-latency type, or the low-latency type
    with nothing open and no real driver, gives way to the system type; with still nothing open the manager gets an
    empty setup, so the program starts without audio output. A device of the "Null" type counts as nothing open
    when nullIsNothing is true. Returns whether the device type was changed. Message thread. */
bool applyAudioDriverFallback (juce::AudioDeviceManager&, const platform::AudioDriverNames&, bool nullIsNothing);

/** The fall-back on the engine's devices with this platform's names. The Null device, which the engine opens only
    as its last resort, counts as nothing open unless the stored setup chose it. */
void applyAudioDriverFallback (engine::Engine&);

/** Makes the stored UI scale (1 to 1.75) the desktop's scale factor when it differs from the current one. */
void applyStoredUiScale();

/** Stops every edit's transport (recordings stay), frees its playback context and closes the engine's devices,
    logging "transport stopped" and "devices closed"; the engine itself is deleted by its owner. */
void stopEngine (engine::Engine&);

/** Makes an engine for offline renders as the program makes its own, without devices, logs or hooks: the
    program's own plugin types before the engine's, and the default SoundFont ("gm.sf2" beside the executable)
    loaded, so every render sounds the program's instruments as playback does; a plugin on the failed list stays
    off (failedplugins::useList gives it a user's list). Message thread. */
std::unique_ptr<engine::Engine> makeOfflineEngine();

} // namespace zell
