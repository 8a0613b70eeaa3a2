#pragma once

#include "engine/model/TimeRange.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace engine
{
class AudioClipBase;
class Clip;
class Edit;
class MidiClip;
} // namespace engine

/** The rules and steps of gluing clips, closing the gap a clip leaves and transposing MIDI, without a window.
    Each edit goes through the edit's undo manager in the transaction its caller opened, unless said otherwise.
    Message thread. */
namespace zell
{
inline constexpr const char* glueTitle = "Glue";
inline constexpr const char* glueMixedKinds = "Select clips of the same type to glue (all audio, or all MIDI).";

/** How near (seconds) a neighbour's edge must be to glue with it. */
inline constexpr double glueReach = 0.05;

/** "No clip touching the left (right) edge to glue with." */
juce::String noGlueNeighbour (bool left);

/** The other clip of the clip's track whose end (left) or start (right) lies within glueReach of the clip's start
    (end), the nearest; on equal distance the later one in the track. Null when there is none. */
engine::Clip* findGlueNeighbour (const engine::Clip&, bool left);

/** Whether the next clip carries on the previous one's segment of the first clip's recording so exactly that one clip
    can stand for both: the same file, no gap over 20 ms, the offset continuing (within 2 ms), no loop, the same
    tempo following, speed, gain, pitch, reverse and auto-pitch, no fade of the user's at the joint, and the same
    effects and warp markers (none, or identical ones). */
bool continuesRecording (const engine::AudioClipBase& first, const engine::AudioClipBase& previous,
                         const engine::AudioClipBase& next);

/** Whether audio clips sorted by start are segments of one recording that glue without rendering. */
bool gluesWithoutRendering (const juce::Array<engine::Clip*>& sortedClips);

/** How a glue went. */
enum class GlueWay
{
    nothing,  // fewer than two clips
    merged,   // MIDI clips merged into one
    extended, // the first segment grew over the others
    joined,   // rendered into one file
    refused   // see the error
};

/** Joins audio clips by rendering; false with a message in error leaves them. */
using ClipJoiner = std::function<bool (juce::Array<engine::Clip*>, juce::String& error)>;

/** Glues two or more clips into one: MIDI clips merge, segments of one recording grow back into the first (which takes
    the last one's fade-out), other audio clips go to the joiner. Mixed kinds set error to glueMixedKinds and change
    nothing. */
GlueWay glueClips (juce::Array<engine::Clip*>, const ClipJoiner&, juce::String& error);

/** Before a time range leaves the song: the key changes after the first that start inside it are removed, except
    that the last of them moves to the range's start when no key change starts exactly at its end (so the key in
    force at the end carries on); those at or after the end move back by the range's length in beats. */
void shiftKeyChangesAfterDelete (engine::Edit&, engine::TimeRange);

/** Removes the range from every track and closes the gap: later clips, markers, chords and automation move back,
    the key changes once (shiftKeyChangesAfterDelete); tempo and time signatures stay. */
void closeGapInSong (engine::Edit&, engine::TimeRange);

/** Whether a MIDI clip is a drum clip: its current take is on channel 10, or its track's name holds "drum" in any
    case. */
bool isDrumClip (const engine::MidiClip&);

/** The shift that keeps every note from lowest to highest inside 0..127. */
int clampTransposeShift (int semitones, int lowestNote, int highestNote);

/** Moves the notes of the selected MIDI clips, or of every MIDI clip of the song (whose chord clips are renamed by
    the same shift, with sharps), by the semitones held so no note leaves 0..127; drum clips are left out. Opens the
    step "Transpose song", "Transpose clips" or "Transpose clip"; none when nothing moves. Returns the shift made. */
int transposeMidi (engine::Edit&, const juce::Array<engine::Clip*>& selected, int semitones, bool wholeSong);

/** A chord name moved by semitones, its root and slash bass spelled with sharps or flats ("F#/C#" up 1 is "G/D");
    a name that does not start with a note name (A-G) is returned as it is. */
juce::String transposeChordName (const juce::String& name, int semitones, bool flats);
} // namespace zell
