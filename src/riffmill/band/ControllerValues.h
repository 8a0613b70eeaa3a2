#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

namespace engine
{
class AudioTrack;
class Edit;
} // namespace engine

/** Puts every MIDI instrument track of the edit into the state that belongs to a time: All Notes Off, then every
    controller its MIDI clips use with the value playback played last at or before the time (or the controller's
    resting value), sent as live MIDI. Only events a clip plays count: those inside its range on the timeline, a
    looped clip's at every pass. Tracks without a synth or MIDI-taking plugin get nothing. Message thread, also
    while playing. */
void controllerValuesAt (engine::Edit&, double seconds);

/** The messages controllerValuesAt sends, handed to send in send order, track by track, instead of being
    injected. Message thread. */
void forEachChasedController (engine::Edit&, double seconds,
                              const std::function<void (engine::AudioTrack&, const juce::MidiMessage&)>& send);

/** The value a controller rests at before any event sets it: 100 for volume, 64 for pan, 127 for expression, 0 for
    any other. */
int restingControllerValue (int controller);
