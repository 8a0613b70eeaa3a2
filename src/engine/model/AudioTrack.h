#pragma once

#include "engine/model/ClipTrack.h"
#include "engine/model/PluginList.h"
#include "engine/model/TrackOutput.h"
#include "engine/playback/LiveMidiFifo.h"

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

    /** Freezing renders the clips and the plugins before the fader into <edit temp>/freeze_<trackid>.wav, which then
        plays in their place. It needs a stopped transport with the live context freed, and something to render;
        otherwise it logs why and leaves the track as it was. The render runs on the engine's background jobs: the
        track reads frozen once the file is in place, and a render that fails is shown through
        UIBehaviour::showWarningAlert. Unfreezing (which also cancels a freeze that is still running) plays the
        track live again. */
    void setFrozen (bool, FreezeType);

    /** True while a freeze started by setFrozen renders. */
    bool isFreezing() const noexcept { return freezeJob != 0; }

    /** [any] Queues a message for the track's instrument; it is heard in the next block, playing or not. False when
        the track's live FIFO is full (the message is dropped and counted). */
    bool injectLiveMidiMessage (const juce::MidiMessage&, MPESourceID);

    /** The FIFO the playback graph drains at each block start. */
    LiveMidiFifo& getLiveMidiFifo() noexcept { return liveMidi; }

    juce::String getDefaultName() const override;

private:
    TrackOutput output;
    juce::CachedValue<bool> frozen;
    int freezeJob = 0; // the background job rendering the freeze, 0 when none
    LiveMidiFifo liveMidi;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioTrack)
};

} // namespace engine
