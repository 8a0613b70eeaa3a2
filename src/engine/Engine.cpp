/*
 * Builds the services that edits share, restarts open edits when an audio file they play changes,
 * and shuts down in a fixed order. Edits enter and leave activeEdits through editCreated and
 * editDeleted, and that list decides which ones a changed file can restart. The count-in and click
 * settings are kept in range on both reading and writing.
 */
#include "engine/Engine.h"

#include "engine/audio/AudioFileManager.h"
#include "engine/devices/DeviceManager.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/WaveAudioClip.h"
#include "engine/recording/RecordingThumbnailManager.h"

namespace engine
{

Engine::Engine (std::unique_ptr<PropertyStorage> storage, std::unique_ptr<UIBehaviour> ui,
                std::unique_ptr<EngineBehaviour> behaviour)
    : propertyStorage (storage != nullptr ? std::move (storage) : std::make_unique<PropertyStorage>())
    , uiBehaviour (ui != nullptr ? std::move (ui) : std::make_unique<UIBehaviour>())
    , engineBehaviour (behaviour != nullptr ? std::move (behaviour) : std::make_unique<EngineBehaviour>())
    , pluginManager (std::make_unique<PluginManager> (*this))
    , temporaryFileManager (*this)
    , audioFileManager (std::make_unique<AudioFileManager>())
    , recordingThumbnails (std::make_unique<RecordingThumbnailManager>())
{
    juce::MessageManager::getInstance(); // timers and async updates need one

    if (engineBehaviour->lengthOfOneBeatDependsOnTimeSignature())
        juce::Logger::writeToLog (
            "The engine always counts beats in quarter notes; the time-signature rule is ignored");

    deviceManager = std::make_unique<DeviceManager> (*this);
    backgroundJobs = std::make_unique<BackgroundJobManager> (*uiBehaviour);

    // A file that changed under a clip (a proxy made, a source rewritten) is read afresh by a new graph.
    audioFileManager->onFileChanged = [this] (const juce::File& file)
    {
        for (auto* edit : activeEdits)
            if (editPlaysFile (*edit, file))
                edit->restartPlayback();
    };

    if (engineBehaviour->autoInitialiseDeviceManager())
        deviceManager->initialise();
}

Engine::~Engine()
{
    jassert (activeEdits.isEmpty()); // the program deletes its edits first
    // Jobs go first, so no step is still running while the devices close and the waiting plugins
    // are released.
    backgroundJobs.reset();
    deviceManager->closeDevices();
    pluginDeleter.deleteAllNow();
}

void Engine::editCreated (Edit& e)
{
    activeEdits.addIfNotAlreadyThere (&e);
}

void Engine::editDeleted (Edit& e)
{
    // Taken off the list before the jobs stop, so a finish callback run by this call no longer
    // finds the edit among the active ones.
    activeEdits.removeFirstMatchingValue (&e);
    backgroundJobs->stopJobsForEdit (e, false);
}

bool Engine::editPlaysFile (Edit& edit, const juce::File& file)
{
    bool plays = false;

    // There is no early return on the first match: each clip whose source is this file has to be
    // told, not just one.
    for (auto* track : edit.getAudioTracks())
        for (auto* clip : track->getClips())
            if (auto* audio = dynamic_cast<AudioClipBase*> (clip); audio != nullptr && audio->getProxies().mayPlay (file))
            {
                if (file == audio->getOriginalFile())
                    audio->getProxies().sourceFileChanged();

                plays = true;
            }

    return plays;
}

int Engine::getCountInMode() const
{
    // Clamped on reading too, since the stored value may be out of range: 5 reads as 2.
    return juce::jlimit (0, 2, (int)propertyStorage->getProperty (SettingID::countInMode, 0));
}

void Engine::setCountInMode (int bars)
{
    propertyStorage->setProperty (SettingID::countInMode, juce::jlimit (0, 2, bars));
}

float Engine::getLastClickLevel() const
{
    const auto level = (float)(double)propertyStorage->getProperty (SettingID::lastClickTrackLevel, 0.6);
    // The clamp alone would let NaN through, so it is tested first; NaN and infinity read as 0.6,
    // while 1.7 reads as 1.
    return std::isfinite (level) ? juce::jlimit (0.0f, 1.0f, level) : 0.6f;
}

void Engine::setLastClickLevel (float level)
{
    // A value that is not finite leaves the remembered level as it was.
    if (std::isfinite (level))
        propertyStorage->setProperty (SettingID::lastClickTrackLevel, juce::jlimit (0.0f, 1.0f, level));
}

} // namespace engine
