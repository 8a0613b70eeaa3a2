#pragma once

#include <juce_core/juce_core.h>

namespace engine
{
class AudioTrack;
class AutomatableParameter;
class Edit;
} // namespace engine

/** Take tracks: an audio track under its source track holding one alternative take of it. A track is a take of T
    when its zellTakeOf holds T's item ID, or, with no zellTakeOf, when its name begins with T's name + " (take "
    (older projects). The take properties are written without undo, so undo never takes the mark off a track it
    leaves in place. The small track rules the timeline and the mixer share stand here too. Message thread only. */
namespace zell
{
/** The name prefix of T's take tracks: T's name + " (take ". */
juce::String takeNamePrefix (const engine::AudioTrack& source);

/** The track's zellTakeOf, empty when missing. */
juce::String getTakeOf (const engine::AudioTrack&);

/** Marks the track as a take of the source track: its zellTakeOf holds the source's item ID in decimal. */
void markAsTakeOf (engine::AudioTrack& track, const engine::AudioTrack& source);

/** zellTakeOf is set, or the name holds " (take " anywhere. */
bool isTakeTrack (const engine::AudioTrack&);

/** Whether candidate is a take track of source by the rule above. */
bool isTakeTrackOf (const engine::AudioTrack& candidate, const engine::AudioTrack& source);

/** The take tracks of a track, in the edit's track order; never the track itself. */
juce::Array<engine::AudioTrack*> getTakeTracks (const engine::Edit&, const engine::AudioTrack&);

/** Carries the source's mute to its takes, keeping each take's own mute to give back on unmute. */
void setTakeTracksMuted (const engine::Edit&, const engine::AudioTrack& source, bool mute);

/** Carries the source's solo to its takes; a soloed take is unmuted too (and stays so after the un-solo). */
void setTakeTracksSoloed (const engine::Edit&, const engine::AudioTrack& source, bool solo);

/** A mute button's click, the same from the track header and the mixer: sets the track's own mute and carries it to
    the track's takes. */
void setTrackMutedWithTakes (engine::AudioTrack&, bool mute);

/** A solo button's click, the same from the track header and the mixer: sets the track's own solo, unmutes the track
    when soloing it (soloing a muted track means wanting to hear it) and carries the solo to its takes. True when the
    track was unmuted, so the button shows it. */
bool setTrackSoloedWithTakes (engine::AudioTrack&, bool solo);

/** Turns take tracks whose source is gone into ordinary, visible tracks; true when it changed any. */
bool releaseOrphanTakeTracks (engine::Edit&);

/** Clears a parameter's automation and keeps the value it has now, so the control does not jump. Undoable as a
    user's command; a reset the program makes by itself passes undoable = false, so it adds no undo step. */
void clearAutomationKeepValue (engine::AutomatableParameter&, engine::Edit&, bool undoable = true);

/** Whether the track holds the program's mono plugin, enabled or not. */
bool hasMonoPlugin (const engine::AudioTrack&);

/** Gives a track without a level meter plugin one at the end of its plugin list, unless the list is full. Showing a
    track's meter is no step of the user's, so it adds no undo step (and an undo does not take the meter away). The
    track header and the mixer strip call it before they read the track's levels. */
void addMissingLevelMeter (engine::AudioTrack&);
} // namespace zell
