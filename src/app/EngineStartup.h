#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace engine
{
class Engine;
}

namespace zell
{

/** Starts loading the default SoundFont on a thread of its own, so that it loads while the splash shows and the
    engine starts; startEngine's SoundFont step then finds it loaded, or waits for the rest. Message thread. */
void startLoadingDefaultSoundFont();

/** Makes the program's engine with its three hooks, registers the program's own plugin types then the engine's,
    purges orphaned edit folders, loads the known-plugin list from "known_plugins.xml" in the data folder, opens the
    devices and loads the default SoundFont (or waits for startLoadingDefaultSoundFont's load to end), writing each
    start-up log step. Message thread. */
std::unique_ptr<engine::Engine> startEngine();

/** Rebuilds the engine's known-plugin list from a file in the framework's KNOWNPLUGINS form. A missing or
    unreadable file leaves the list empty. Returns whether the file was read. */
bool loadKnownPluginList (engine::Engine&, const juce::File&);

/** Leaves the framework's device manager with an empty setup when no audio device opened, so the program starts
    without audio output. */
void applyAudioDriverFallback (engine::Engine&);

/** Stops every edit's transport (recordings stay), frees its playback context and closes the engine's devices;
    the engine itself is deleted by its owner. */
void stopEngine (engine::Engine&);

/** Makes an engine for offline renders as the program makes its own, without devices, logs or hooks: the
    program's own plugin types before the engine's, and the default SoundFont ("gm.sf2" beside the executable)
    loaded, so every render sounds the program's instruments as playback does. Message thread. */
std::unique_ptr<engine::Engine> makeOfflineEngine();

} // namespace zell
