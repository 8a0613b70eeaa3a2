#pragma once

#include "engine/model/MidiClip.h"

namespace engine
{
class Edit;
class Track;

/** Cuts a clip in two at an edit time; returns the right-hand clip, or null unless start < time < end (or the
    track is full). The content of both halves stays where it was. Undoable. */
Clip::Ptr split (Clip&, double time);

/** Cuts a range out of one clip, leaving a gap: trims an end, removes the clip, or splits it around the range.
    Undoable. */
void deleteRegionOfClip (Clip&, TimeRange);

/** Cuts a range out of every clip on the tracks (all tracks, or only `selected` with onlySelectedTracks). With
    closeGap, every later clip (markers and chord clips included) and automation point moves earlier by the range's
    length; tempo, time signatures and key changes stay. The arranger track is never touched. Undoable. */
void deleteRegionOfTracks (Edit&, TimeRange, bool onlySelectedTracks, bool closeGap,
                           const juce::Array<Track*>* selected = nullptr);

/** One clip over the union of the clips, holding their notes and controller events where they sounded (loops
    unrolled, notes cut at their clip's end). The new clip goes on the earliest clip's track and the others are
    removed. Null when no clip is given. Undoable. */
MidiClip::Ptr mergeMidiClips (juce::Array<MidiClip*>);

} // namespace engine
