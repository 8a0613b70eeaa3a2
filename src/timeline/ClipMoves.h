#pragma once

#include "engine/model/Clip.h"

#include <juce_core/juce_core.h>

namespace engine
{
class AudioTrack;
} // namespace engine

/** The rules of moving and trimming clips on the timeline, and of the audio under a moved clip giving way to it,
    without a window. The edits go through the edit's undo manager in the transaction the caller opened.
    Message thread. */
namespace zell
{
/** The shortest a trimmed clip becomes, in seconds (unless its source begins later than that). */
inline constexpr double shortestTrimmedClip = 0.05;

/** The most a moved audio clip overlaps a neighbour that gives way to it, in seconds (a quarter of its length when
    that is less). */
inline constexpr double giveWayOverlap = 0.01;

/** The time shift of a dragged group: the shift wanted, held so that the earliest member lands at 0 at the
    earliest; the group keeps its shape. */
double groupTimeDelta (double wanted, const juce::Array<double>& memberStarts);

/** The row shift of a dragged group: the shift wanted, held so that every member with a row (0 or more) stays on
    rows 0..numRows - 1; the members keep their rows apart. */
int groupRowDelta (int wanted, const juce::Array<int>& memberRows, int numRows);

/** Where a trimmed start lands: never before the source's start on the timeline (start - offset, not below 0),
    and at least shortestTrimmedClip before the end unless the source begins later than that. */
double trimmedStart (double wanted, const engine::ClipPosition&);

/** Where a trimmed end lands: at least shortestTrimmedClip after the start, and never past the clip's longest
    length from its start (Clip::getMaximumLength, which already counts the offset: the end of the source). */
double trimmedEnd (double wanted, const engine::ClipPosition&, double maximumLength);

/** What making room did: whether any clip was trimmed, split or removed, and the clips removed (held, so that
    whatever shows them can still find and drop them). */
struct RoomForMovedClips
{
    bool changed = false;
    juce::ReferenceCountedArray<engine::Clip> removed;
};

/** The other audio clips of each moved audio clip's track give way to it: one it covers is removed, one it lands
    inside is cut in two around it, one under its head or tail is shortened, each keeping min(a quarter of the moved
    clip's length, giveWayOverlap) of overlap at its side (never more than it had). Every clip this touches gets an
    automatic crossfade. Moved clips never cut each other; MIDI clips neither make room nor give way. */
RoomForMovedClips makeRoomForMovedClips (const juce::Array<engine::Clip*>& moved);

/** Moves a clip onto a track; a MIDI clip that moved takes the track's MIDI channel when it has one. False when
    the clip stays where it is (the track cannot take it). */
bool moveClipToTrack (engine::Clip&, engine::AudioTrack&);
} // namespace zell
