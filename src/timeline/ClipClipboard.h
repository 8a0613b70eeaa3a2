#pragma once

#include "engine/model/AudioTrack.h"
#include "engine/model/Clip.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>
#include <vector>

namespace engine
{
class AudioClipBase;
class Edit;
} // namespace engine

/** The timeline's clip clipboard and the rules of pasting it, duplicating a track and sending a take to the comp
    track, without a window. The edits go through the edit's
    undo manager in the transaction that is open. Message thread. */
namespace zell
{
/** One copied clip: a deep copy of its state, the row of its track (-1 for a track without one) and its span. */
struct ClipboardEntry
{
    juce::ValueTree state;
    int row = -1;
    double start = 0.0, end = 0.0;
};

/** The copied clips, in the order they were copied. Copies of trees, so it outlives the clips and the edit. */
using ClipClipboard = std::vector<ClipboardEntry>;

/** An entry for each clip, in order; rows are indices into rows. */
ClipClipboard copyClips (const juce::Array<engine::Clip*>&, const juce::Array<engine::AudioTrack*>& rows);

/** The latest end of the entries, not below 0; where a duplicate pastes. */
double clipboardEnd (const ClipClipboard&);

/** The earliest start of the entries; 0 when there are none. */
double clipboardStart (const ClipClipboard&);

/** The smallest row of the entries; -1 when there are none. */
int clipboardTopRow (const ClipClipboard&);

/** Where one entry pastes: its row and start. */
struct PastePlace
{
    int row = 0;
    double start = 0.0;
};

/** Where each entry pastes at a time: the earliest entry starts there and the others keep their distances from it
    (held to 0..48 h); the top row lands on currentRow (none below 0: rows stay) and every row is held to the rows. */
std::vector<PastePlace> pastePlaces (const ClipClipboard&, int currentRow, int numRows, double time);

/** Pastes the clipboard onto the rows at a time (see pastePlaces), each copy with fresh ids and its length and
    source offset; an entry the track refuses is passed over. Returns the pasted clips. Opens no transaction. */
juce::ReferenceCountedArray<engine::Clip>
pasteClips (const ClipClipboard&, const juce::Array<engine::AudioTrack*>& rows, int currentRow, double time);

/** Pastes the clipboard onto new tracks after the last row: one for each row the entries come from (held to the
    rows), in row order, named after that row + " copy" and carrying its effects; each entry lands on the track made
    for its row at its own start (held to 0..48 h), with fresh ids. An entry whose track could not be made is passed
    over. Returns the pasted clips. Opens no transaction. */
juce::ReferenceCountedArray<engine::Clip> pasteOntoNewTracks (const ClipClipboard&,
                                                              const juce::Array<engine::AudioTrack*>& rows);

/** A copy of the track named "<name> copy", after the track and its takes, with the track's effects in front of
    its own fader and meter and a copy of every clip at its time, each with fresh ids. Null when the edit makes no
    more tracks. Opens no transaction. */
engine::AudioTrack::Ptr duplicateTrack (engine::AudioTrack&);

/** What of a take goes to the comp track: the part inside the region (ends in either order), or the whole take
    without one, its source offset moved on with its start. None when less than 1 ms is left. */
std::optional<engine::ClipPosition> compSpan (const engine::ClipPosition& take,
                                              std::optional<engine::TimeRange> region);

/** The first row named exactly "Comp"; without one, a new track "Comp" made first in the edit. Null when the edit
    makes no more tracks. */
engine::AudioTrack* findOrMakeCompTrack (engine::Edit&, const juce::Array<engine::AudioTrack*>& rows);

/** The take's span (compSpan) onto the comp track as a clip "Comp" playing the take's source there, the clips under
    it giving way. Null, changing nothing, for a span under 1 ms, a source that is no file, or no comp track.
    Opens no transaction. */
engine::Clip* sendToCompTrack (engine::AudioClipBase& take, std::optional<engine::TimeRange> region,
                               const juce::Array<engine::AudioTrack*>& rows);

/** Copies the source's plugins (all but volume-and-pan and level meters) to the front of the destination's chain
    in their order, each with fresh ids. Opens no transaction. */
void copyTrackEffects (engine::AudioTrack& source, engine::AudioTrack& destination);
} // namespace zell
