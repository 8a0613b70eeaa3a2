#include "engine/model/AudioTrack.h"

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
    if (shouldFreeze == frozen.get())
        return;

    if (shouldFreeze)
    {
        if (edit.getTransport().isPlaying() || edit.getCurrentPlaybackContext() != nullptr)
        {
            juce::Logger::writeToLog ("Freeze of \"" + getName() +
                                      "\" refused: stop the transport and free the playback context first.");
            return;
        }

        if (const auto result = TrackFreezer::render (*this); result.failed())
        {
            juce::Logger::writeToLog (result.getErrorMessage());
            return;
        }
    }

    frozen = shouldFreeze;
}

bool AudioTrack::injectLiveMidiMessage (const juce::MidiMessage& message, MPESourceID source)
{
    return liveMidi.push (message, source);
}

juce::String AudioTrack::getDefaultName() const
{
    const auto index = edit.getAudioTracks().indexOf (const_cast<AudioTrack*> (this));
    return index >= 0 ? "Track " + juce::String (index + 1) : "Track";
}

} // namespace engine
