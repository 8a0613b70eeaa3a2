#pragma once

#include "engine/model/AudioClipBase.h"

namespace engine
{
class AudioTrack;

/** A clip that plays an audio file, with the takes of a loop recording. Message thread only. */
class WaveAudioClip : public AudioClipBase
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<WaveAudioClip>;

    WaveAudioClip (Edit&, const juce::ValueTree&);
    ~WaveAudioClip() override;

    /** The tree of a new wave clip of the edit: a fresh id, the name, the source string as given, the time (held to
        the clip time limits, at least 1 ms long) and the offset when above 0. */
    static juce::ValueTree createState (const Edit&, const juce::String& name, const juce::String& source, TimeRange,
                                        double offset = 0.0);

    /** The TAKES tree of a clip with one take per source string, each with a fresh id. */
    static juce::ValueTree createTakesState (const Edit&, const juce::StringArray& sources);

    bool hasAnyTakes() const;

    /** "Take 1", "Take 2" ... one per TAKE. */
    juce::StringArray getTakeDescriptions() const;

    /** The take whose source equals the clip's, or -1. */
    int getCurrentTake() const;

    /** Sets the clip's source to that take's source. */
    void setCurrentTake (int);

    /** Puts each take, as a copy of this clip playing that take, on a track of its own below the clip's track:
        new tracks with toNewTracks, otherwise the audio tracks that follow it (new ones where there are none).
        Returns those tracks, in take order. */
    juce::Array<AudioTrack*> unpackTakes (bool toNewTracks);

private:
    juce::Array<juce::ValueTree> getTakeTrees() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveAudioClip)
};

} // namespace engine
