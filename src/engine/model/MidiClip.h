#pragma once

#include "engine/model/Clip.h"
#include "engine/model/MidiList.h"

namespace engine
{

/** A clip of MIDI: one SEQUENCE per take, the current take played. Message thread only. */
class MidiClip : public Clip
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<MidiClip>;

    MidiClip (Edit&, const juce::ValueTree&);
    ~MidiClip() override;

    /** The current take; an empty detached list when the clip has none, never null. */
    MidiList& getSequence() const;

    /** The current take with the loop unrolled over the clip, in sequence beats (a detached copy). */
    std::unique_ptr<MidiList> createSequenceLooped() const;

    int getNumTakes() const;
    int getCurrentTake() const;
    void setCurrentTake (int);

    bool isLooping() const override;
    double getLoopStartBeats() const;
    double getLoopLengthBeats() const;
    void setLoopRangeBeats (BeatRange);
    void disableLooping();

    double getContentStartBeat() const override;

    /** Stored and copied; never applied at playback. */
    juce::String getQuantisation() const;
    juce::String getGroove() const;
    void setQuantisation (const juce::String&);
    void setGroove (const juce::String&);

    PluginList* getPluginList() override;

    /** A new SEQUENCE tree with a channel. */
    static juce::ValueTree createSequenceState (int channel);

private:
    struct TakeList;
    std::unique_ptr<TakeList> takes;
    std::unique_ptr<MidiList> emptyList;
    std::unique_ptr<PluginList> pluginList;

    juce::CachedValue<double> loopStartBeats, loopLengthBeats;
    juce::CachedValue<int> currentTake;
    juce::CachedValue<juce::String> quantisation, groove;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiClip)
};

} // namespace engine
