#pragma once

#include "engine/AsyncPluginDeleter.h"
#include "engine/BackgroundJobManager.h"
#include "engine/EngineBehaviour.h"
#include "engine/PluginManager.h"
#include "engine/ProjectManager.h"
#include "engine/PropertyStorage.h"
#include "engine/TemporaryFileManager.h"
#include "engine/UIBehaviour.h"

namespace engine
{
class AudioFileManager;
class RecordingThumbnailManager;
class DeviceManager;
class Edit;

/** The engine: its three host hooks and the services every edit shares. One per process; it works without any
    audio device, so tests run headless. Message thread only. */
class Engine
{
public:
    /** Takes ownership of the hooks; a null hook gets the default. */
    Engine (std::unique_ptr<PropertyStorage>, std::unique_ptr<UIBehaviour>, std::unique_ptr<EngineBehaviour>);

    /** Stops the background jobs, closes the devices and drains the plugin deleter. Every edit goes first. */
    ~Engine();

    PropertyStorage& getPropertyStorage() const noexcept { return *propertyStorage; }
    UIBehaviour& getUIBehaviour() const noexcept { return *uiBehaviour; }
    EngineBehaviour& getEngineBehaviour() const noexcept { return *engineBehaviour; }

    /** The audio and MIDI devices; opened here when the engine behaviour asks for it, else by the program. */
    DeviceManager& getDeviceManager() noexcept { return *deviceManager; }

    PluginManager& getPluginManager() noexcept { return *pluginManager; }
    ProjectManager& getProjectManager() noexcept { return projectManager; }
    TemporaryFileManager& getTemporaryFileManager() noexcept { return temporaryFileManager; }
    AsyncPluginDeleter& getPluginDeleter() noexcept { return pluginDeleter; }
    AudioFileManager& getAudioFileManager() noexcept { return *audioFileManager; }

    /** Overviews of the takes being recorded, fed by the recording thread. */
    RecordingThumbnailManager& getRecordingThumbnailManager() noexcept { return *recordingThumbnails; }

    /** The pool that runs long jobs (freezing) off the message thread. */
    BackgroundJobManager& getBackgroundJobs() noexcept { return *backgroundJobs; }

    /** The open edits, in creation order. */
    juce::Array<Edit*> getActiveEdits() const { return activeEdits; }

    /** Count-in bars (0, 1 or 2), kept in the property storage. */
    int getCountInMode() const;
    void setCountInMode (int bars);

    /** The remembered click volume (0..1). */
    float getLastClickLevel() const;
    void setLastClickLevel (float);

private:
    friend class Edit;
    void editCreated (Edit&);
    void editDeleted (Edit&);
    /** Whether a clip of the edit may play the file; a clip whose source it is makes its proxies again. */
    static bool editPlaysFile (Edit&, const juce::File&);

    std::unique_ptr<PropertyStorage> propertyStorage;
    std::unique_ptr<UIBehaviour> uiBehaviour;
    std::unique_ptr<EngineBehaviour> engineBehaviour;
    AsyncPluginDeleter pluginDeleter;
    std::unique_ptr<PluginManager> pluginManager;
    ProjectManager projectManager;
    TemporaryFileManager temporaryFileManager;
    std::unique_ptr<AudioFileManager> audioFileManager;
    std::unique_ptr<RecordingThumbnailManager> recordingThumbnails;
    juce::Array<Edit*> activeEdits;
    std::unique_ptr<DeviceManager> deviceManager;
    std::unique_ptr<BackgroundJobManager> backgroundJobs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Engine)
};

} // namespace engine
