#pragma once

namespace engine
{
class Edit;
}

/** Puts every MIDI instrument track of the edit into the state that belongs to a time: All Notes Off, then every
    controller its MIDI clips use with the value in effect at the time (or the controller's resting value), sent as
    live MIDI. Tracks without a synth or MIDI-taking plugin get nothing. Message thread, also while playing. */
void controllerValuesAt (engine::Edit&, double seconds);

/** The value a controller rests at before any event sets it: 100 for volume, 64 for pan, 127 for expression, 0 for
    any other. */
int restingControllerValue (int controller);
