#pragma once

#include "engine/EngineBehaviour.h"
#include "engine/PropertyStorage.h"
#include "engine/UIBehaviour.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace engine
{
class Edit;
class ExternalPlugin;
} // namespace engine

namespace zell
{

/** The program's engine policy: a plugin on the failed list stays off, Band-in-a-Box runs once per edit, the
    program opens the devices itself, the edit limits, and a beat is a quarter note. shouldLoadPlugin may be called
    on any thread. */
class ZellEngineBehaviour : public engine::EngineBehaviour
{
public:
    bool shouldLoadPlugin (engine::ExternalPlugin&) override;
    bool autoInitialiseDeviceManager() override { return false; }
    engine::EditLimits getEditLimits() override;
    bool lengthOfOneBeatDependsOnTimeSignature() override { return false; }
};

/** Long engine jobs (renders, freezing) run behind a "Working..." window on the message thread, in place
    elsewhere. The engine's warnings (a full disk while recording, overruns, dropped MIDI, a failed freeze) are
    logged and shown in a warning box; they may come from any thread. */
class ZellUIBehaviour : public engine::UIBehaviour
{
public:
    void runTaskWithProgressBar (engine::ThreadPoolJobWithProgress&) override;
    void showWarningAlert (const juce::String& title, const juce::String& message) override;
};

/** The engine keeps its files and its "Settings.xml" in the program's data folder. */
class ZellPropertyStorage : public engine::PropertyStorage
{
public:
    ZellPropertyStorage() : engine::PropertyStorage ("Zellbox") {}

    juce::File getAppCacheFolder() override;
    juce::File getAppPrefsFolder() override;
};

/** Another one-copy plugin of the edit (engine::isOneCopyPlugin), not `plugin` itself, whose instance is already
    running; null when there is none. */
engine::ExternalPlugin* findOtherBandInABox (engine::Edit&, const engine::ExternalPlugin& plugin);

/** The one-copy plugin already running in the edit when the description names one, so that none is added beside
    it; null otherwise. */
engine::ExternalPlugin* findOtherBandInABox (engine::Edit&, const juce::PluginDescription&);

/** The toast shown when a second Band-in-a-Box plugin is kept off. */
juce::String secondBandInABoxText (const juce::String& pluginName);

} // namespace zell
