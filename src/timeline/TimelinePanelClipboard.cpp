/*
 * Carries out the clip and region commands: split, delete, copy, paste, duplicate and comp.
 * Copying fills clipClipboard, and the paste and duplicate commands place clips from it, counting
 * rows as rowTracks lists them. Most commands open a named undo transaction before they touch the
 * edit, then bring the components up to date through a rebuild or an asynchronous refresh.
 * Selection and time region are panel state, so a command that uses one up also clears it.
 */
#include "timeline/TimelinePanel.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditOperations.h"
#include "engine/playback/TransportControl.h"
#include "platform/CallSlot.h"
#include "timeline/ClipGlue.h"
#include "timeline/TimeRangeOps.h"

namespace
{
/** A region shorter than this counts as none. */
constexpr double shortestRegion = 0.001;
} // namespace

// Every selected clip is cut at the one playhead position read before the loop, all in a single
// undo step. The selection is emptied before the components are rebuilt.
void TimelinePanel::splitSelectedClips()
{
    const auto clips = getSelectedClips();

    if (edit == nullptr || clips.isEmpty())
        return;

    edit->getUndoManager().beginNewTransaction ("Split clip");
    const auto time = edit->getTransport().getPosition();

    for (auto* clip : clips)
        zell::splitClipKeepingBeatOffset (*clip, time);

    selection.clearClips();
    rebuildComponents();
    repaint();
}

void TimelinePanel::deleteSelectedClips()
{
    const auto clips = getSelectedClips();

    if (edit == nullptr || clips.isEmpty())
        return;

    edit->getUndoManager().beginNewTransaction ("Delete clip");
    // Counted references keep each clip alive until the function returns, so removing it from its
    // track cannot destroy it while the loop or the rebuild is still running.
    juce::ReferenceCountedArray<engine::Clip> held;

    for (auto* clip : clips)
        held.add (clip);

    selection.clearClips();

    for (auto* clip : held)
        clip->removeFromParent();

    rebuildComponents();
    repaint();
}

void TimelinePanel::deleteRegion()
{
    const auto range = selectedRange();

    if (edit == nullptr || !range)
        return;

    // A region of, say, 0.0005 s is treated as a stray click: it is cleared, no undo step is
    // opened and no clip is touched.
    if (range->getLength() < shortestRegion)
        return clearTimeRegion();

    edit->getUndoManager().beginNewTransaction ("Delete region");
    // With no track selected, the region applies to every timeline track.
    const auto tracks = selectedTracks.isEmpty() ? zell::getTimelineTracks (*edit) : selectedTracks;

    for (auto* track : tracks)
    {
        // Overlapping clips are gathered before the first cut, because cutting can change the
        // track's clip list while it is being walked. For a region from 2 to 4 s, a clip from 1 to
        // 3 s is gathered and one from 0 to 2 s is not.
        juce::ReferenceCountedArray<engine::Clip> overlapping;

        // Strictly: a clip that only touches the region stays as it is.
        for (auto* clip : track->getClips())
            if (clip->getStart() < range->end && clip->getEnd() > range->start)
                overlapping.add (clip);

        for (auto* clip : overlapping)
            engine::deleteRegionOfClip (*clip, *range);
    }

    selection.clearClips();
    clearTimeRegion();
    rebuildComponents();
    repaint();
    zell::callSlot (onTracksChanged);
}

// Unlike deleteRegion, this hands over the whole edit and ignores selectedTracks. A region below
// the shortest length skips the edit but is still cleared.
void TimelinePanel::rippleDeleteRegion()
{
    const auto range = selectedRange();

    if (edit == nullptr || !range)
        return;

    if (range->getLength() >= shortestRegion)
    {
        edit->getUndoManager().beginNewTransaction ("Ripple delete region");
        zell::closeGapInSong (*edit, *range);
        selection.clearClips();
        refreshAsync();
    }

    clearTimeRegion();
}

// Selected clips win. Only when there are none are all clips of the selected tracks taken, and
// then only from tracks shown as rows. The former clipboard content is replaced either way.
void TimelinePanel::copySelectedClips()
{
    if (edit == nullptr)
        return;

    // Rows, not the song's tracks: a paste counts rows from the current track.
    const auto rows = rowTracks();
    auto clips = getSelectedClips();

    if (clips.isEmpty())
        for (auto* track : selectedTracks)
            if (rows.contains (track))
                clips.addArray (track->getClips());

    clipClipboard = zell::copyClips (clips, rows);
    // Ctrl+V pastes what was copied last.
    chordClipboard.clear();
}

// Goes through the clipboard, so it replaces what was copied before. A block from 4 to 8 s is
// repeated at 8 s.
void TimelinePanel::duplicateSelectedClips()
{
    if (edit == nullptr || getSelectedClips().isEmpty())
        return;

    copySelectedClips();

    if (clipClipboard.empty())
        return;

    // On the clips' own rows: where the current track is does not move a copy that repeats the block.
    pasteClipboard (zell::clipboardEnd (clipClipboard), zell::clipboardTopRow (clipClipboard));
}

// indexOf gives -1 when the current track is not among the rows, and that value is passed on as
// the top row.
void TimelinePanel::pasteClipsAt (double seconds)
{
    pasteClipboard (seconds, rowTracks().indexOf (currentTrack));
}

void TimelinePanel::pasteClipboard (double seconds, int topRow)
{
    if (edit == nullptr || clipClipboard.empty())
        return;

    const auto rows = rowTracks();

    if (rows.isEmpty())
        return;

    // No transaction: Ctrl+V's changes come in one message-loop turn, which the idle undo boundary keeps as one
    // step, and a command that pastes several times opens one around them all.
    const auto pasted = zell::pasteClips (clipClipboard, rows, topRow, seconds);
    // The plain pointers stay valid because the counted array they come from lives to the end of
    // the function.
    juce::Array<engine::Clip*> placed;

    for (auto* clip : pasted)
        placed.add (clip);

    makeRoomForMovedClips (placed);
    showPastedClips (pasted);
}

// The components are rebuilt first so that the new clips have one when the selection is shown.
// Selection goes by item ID, not by component, since components are replaced at each rebuild.
void TimelinePanel::showPastedClips (const juce::ReferenceCountedArray<engine::Clip>& pasted)
{
    rebuildComponents();

    for (auto* clip : pasted)
        selection.add (clip->itemID);

    showClipSelection();
    repaint();
}

// Opens its own undo step and goes straight to showPastedClips, without the makeRoomForMovedClips
// pass of pasteClipboard.
void TimelinePanel::pasteToNewTrack()
{
    if (edit == nullptr || clipClipboard.empty())
        return;

    const auto rows = rowTracks();

    if (rows.isEmpty())
        return;

    edit->getUndoManager().beginNewTransaction ("Paste to new track");
    showPastedClips (zell::pasteOntoNewTracks (clipClipboard, rows));
}

void TimelinePanel::duplicateMultiple (int count)
{
    if (edit == nullptr || count <= 0 || getSelectedClips().isEmpty())
        return;

    copySelectedClips();
    const auto first = zell::clipboardStart (clipClipboard);
    const auto span = zell::clipboardEnd (clipClipboard) - first;

    // With a span of zero every copy would land on the same spot.
    if (clipClipboard.empty() || span <= 0.0)
        return;

    // On the clips' own rows, as Duplicate: the copies repeat the block in a row whatever the current track is.
    const auto topRow = zell::clipboardTopRow (clipClipboard);
    // Opened once, around all the pastes, so one undo takes back the whole series. A block from 2
    // to 6 s with a count of 3 has a span of 4 s, and its copies start at 6, 10 and 14 s.
    edit->getUndoManager().beginNewTransaction ("Duplicate multiple");

    for (int i = 1; i <= count; ++i)
        pasteClipboard (first + i * span, topRow);
}

void TimelinePanel::duplicateTrack (engine::AudioTrack* track)
{
    if (edit == nullptr || track == nullptr)
        return;

    edit->getUndoManager().beginNewTransaction ("Duplicate track");

    if (zell::duplicateTrack (*track) != nullptr)
    {
        rebuildComponents();
        repaint();
    }
}

// The range handed over is empty when no region is selected. If nothing reaches the comp track,
// the region stays and nothing is redrawn.
void TimelinePanel::compTake (engine::AudioClipBase& take)
{
    if (edit == nullptr || zell::sendToCompTrack (take, selectedRange(), rowTracks()) == nullptr)
        return;

    clearTimeRegion();
    refreshAsync();
    repaint();
}

// This is more than a query: the call may add the track to the edit.
engine::AudioTrack* TimelinePanel::getCompTrack()
{
    return edit != nullptr ? zell::findOrMakeCompTrack (*edit, rowTracks()) : nullptr;
}
