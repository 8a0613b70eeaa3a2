/*
 * Holds an audio track's plugin chain, output and live MIDI queue, and runs its freezing.
 * setFrozen starts a background render, freezeJob is non-zero while that runs, and the completion
 * callback sets the undoable frozen flag that isFrozen reads. Plugin lookups search the chain anew
 * on each call.
 */
#include "engine/model/AudioTrack.h"

#include "engine/Engine.h"
#include "engine/Identifiers.h"
#include "engine/model/Edit.h"
#include "engine/playback/TrackFreezer.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/LevelMeterPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace engine
{

AudioTrack::AudioTrack (Edit& e, const juce::ValueTree& v)
    : ClipTrack (e, v, {IDs::AUDIOCLIP, IDs::MIDICLIP})
    , pluginList (e)
    , output (*this)
{
    pluginList.initialise (state);
    frozen.referTo (state, IDs::frozen, &edit.getUndoManager(), false);
}

AudioTrack::~AudioTrack()
{
    notifyListenersOfDeletion();
}

VolumeAndPanPlugin* AudioTrack::getVolumePlugin() const
{
    const auto plugins = pluginList.getPlugins();

    // Searches from the end, so the last match wins; null when the chain has none.
    for (int i = plugins.size(); --i >= 0;)
        if (auto* v = dynamic_cast<VolumeAndPanPlugin*> (plugins[i]))
            return v;

    return nullptr;
}

LevelMeterPlugin* AudioTrack::getLevelMeterPlugin() const
{
    const auto plugins = pluginList.getPlugins();

    for (int i = plugins.size(); --i >= 0;)
        if (auto* l = dynamic_cast<LevelMeterPlugin*> (plugins[i]))
            return l;

    return nullptr;
}

bool AudioTrack::hasInstrument() const
{
    for (auto* p : pluginList.getPlugins())
        if (p->isSynth() || p->takesMidiInput())
            return true;

    return false;
}

bool AudioTrack::isFrozen (FreezeType) const
{
    return frozen.get();
}

void AudioTrack::setFrozen (bool shouldFreeze, FreezeType)
{
    // Comes before the early return below: during a render the flag is still false, so that return
    // would skip the cancel.
    if (!shouldFreeze && freezeJob != 0)
        edit.engine.getBackgroundJobs().cancelJob (freezeJob);

    if (shouldFreeze == frozen.get() || (shouldFreeze && freezeJob != 0))
        return;

    if (shouldFreeze)
    {
        if (edit.getTransport().isPlaying() || edit.getCurrentPlaybackContext() != nullptr)
        {
            juce::Logger::writeToLog ("Freeze of \"" + getName() +
                                      "\" refused: stop the transport and free the playback context first.");
            return;
        }

        // The captured Ptr keeps the track alive until the render reports back.
        const auto started = TrackFreezer::start (
            *this,
            [track = Ptr (this)] (const juce::Result& result, bool wasCancelled)
            {
                // Cleared whatever the outcome, or later freezes would be turned away as already
                // running.
                track->freezeJob = 0;

                if (result.wasOk())
                    track->frozen = true;
                else if (!wasCancelled)
                    track->edit.engine.getUIBehaviour().showWarningAlert ("Freeze", result.getErrorMessage());
            },
            &freezeJob);

        if (started.failed())
            juce::Logger::writeToLog (started.getErrorMessage());

        return;
    }

    // Reached only when unfreezing a track whose flag is set.
    frozen = false;
}

bool AudioTrack::injectLiveMidiMessage (const juce::MidiMessage& message, MPESourceID source)
{
    return liveMidi.push (message, source);
}

juce::String AudioTrack::getDefaultName() const
{
    // The name follows the track's current position, so index 0 gives "Track 1"; a track not in
    // the list is just "Track".
    const auto index = edit.getAudioTracks().indexOf (const_cast<AudioTrack*> (this));
    return index >= 0 ? "Track " + juce::String (index + 1) : "Track";
}

} // namespace engine
