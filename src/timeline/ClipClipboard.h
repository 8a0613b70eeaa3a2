#pragma once

#include "engine/model/Clip.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace engine
{
class AudioTrack;
} // namespace engine

/** The timeline's clip clipboard and the rules of pasting it, without a window. The edits go through the edit's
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

/** Copies the source's plugins (all but volume-and-pan and level meters) to the front of the destination's chain
    in their order, each with fresh ids. Opens no transaction. */
void copyTrackEffects (engine::AudioTrack& source, engine::AudioTrack& destination);
} // namespace zell
