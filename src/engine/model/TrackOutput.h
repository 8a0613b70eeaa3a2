#pragma once

#include <juce_core/juce_core.h>

namespace engine
{
class AudioTrack;

/** Where an audio track's signal goes: its "outputTrack" (a track id) or, when absent, the default device output.
    Message thread only. */
class TrackOutput
{
public:
    explicit TrackOutput (AudioTrack&);

    /** Null means the default device output (or a stored id that names no audio track of the edit). */
    AudioTrack* getDestinationTrack() const;

    /** "(default audio output)" or the destination's name. */
    juce::String getDestinationName() const;

    void setOutputToDefaultDevice();

    /** Refuses (false) itself and any track whose output already leads back here. */
    bool setOutputToTrack (AudioTrack*);

    bool outputsToTrack (const AudioTrack&) const;

    /** Transitive: through the destination's own output. */
    bool feedsInto (const AudioTrack&) const;

private:
    AudioTrack& owner;

    JUCE_DECLARE_NON_COPYABLE (TrackOutput)
};

} // namespace engine
