/*
 * Turns mouse presses, drags and releases into note edits, selections, loop and playhead changes
 * and audition sounds. mouseDown picks a gesture from where the press lands and records it in
 * flags or dragMode; mouseDrag acts on that record, and mouseUp finishes and clears it. Note drags
 * work from values stored at the press, so repeated drag events do not add up. beginGesture opens
 * the undo step before the first change, and the drag's later changes go to the same undo manager
 * without opening another. One audition note sounds at a time, because auditionNote ends the last
 * one first.
 */
#include "tracks/PianoRollComponent.h"

#include "engine/model/AudioTrack.h"
#include "platform/CallSlot.h"
#include "engine/playback/TransportControl.h"

#include <cmath>

namespace
{
constexpr float dividerGrab = 4.0f;
constexpr float notePartWidth = 6.0f;
constexpr float playheadGrab = 7.0f;
constexpr int minLaneHeight = 48;
constexpr int auditionVelocity = 100;
} // namespace

//======================================================================================================================
void PianoRollComponent::beginGesture (const juce::String& name)
{
    // Whatever comes next is not a nudge joining the last one.
    releaseNudgeHold();
    clip->edit.getUndoManager().beginNewTransaction (name);
}

void PianoRollComponent::edited()
{
    zell::callSlot (onEdited);
    repaint();
}

// The gesture holds raw note pointers, so mouseDrag asks this before it reads or writes through
// them.
bool PianoRollComponent::heldNotesStillThere() const
{
    if (grabbedNote != nullptr && !isInSequence (grabbedNote))
        return false;

    for (const auto& moved : moveList)
        if (!isInSequence (moved.note))
            return false;

    return true;
}

// With dragMode at none, the rest of a drag whose note has gone changes no notes while the button
// is still held.
void PianoRollComponent::endNoteGesture()
{
    grabbedNote = nullptr;
    dragMode = DragMode::none;
    moveList.clear();
}

//======================================================================================================================
PianoRollComponent::Hit PianoRollComponent::hitTestNote (juce::Point<float> point) const
{
    if (isClipGone())
        return {};

    const auto g = geometry();
    const auto ppb = g.pixelsPerBeat();
    const auto row = g.rowHeight();

    for (auto* note : sequence().getNotes())
    {
        const auto x = g.beatToX (note->getStartBeat());
        const auto w = juce::jmax (note->getLengthBeats() * ppb, 2.0);
        const juce::Rectangle<double> area (x, g.rowTop (note->getNoteNumber()), w, row);

        if (!area.contains (point.toDouble()))
            continue;

        // The end is tested before the start, so it wins on narrow notes: on one 8 pixels wide,
        // pixels 2 to 8 grab the end and the first 2 the start. A body is left only when the note
        // is wider than 12 pixels.
        if (point.x >= area.getRight() - notePartWidth)
            return {note, NotePart::end};

        if (point.x <= area.getX() + notePartWidth)
            return {note, NotePart::start};

        return {note, NotePart::body};
    }

    return {};
}

//======================================================================================================================
void PianoRollComponent::auditionNote (int pitch, int velocity)
{
    auto* track = audioTrack();

    if (track == nullptr || isClipGone())
        return;

    // Must come before auditionChannel is overwritten, since the note-off goes out on the channel
    // of the note still sounding.
    stopAudition();
    const auto channel = sequence().getMidiChannel();
    auditionChannel = channel >= 1 && channel <= 16 ? channel : 1;
    pitch = juce::jlimit (0, 127, pitch);
    // Velocity is kept at 1 or more because a MIDI note-on with velocity 0 means note-off.
    track->injectLiveMidiMessage (
        juce::MidiMessage::noteOn (auditionChannel, pitch, (juce::uint8)juce::jlimit (1, 127, velocity)),
        auditionSource);
    auditionTrack = track;
    soundingPitch = pitch;
}

void PianoRollComponent::stopAudition()
{
    // The note ends on the track it began on, even when the clip has left it since.
    if (soundingPitch >= 0 && auditionTrack != nullptr)
        auditionTrack->injectLiveMidiMessage (
            juce::MidiMessage::noteOff (auditionChannel, soundingPitch, (juce::uint8)0), auditionSource);

    auditionTrack = nullptr;
    soundingPitch = -1;
}

//======================================================================================================================
void PianoRollComponent::mouseDown (const juce::MouseEvent& e)
{
    if (isClipGone())
        return;

    pressInProgress = true;
    const auto g = geometry();
    const auto laneTop = (float)(getHeight() - laneHeight);
    const auto p = e.position;

    // Tested first, because the divider's grab band reaches 4 pixels into the areas above and
    // below it.
    if (std::abs (p.y - laneTop) <= dividerGrab)
    {
        dividerDragging = true;
        return;
    }

    if (p.x < keyboardWidth && p.y >= g.noteTop() && p.y < laneTop)
    {
        keyboardDragging = true;

        if (const auto pitch = g.clampedPitchAt (p.y); pitch != soundingPitch)
            auditionNote (pitch, auditionVelocity);

        return;
    }

    if (p.x >= keyboardWidth && p.y < zell::PianoRollGeometry::rulerHeight)
    {
        pressInRuler (e, g);
        return;
    }

    if (g.chordLaneShown && p.y >= zell::PianoRollGeometry::rulerHeight && p.y < g.noteTop())
    {
        pressInChordLane (e, g);
        return;
    }

    if (p.y < laneTop && p.x >= keyboardWidth)
        pressInNoteArea (e, g);
    else if (p.y > laneTop && p.x >= keyboardWidth)
        pressInLane (e, g);
}

void PianoRollComponent::pressInRuler (const juce::MouseEvent& e, const zell::PianoRollGeometry& g)
{
    if (e.mods.isShiftDown())
    {
        loopDragging = true;
        // Stays false until a drag draws the loop; mouseUp reads it to tell a Shift-click, which
        // turns looping off, from a drawn loop.
        loopMoved = false;
        loopAnchor = zell::snapToGrid (g.xToBeat (e.position.x), grid);
        return;
    }

    const auto beat = playheadBeat();

    if (g.inVisibleRange (beat) && std::abs (e.position.x - (float)g.beatToX (beat)) <= playheadGrab)
    {
        playheadDragging = true;
        movePlayheadToX (e.position.x);
        return;
    }

    // Not decided yet: a release without a real drag moves the playhead, while a drag of more than
    // about 3 pixels starts a loop from this point.
    rulerClickPending = true;
    rulerPressPoint = e.position;
}

void PianoRollComponent::pressInNoteArea (const juce::MouseEvent& e, const zell::PianoRollGeometry& g)
{
    grabKeyboardFocus();
    const auto hit = hitTestNote (e.position);
    grabbedNote = hit.note;
    auto& um = clip->edit.getUndoManager();
    const auto selectOnly = [this] (engine::MidiNote* note)
    {
        selection.clearQuick();
        selection.add (note);
    };

    if (e.mods.isPopupMenu())
    {
        if (hit.note != nullptr)
        {
            beginGesture ("Delete note");

            // A popup press on one of several selected notes deletes them all; on an unselected
            // note it deletes that one alone. The selection is cleared either way.
            if (selection.contains (hit.note) && selection.size() >= 2)
            {
                pruneSelection();

                for (auto* note : juce::Array<engine::MidiNote*> (selection))
                    sequence().removeNote (*note, &um);
            }
            else
            {
                sequence().removeNote (*hit.note, &um);
            }

            selection.clear();
            grabbedNote = nullptr;
            edited();
        }

        return;
    }

    if (e.mods.isAltDown())
    {
        grabbedNote = nullptr;
        // The range is empty until the mouse moves, and its ends are not snapped to the grid.
        // mouseUp drops it when it stays narrower than 0.0001 beat.
        rangeActive = rangeDragging = true;
        rangeStart = rangeEnd = g.xToBeat (e.position.x);
        selection.clear();
        repaint();
        return;
    }

    const auto adding = e.mods.isShiftDown() || e.mods.isCtrlDown();

    if (hit.note != nullptr && adding)
    {
        if (selection.contains (hit.note))
            selection.removeFirstMatchingValue (hit.note);
        else
            selection.add (hit.note);

        grabbedNote = nullptr;
        repaint();
        return;
    }

    if (hit.note != nullptr && hit.part != NotePart::body)
    {
        selectOnly (hit.note);
        dragMode = hit.part == NotePart::start ? DragMode::resizeStart : DragMode::resizeEnd;
        beginGesture ("Resize note");
        grabbedStart = hit.note->getStartBeat();
        grabbedLength = hit.note->getLengthBeats();
        repaint();
        return;
    }

    if (hit.note != nullptr)
    {
        // A note that is already selected keeps the whole selection, so that a group can be
        // dragged by one of its notes.
        if (!selection.contains (hit.note))
            selectOnly (hit.note);

        auditionNote (hit.note->getNoteNumber(), hit.note->getVelocity());
        beginGesture ("Move notes");
        dragMode = DragMode::move;
        pressBeat = g.xToBeat (e.position.x);
        pressPitch = g.pitchAt (e.position.y);
        fillMoveList();
        grabbedStart = hit.note->getStartBeat();
        grabbedPitch = hit.note->getNoteNumber();
        repaint();
        return;
    }

    if (adding)
    {
        marqueeActive = true;
        marqueeStart = e.position;
        marqueeArea = {};
        pruneSelection();
        // updateMarquee starts from this copy on each drag event, so Shift or Ctrl adds to what
        // was selected.
        selectionBeforeMarquee = selection;
        return;
    }

    if (drawMode)
    {
        if (e.getNumberOfClicks() > 1)
            return;

        const auto start = zell::snapToGrid (g.xToBeat (e.position.x), grid);
        const auto pitch = g.clampedPitchAt (e.position.y);

        // Tested after snapping, since that can carry a press near the edge out of the range.
        if (!g.inVisibleRange (start))
            return;

        beginGesture ("Add note");
        auto* note = sequence().addNote (pitch, start, 1.0, auditionVelocity, 0, &um);

        if (note == nullptr)
            return;

        selectOnly (note);
        auditionNote (pitch, auditionVelocity);
        // The new note is handed to the resize gesture, so dragging on after the press sets its
        // length without a new call to beginGesture.
        grabbedNote = note;
        grabbedStart = start;
        grabbedLength = 1.0;
        dragMode = DragMode::resizeEnd;
        edited();
        return;
    }

    selection.clear();
    marqueeActive = true;
    marqueeStart = e.position;
    marqueeArea = {};
    selectionBeforeMarquee.clear();
    repaint();
}

void PianoRollComponent::fillMoveList()
{
    pruneSelection();
    moveList.clear();
    // The extremes start inverted so the first note replaces them; dragNotes uses them to limit
    // the group as a whole rather than note by note.
    moveEarliestStart = std::numeric_limits<double>::max();
    moveLatestEnd = std::numeric_limits<double>::lowest();
    moveLowestPitch = 127;
    moveHighestPitch = 0;

    for (auto* note : selection)
    {
        moveList.push_back ({note, note->getStartBeat(), note->getLengthBeats(), note->getNoteNumber()});
        moveEarliestStart = juce::jmin (moveEarliestStart, note->getStartBeat());
        moveLatestEnd = juce::jmax (moveLatestEnd, note->getEndBeat());
        moveLowestPitch = juce::jmin (moveLowestPitch, note->getNoteNumber());
        moveHighestPitch = juce::jmax (moveHighestPitch, note->getNoteNumber());
    }
}

//======================================================================================================================
void PianoRollComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (isClipGone())
        return;

    lastDragEvent.reset();
    lastDragEvent.emplace (e);

    // An undo, a redo or another editor may have removed a note this gesture holds.
    if (!heldNotesStillThere())
        endNoteGesture();

    const auto g = geometry();

    if (dividerDragging)
    {
        // Height minus the mouse y is the lane's height: in a component 400 pixels high, y 300
        // gives 100, and y 390 gives 10, raised to 48. The inner jmax keeps the upper limit from
        // falling below 48 when the component is lower than 138 pixels.
        laneHeight = juce::jlimit (minLaneHeight, juce::jmax (getHeight() - 90, minLaneHeight),
                                   (int)std::round (getHeight() - e.position.y));
        resized();
        repaint();
        return;
    }

    if (keyboardDragging)
    {
        if (const auto pitch = g.clampedPitchAt (e.position.y); pitch != soundingPitch)
            auditionNote (pitch, auditionVelocity);

        return;
    }

    if (rulerClickPending && std::round (e.position.getDistanceFrom (rulerPressPoint)) > 3.0f)
    {
        rulerClickPending = false;
        loopDragging = true;
        loopMoved = false;
        loopAnchor = zell::snapToGrid (g.xToBeat (rulerPressPoint.x), grid);
    }

    if (laneDragInProgress())
    {
        dragInLane (e, g);
        return;
    }

    if (loopDragging)
    {
        dragLoop (e, g);
    }
    else if (playheadDragging)
    {
        movePlayheadToX (e.position.x);
    }
    else if (rangeDragging)
    {
        rangeEnd = g.xToBeat (e.position.x);
    }
    else if (!marqueeActive && dragMode != DragMode::none)
    {
        dragNotes (e, g);
    }
    else if (marqueeActive)
    {
        updateMarquee (e, g);
    }

    repaint();
}

void PianoRollComponent::dragLoop (const juce::MouseEvent& e, const zell::PianoRollGeometry& g)
{
    loopMoved = true;
    const auto a = zell::snapToGrid (g.xToBeat (e.position.x), grid);
    const auto start = juce::jmin (a, loopAnchor);
    auto end = juce::jmax (a, loopAnchor);

    // Both ends can snap to the same beat; with a grid of 0.25, a loop from 2 to 2 becomes 2 to
    // 2.25.
    if (end - start < grid)
        end = start + grid;

    const auto& tempo = clip->edit.tempoSequence;
    const auto toTime = [&] (double sequenceBeat)
    { return tempo.toTime (juce::jmax (editBeatOfSequenceBeat (sequenceBeat), 0.0)); };

    auto& transport = clip->edit.getTransport();
    transport.setLoopRange ({toTime (start), toTime (end)});
    transport.setLooping (true);
}

void PianoRollComponent::dragNotes (const juce::MouseEvent& e, const zell::PianoRollGeometry& g)
{
    auto& um = clip->edit.getUndoManager();
    const auto beat = g.xToBeat (e.position.x);

    if (dragMode == DragMode::move)
    {
        if (moveList.empty())
            return;

        // The grabbed note's new start is snapped, not the distance. Pressed at beat 1.2 on a note
        // starting at 1.1 and dragged to 1.6, with a grid of 0.25, it goes to 1.5, and the others
        // move by the same 0.4, so their spacing stays.
        auto timeDelta = zell::snapToGrid (beat - pressBeat + grabbedStart, grid) - grabbedStart;
        // The group stops as one at the clip's edges: in a clip of 4 beats with offset 0, notes
        // spanning 0.5 to 3.5 can move by -0.5 to 0.5. When both limits cannot hold, the end limit
        // wins because it comes last.
        timeDelta = juce::jmax (timeDelta, clipOffset - moveEarliestStart);
        timeDelta = juce::jmin (timeDelta, clipOffset + clipLength - moveLatestEnd);

        // One limit for the group keeps a chord's shape: pitches 60 to 64 can move by -60 to 63.
        const auto pitchDelta =
            juce::jlimit (-moveLowestPitch, 127 - moveHighestPitch, g.pitchAt (e.position.y) - pressPitch);

        if (const auto pitch = grabbedPitch + pitchDelta; pitch != soundingPitch)
            auditionNote (pitch, auditionVelocity);

        for (const auto& moved : moveList)
        {
            moved.note->setStartAndLength (moved.start + timeDelta, moved.length, &um);

            if (moved.pitch + pitchDelta != moved.note->getNoteNumber())
                moved.note->setNoteNumber (moved.pitch + pitchDelta, &um);
        }

        edited();
        return;
    }

    if (grabbedNote == nullptr)
        return;

    if (dragMode == DragMode::resizeEnd)
    {
        auto length = zell::snapToGrid (beat - grabbedStart, grid);
        // One grid step is the least length, even where less room is left before the clip's end:
        // at 0.1 beat from it, with a grid of 0.25, the note still gets 0.25.
        length = juce::jmin (juce::jmax (length, grid), juce::jmax (clipOffset + clipLength - grabbedStart, grid));
        grabbedNote->setStartAndLength (grabbedStart, length, &um);
    }
    else
    {
        const auto end = grabbedStart + grabbedLength;
        auto start = juce::jmax (zell::snapToGrid (beat, grid), clipOffset);
        // The end stays put while the start moves: a note from 2 to 3 with a grid of 0.25 can
        // start at 2.75 at the latest.
        start = juce::jmin (start, end - grid);
        grabbedNote->setStartAndLength (start, end - start, &um);
    }

    edited();
}

void PianoRollComponent::updateMarquee (const juce::MouseEvent& e, const zell::PianoRollGeometry& g)
{
    marqueeArea = juce::Rectangle<float> (marqueeStart, e.position);
    // Starting again from the earlier selection lets notes drop out when the rectangle shrinks
    // away from them.
    selection = selectionBeforeMarquee;
    const auto ppb = g.pixelsPerBeat();
    const auto area = marqueeArea.toDouble();

    for (auto* note : sequence().getNotes())
    {
        const auto pitch = note->getNoteNumber();

        if (pitch < lowestNote || pitch > highestNote)
            continue;

        const juce::Rectangle<double> rect (g.beatToX (note->getStartBeat()), g.rowTop (pitch),
                                            juce::jmax (note->getLengthBeats() * ppb, 2.0), g.rowHeight());
        const auto overlap = rect.getIntersection (area);

        if (overlap.getWidth() > 0.0 && overlap.getHeight() > 0.0)
            selection.addIfNotAlreadyThere (note);
    }
}

void PianoRollComponent::movePlayheadToX (float x)
{
    const auto g = geometry();
    // Snapping is done in edit beats, after the clip's start is added, so the playhead lands on
    // the edit's grid even when the clip starts off it.
    const auto editBeat = juce::jmax (zell::snapToGrid (clipStartBeat + (g.xToBeat (x) - clipOffset), grid), 0.0);
    clip->edit.getTransport().setPosition (clip->edit.tempoSequence.toTime (editBeat));
    repaint();
}

//======================================================================================================================
void PianoRollComponent::mouseUp (const juce::MouseEvent& e)
{
    if (rulerClickPending && !isClipGone())
        movePlayheadToX (e.position.x);

    if (rangeDragging)
    {
        rangeDragging = false;

        if (std::abs (rangeEnd - rangeStart) < 1.0e-4)
            rangeActive = false;
    }

    marqueeActive = false;
    marqueeArea = {};
    selectionBeforeMarquee.clear();

    if (loopDragging && !isClipGone())
    {
        if (loopMoved)
            zell::callSlot (onLoopChanged, true);
        else
            setLooping (false);
    }

    // From here on the clean-up runs even when the clip has gone, so the audition note ends and no
    // flag carries over into the next press.
    stopAudition();
    pressInProgress = rulerClickPending = playheadDragging = loopDragging = loopMoved = false;
    keyboardDragging = dividerDragging = false;
    endLaneDrag();
    endNoteGesture();
    lastDragEvent.reset();
    repaint();
}

void PianoRollComponent::setLooping (bool on)
{
    if (isClipGone())
        return;

    auto& transport = clip->edit.getTransport();

    // A loop range that is empty or shorter than 0.05 is replaced by the clip's own range before
    // looping starts.
    if (on && transport.getLoopRange().getLength() < 0.05)
        transport.setLoopRange ({clip->getStart(), clip->getEnd()});

    transport.setLooping (on);
    zell::callSlot (onLoopChanged, on);
    repaint();
}
