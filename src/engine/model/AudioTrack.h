#pragma once

#include "engine/model/ClipTrack.h"
#include "engine/model/PluginList.h"
#include "engine/model/TrackOutput.h"

namespace engine
{
class LevelMeterPlugin;
class VolumeAndPanPlugin;

/** An audio track (TRACK): audio and MIDI clips, a plugin chain and an output. Message thread only. */
class AudioTrack : public ClipTrack
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<AudioTrack>;

    AudioTrack (Edit&, const juce::ValueTree&);
    ~AudioTrack() override;

    bool isAudioTrack() const override { return true; }

    PluginList pluginList;
    PluginList* getPluginList() override { return &pluginList; }

    /** The last volume plugin in the chain: the fader. */
    VolumeAndPanPlugin* getVolumePlugin() const;

    /** The last level plugin in the chain. */
    LevelMeterPlugin* getLevelMeterPlugin() const;

    TrackOutput& getOutput() { return output; }
    const TrackOutput& getOutput() const { return output; }

    /** Any plugin that is a synth or takes MIDI. */
    bool hasInstrument() const;

    bool isFrozen (FreezeType) const;

    juce::String getDefaultName() const override;

private:
    TrackOutput output;
    juce::CachedValue<bool> frozen;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioTrack)
};

} // namespace engine
