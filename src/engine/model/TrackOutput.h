#pragma once

#include <juce_core/juce_core.h>

namespace engine
{
class AudioTrack;

/** Where an audio track's signal goes: its "outputTrack" (a track id) or, when absent, the default device output;
    and the MIDI output device it is meant for ("outputDevice", a device name). Changes go through the edit's undo
    manager. Message thread only. */
class TrackOutput
{
public:
    explicit TrackOutput (AudioTrack&);

    /** Null means the default device output (or a stored id that names no audio track of the edit). */
    AudioTrack* getDestinationTrack() const;

    /** "(default audio output)" or the destination's name. */
    juce::String getDestinationName() const;

    /** Back to the default device output: no destination track, no MIDI output device. */
    void setOutputToDefaultDevice();

    /** The MIDI output device the track is meant for, by name; the destination track is dropped. */
    void setOutputToDevice (const juce::String& deviceName);

    /** The MIDI output device's name, or empty. */
    juce::String getDestinationDeviceName() const;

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
