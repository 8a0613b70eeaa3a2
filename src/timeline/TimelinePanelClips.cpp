/*
 * Turns mouse gestures on clip components into edits of the clips. A drag first collects its group
 * and the members' start positions, then shifts only component bounds while the pointer moves, and
 * changes the edit once on release. A trim is likewise committed by one call, and both gestures
 * then make room among the other clips and ask for a new layout. While a gesture rests near the
 * panel's edge, a direction is set, and autoScrollTick scrolls the view until the button is up.
 */
#include "timeline/TimelinePanel.h"

#include "engine/model/AudioClipBase.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"
#include "timeline/ClipMoves.h"

namespace
{
// Clips that are not audio pass through untouched, so callers need not check the type.
void crossfadeWithNeighbours (engine::Clip& clip)
{
    if (auto* audio = dynamic_cast<engine::AudioClipBase*> (&clip))
    {
        audio->setAutoCrossfade (true);
        audio->updateAutoCrossfadesAsync (true);
    }
}
} // namespace

void TimelinePanel::wireClipDrags (ClipComponent& component)
{
    component.onDragStart = [this, &component] { clipDragStarted (component); };
    component.onDragMoved = [this, &component] (int dx, int dy) { clipDragMoved (component, dx, dy); };
    // Left of the headers' edge gives -1, the last 12 pixels give 1, anything between stops the
    // scroll. In a panel 800 wide, x = 789 scrolls right and x = 788 does not.
    component.onDragAutoScroll = [this] (int x) {
        setAutoScrollDirection (x < view.headerWidth ? -1 : x > getWidth() - 12 ? 1 : 0);
    };
    component.onMoved = [this, &component] (int x, int y) { clipMoved (component, x, y); };
    component.onTrimStart = [this, &component] (int x) { clipTrimmed (component, x, true); };
    component.onTrimEnd = [this, &component] (int x) { clipTrimmed (component, x, false); };
}

// Chooses what moves along. If several tracks are selected and the clip is on one of them, all
// clips of those tracks go; otherwise, if the clip is selected, the selected clips go; failing
// both, it goes alone.
void TimelinePanel::clipDragStarted (ClipComponent& dragged)
{
    dragGroup.clearQuick();
    dragStartPositions.clearQuick();
    dragSpansTracks = false;

    auto* track = dynamic_cast<engine::AudioTrack*> (dragged.getClip().getClipTrack());

    if (selectedTracks.size() > 1 && track != nullptr && selectedTracks.contains (track))
    {
        // Whole tracks move in time together.
        dragSpansTracks = true;

        for (auto* component : clipComponents)
            if (auto* own = dynamic_cast<engine::AudioTrack*> (component->getClip().getClipTrack()))
                if (selectedTracks.contains (own))
                    dragGroup.add (component);
    }
    else if (selection.isClipSelected (dragged.getClip().itemID))
    {
        for (const auto id : selection.getClipIDs())
            for (auto* component : clipComponents)
                if (component->getClip().itemID == id)
                    dragGroup.addIfNotAlreadyThere (component);
    }

    dragGroup.addIfNotAlreadyThere (&dragged);

    // Positions are stored in the order of dragGroup, and clipDragMoved pairs the two arrays by
    // index. Adding a member later without its position would break that.
    for (auto* member : dragGroup)
        dragStartPositions.add (member->getPosition());
}

// dx and dy count from the start of the drag, so each member is placed from its stored position
// and rounding cannot build up. Only bounds change here; the edit waits for clipMoved.
void TimelinePanel::clipDragMoved (ClipComponent& dragged, int dx, int dy)
{
    for (int i = 0; i < dragGroup.size(); ++i)
    {
        auto* member = dragGroup.getUnchecked (i);

        if (member == &dragged)
            continue;

        const auto start = dragStartPositions[i];
        member->setBounds (start.x + dx, start.y + dy, member->getWidth(), member->getHeight());
    }
}

void TimelinePanel::clipMoved (ClipComponent& dragged, int x, int y)
{
    setAutoScrollDirection (0);

    if (edit == nullptr)
        return;

    edit->getUndoManager().beginNewTransaction ("Move clip");
    const auto rows = rowTracks();

    if (rows.isEmpty())
        return;

    auto& draggedClip = dragged.getClip();
    // Only the dragged clip is snapped, and the others shift by the same amount so their spacing
    // survives. If it starts at 8 s and the drop snaps to 10 s, the wanted shift is 2 s.
    const auto wanted = snapToGrid (getGeometry().xToTime (x)) - draggedClip.getStart();
    const auto fromRow = rowOfClip (draggedClip);
    const auto toRow = juce::jlimit (0, rows.size() - 1, trackIndexAtY (y + (int)view.scrollY - getTopAreaHeight()));

    // A release without a collected group still moves the dragged clip.
    if (dragGroup.isEmpty())
        dragGroup.add (&dragged);

    // Read before anything moves: the group's shape is what the clamps keep.
    juce::ReferenceCountedArray<engine::Clip> clips;
    juce::Array<double> starts;
    juce::Array<int> memberRows;

    for (auto* member : dragGroup)
    {
        clips.add (&member->getClip());
        starts.add (member->getClip().getStart());
        memberRows.add (rowOfClip (member->getClip()));
    }

    const auto delta = zell::groupTimeDelta (wanted, starts);
    // Whole-track drags move in time only, as does a group whose dragged clip has no row.
    // Otherwise a drop on row 3 from row 1 asks for 2 rows, which groupRowDelta may limit.
    const auto rowDelta =
        dragSpansTracks || fromRow < 0 ? 0 : zell::groupRowDelta (toRow - fromRow, memberRows, rows.size());
    auto changedTrack = false;

    for (int i = 0; i < clips.size(); ++i)
    {
        auto& clip = *clips.getUnchecked (i);

        // Members without a row keep their track but still move in time. The move stands before
        // the "||" so that it runs for each member, even once changedTrack is true.
        if (rowDelta != 0 && memberRows[i] >= 0)
            if (auto* target = rows[memberRows[i] + rowDelta])
                changedTrack = zell::moveClipToTrack (clip, *target) || changedTrack;

        const auto position = clip.getPosition();
        // The end follows the clamped start, so the length holds: a clip from 4 to 7 s with a
        // delta of 2 becomes 6 to 9 s, and its offset stays.
        const auto newStart = engine::Clip::clampTime (starts[i] + delta);
        clip.setPosition ({{newStart, position.getEnd() + (newStart - position.getStart())}, position.offset});
        crossfadeWithNeighbours (clip);
    }

    dragGroup.clearQuick();
    dragStartPositions.clearQuick();

    juce::Array<engine::Clip*> moved;

    for (auto* clip : clips)
        moved.add (clip);

    // makeRoomForMovedClips comes first in the condition so that it runs even when a track has
    // changed. Moves within a track that disturb no other clip need only a new layout.
    if (makeRoomForMovedClips (moved) || changedTrack)
    {
        selection.clearClips();
        showClipSelection();
        refreshAsync();
    }
    else
    {
        resized();
    }

    // The dragged clips are still held in place while the button is down: the next tick lays them out.
    layoutPending = true;
    repaint();
}

void TimelinePanel::clipTrimmed (ClipComponent& component, int x, bool atStart)
{
    setAutoScrollDirection (0);

    if (edit == nullptr)
        return;

    edit->getUndoManager().beginNewTransaction ("Trim clip");
    auto& clip = component.getClip();
    const auto wanted = snapToGrid (getGeometry().xToTime (x));

    // The snapped time is limited against the clip's present position, and at the end also by its
    // maximum length.
    if (atStart)
        clip.setStart (zell::trimmedStart (wanted, clip.getPosition()), true, false);
    else
        clip.setEnd (zell::trimmedEnd (wanted, clip.getPosition(), clip.getMaximumLength()), true);

    crossfadeWithNeighbours (clip);

    if (makeRoomForMovedClips ({&clip}))
        refreshAsync();

    // A trim held at a limit changes nothing in the edit, yet the preview must go back onto the clip.
    layoutPending = true;
    layOutAndRepaint();
}

// Components of clips that had to give way go at once, not at the next refresh. Each is taken out
// of the selection and dragGroup before it leaves clipComponents, so neither refers to it
// afterwards. The loop runs backwards because a removal shifts the indices behind it.
bool TimelinePanel::makeRoomForMovedClips (const juce::Array<engine::Clip*>& moved)
{
    const auto room = zell::makeRoomForMovedClips (moved);

    for (int i = clipComponents.size(); --i >= 0;)
    {
        auto* component = clipComponents.getUnchecked (i);

        if (room.removed.contains (&component->getClip()))
        {
            selection.forget (component->getClip().itemID);
            dragGroup.removeAllInstancesOf (component);
            clipComponents.remove (i);
        }
    }

    return room.changed;
}

void TimelinePanel::autoScrollTick (bool buttonHeld)
{
    const auto direction = getAutoScrollDirection();

    if (direction == 0)
        return;

    // The release may have happened where no clip heard it.
    if (!buttonHeld)
        return setAutoScrollDirection (0);

    if (edit == nullptr)
        return repaint();

    ClipComponent* trimmed = nullptr;

    for (auto* component : clipComponents)
    {
        const auto& gesture = component->gesture;

        if (gesture.dragging &&
            (gesture.dragMode == ClipComponent::dragTrimStart || gesture.dragMode == ClipComponent::dragTrimEnd))
        {
            trimmed = component;
            break;
        }
    }

    // The distance really scrolled is measured and handed to the trim, so the trimmed edge stays
    // with the pointer: from 100 to 112 passes on 12, and a step that could not move passes on 0.
    const auto scrollBefore = view.scrollX;
    autoScrollStep();

    if (trimmed != nullptr)
        trimmed->addTrimScrollOffset (view.scrollX - scrollBefore);

    // Uses the same 12-pixel margin as the check in wireClipDrags; the two must agree.
    const auto edgeX = direction < 0 ? view.headerWidth : getWidth() - 12;
    const auto edgeTime = juce::jmax (0.0, getGeometry().xToTime (edgeX));

    // A loop being swept or dragged follows the edge; else the playhead does while nothing is selected.
    if (const auto loop = rulerGesture.loopAtEdge (edgeTime, [this] (double t) { return snapToGrid (t); }))
        edit->getTransport().setLoopRange ({loop->getStart(), loop->getEnd()});
    else if (trimmed == nullptr && selection.getClipIDs().isEmpty())
        edit->getTransport().setPosition (edgeTime);
}
