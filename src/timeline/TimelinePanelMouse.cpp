/*
 * Turns presses, drags, releases and the wheel into playhead, loop, marker, selection and scroll
 * changes. A press is offered to one target after another, and the one that takes it leaves its
 * mark in evenOutPressTaken, heldMarker, rulerGesture, the clip marquee or timeRegionDragging.
 * mouseDrag and mouseUp then test those in one fixed priority, so a new gesture needs its place in
 * all three steps. Pixels become times through the geometry, held at zero or later.
 */
#include "timeline/TimelinePanel.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/MidiClip.h"
#include "engine/playback/TransportControl.h"
#include "platform/CallSlot.h"
#include "timeline/TimeRangeOps.h"

// The panel's own mouse: what a press on the ruler and rows starts, how a drag carries it on and the release ends
// it; the double-click that makes a MIDI clip and the wheel.

namespace
{
constexpr int rulerBandHeight = zell::TimelineGeometry::rulerHeight;
constexpr int rulerBottom = zell::TimelineGeometry::rulerHeight - 1; // the last pixel row of the ruler
// In seconds. mouseUp treats a shorter region as a click.
constexpr double shortestRegion = 0.001;
} // namespace

// The header column is refused by pressOnRulerOrRows, so a right press there below the ruler
// reaches the add-track menu. The SafePointer covers a panel deleted while that menu is open.
void TimelinePanel::mouseDown (const juce::MouseEvent& event)
{
    if (pressOnRulerOrRows (event))
        return;

    if (event.mods.isPopupMenu() && event.x < view.headerWidth && event.y >= rulerBandHeight)
    {
        juce::Component::SafePointer<TimelinePanel> safeThis (this);
        zell::toPopupMenu (addTrackMenu())
            .showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                            [safeThis] (int id)
                            {
                                if (safeThis != nullptr)
                                    safeThis->chooseFromAddTrackMenu (id);
                            });
    }
}

// Gives true when the press was used up. The order is the rule: Even out outranks everything,
// Alt-drag works over any lane, then come the key and chord lanes, the ruler and the rows.
bool TimelinePanel::pressOnRulerOrRows (const juce::MouseEvent& event)
{
    if (edit == nullptr || event.x < view.headerWidth)
        return false;

    // While Even out places bar 1 a press is its time and nothing else.
    if (evenOutClick != nullptr)
    {
        // Set before the callback, so the rest of this press is ignored by mouseDrag and mouseUp
        // even if the callback ends the Even out mode. A right press is swallowed as well but
        // gives no time.
        evenOutPressTaken = true;

        if (!event.mods.isPopupMenu())
            evenOutClick (juce::jmax (0.0, getGeometry().xToTime (event.x)));

        return true;
    }

    if (event.mods.isAltDown() && !event.mods.isPopupMenu())
    {
        const auto t = juce::jmax (0.0, getGeometry().xToTime (event.x));
        timeRegionDragging = true;
        // The region starts with no length; mouseDrag stretches it from timeRegionStart.
        setTimeRegion (t, t);
        grabKeyboardFocus();
        return true;
    }

    if (pressOnKeyLane (event))
        return true;

    if (pressOnChordLane (event))
        return true;

    if (event.y <= rulerBottom)
    {
        if (auto* marker = markerAt (event.getPosition()))
        {
            // A double-click renames, a single press holds the marker as not yet moved, and a
            // right press is taken without starting anything.
            if (event.getNumberOfClicks() > 1 && !event.mods.isPopupMenu())
                renameMarker (*marker);
            else if (!event.mods.isPopupMenu())
                heldMarker = {marker, false};

            repaint();
            return true;
        }

        return pressOnRuler (event);
    }

    if (!event.mods.isPopupMenu() && !automationMode && event.y >= getGeometry().getTopAreaHeight())
        return pressOnRows (event);

    // A press in the ruler or the rows lets the timeline's keys reach it.
    if (!event.mods.isPopupMenu())
        grabKeyboardFocus();

    return false;
}

// Hands the gesture both pixels and times: pixels for what lies under the pointer, times for what
// the drag will change. The gesture decides what starts, and this method carries out the result on
// the transport.
bool TimelinePanel::pressOnRuler (const juce::MouseEvent& event)
{
    auto& transport = edit->getTransport();
    const auto loop = transport.getLoopRange();
    const auto geometry = getGeometry();

    zell::TimelineRulerGesture::Press press;
    press.x = event.x;
    press.y = event.y;
    press.rightClick = event.mods.isPopupMenu();
    press.time = juce::jmax (0.0, geometry.xToTime (event.x));
    press.headerWidth = view.headerWidth;
    press.playheadX = geometry.timeToX (transport.getPosition());
    press.loopMarks = getLoopRangeMarks();
    press.loopStart = loop.start;
    press.loopEnd = loop.end;

    using Started = zell::TimelineRulerGesture::Started;
    const auto started = rulerGesture.press (press, [this] (double t) { return snapToGrid (t); });

    // Leaves before the shared focus and repaint lines; clearLoopRange repaints by itself.
    if (started == Started::clearLoop)
    {
        clearLoopRange();
        return true;
    }

    if (started == Started::nothing)
        return false;

    // press.time is the raw time, so it is snapped here before the playhead jumps.
    if (started == Started::playhead)
        transport.setPosition (snapToGrid (press.time));

    grabKeyboardFocus();
    repaint();
    return true;
}

bool TimelinePanel::pressOnRows (const juce::MouseEvent& event)
{
    clearTimeRegion();
    edit->getTransport().setPosition (snapToGrid (juce::jmax (0.0, getGeometry().xToTime (event.x))));

    // Shift or Ctrl adds what the band touches to the clips already selected.
    if (!event.mods.isShiftDown() && !event.mods.isCtrlDown() && !event.mods.isCommandDown())
    {
        // The selection is emptied before the marquee begins, so without a modifier key the band
        // starts from nothing.
        selection.clearClips();
        showClipSelection();
    }

    beginClipMarquee();
    lassoAnchor = event.getPosition();
    grabKeyboardFocus();
    repaint();
    return true;
}

void TimelinePanel::mouseDrag (const juce::MouseEvent& event)
{
    if (evenOutPressTaken || edit == nullptr)
        return;

    const auto time = juce::jmax (0.0, getGeometry().xToTime (event.x));
    // Left of the rows scrolls back, the last pixels at the right edge scroll on. In a panel 1000
    // wide, x = 989 gives 1 and 988 gives 0.
    const auto edgeDirection = event.x < view.headerWidth ? -1 : event.x > getWidth() - 12 ? 1 : 0;

    // A marker taken away during the drag (an undo) is let go.
    if (heldMarker.marker != nullptr && !edit->getMarkerManager().getMarkers().contains (heldMarker.marker))
        heldMarker = {};

    if (heldMarker.marker != nullptr)
    {
        // The marker stays put until the pointer is more than 3 pixels from the press. The flag is
        // never taken back during the drag, so returning to the start still moves the marker and
        // the release does not count as a click.
        if (event.getDistanceFromDragStart() > 3)
            heldMarker.moved = true;

        if (heldMarker.moved)
            heldMarker.marker->setStart (snapToGrid (time), false, true);
    }
    else if (rulerGesture.isActive())
    {
        setAutoScrollDirection (edgeDirection);
        // The gesture reports a loop, a position, both or neither, and only what it reports is
        // written to the transport.
        const auto change = rulerGesture.drag (time, [this] (double t) { return snapToGrid (t); });

        if (change.loop)
            edit->getTransport().setLoopRange ({change.loop->getStart(), change.loop->getEnd()});

        if (change.position)
            edit->getTransport().setPosition (*change.position);
    }
    else if (clipGestures.isClipMarqueeActive())
    {
        setAutoScrollDirection (edgeDirection);
        setClipMarquee (juce::Rectangle<int> (lassoAnchor, event.getPosition()));
    }
    else if (timeRegionDragging)
    {
        setTimeRegion (timeRegionStart, time);
    }

    repaint();
}

void TimelinePanel::mouseUp (const juce::MouseEvent&)
{
    // Clears the flag and leaves, since a press taken by Even out started no other gesture.
    if (std::exchange (evenOutPressTaken, false))
        return;

    setAutoScrollDirection (0);

    // The held marker is cleared before use, so no release path leaves it behind. It must still be
    // in the manager's list before its start is read.
    if (auto held = std::exchange (heldMarker, {}); held.marker != nullptr)
    {
        // A click on a marker goes there; a drag only moves it.
        if (!held.moved && edit != nullptr && edit->getMarkerManager().getMarkers().contains (held.marker))
            edit->getTransport().setPosition (held.marker->getStart());
    }
    else if (rulerGesture.isActive())
    {
        // release() comes before the test of edit, so the gesture ends even when there is no edit
        // left to move the playhead in.
        if (const auto clickedAt = rulerGesture.release(); clickedAt && edit != nullptr)
            edit->getTransport().setPosition (*clickedAt);
    }
    else if (clipGestures.isClipMarqueeActive())
    {
        endClipMarquee();
    }
    else if (std::exchange (timeRegionDragging, false))
    {
        // A click without a drag marks nothing.
        if (std::abs (timeRegionEnd - timeRegionStart) < shortestRegion)
            timeRegionExists = false;
    }

    repaint();
}

// The resize cursor shows within 6 pixels on either side of a loop edge, on the ruler only.
// Without a loop to mark, the normal cursor stays.
void TimelinePanel::mouseMove (const juce::MouseEvent& event)
{
    auto cursor = juce::MouseCursor::NormalCursor;

    if (automationMode && automationDraw && event.y >= getGeometry().getTopAreaHeight())
        cursor = juce::MouseCursor::CrosshairCursor;
    else if (const auto marks = getLoopRangeMarks(); marks && event.y <= rulerBottom)
        if (std::abs (event.x - marks->x1) <= 6 || std::abs (event.x - marks->x2) <= 6)
            cursor = juce::MouseCursor::LeftRightResizeCursor;

    setMouseCursor (cursor);
}

// Makes a MIDI clip on the row under the pointer, makes that track current and opens the clip in
// the piano roll.
void TimelinePanel::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (edit == nullptr || event.x < view.headerWidth || !event.mods.isLeftButtonDown() || automationMode)
        return;

    if (isInChordLane (event.y))
        return doubleClickOnChordLane (event);

    const auto geometry = getGeometry();

    if (event.y < geometry.getTopAreaHeight())
        return;

    // An edit without rows has no track for the clip.
    const auto rows = rowTracks();

    if (rows.isEmpty())
        return;

    // Scrolling is added and the top area taken off to get a place within the rows: y 300,
    // scrolled by 50 under a top area of 100, gives 250. The limit keeps the index valid, so a
    // click below the last row uses the last track.
    auto* track = rows[juce::jlimit (0, rows.size() - 1, trackIndexAtY (event.y + (int)view.scrollY - geometry.getTopAreaHeight()))];
    const auto start = snapToGrid (juce::jmax (0.0, geometry.xToTime (event.x)));
    // The length is counted in beats and converted back, so tempo changes inside the clip are
    // respected. At a steady 120 beats per minute, 16 beats are 8 seconds.
    const auto end = edit->tempoSequence.toTime (edit->tempoSequence.toBeats (start) + 16.0);
    auto clip = track->insertMIDIClip ({start, end});

    if (clip == nullptr)
        return;

    if (const auto channel = zell::getTrackMidiChannel (*track); channel > 0)
        clip->getSequence().setMidiChannel (channel, nullptr);

    // The current track is set before the callback and the rebuild, so both see the new one.
    currentTrack = track;
    zell::callSlot (onSelectedTrackChanged, currentTrack);
    rebuildComponents();
    repaint();
    openPianoRollFor (*clip, 0.0);
}

void TimelinePanel::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (edit == nullptr || rowTracks().isEmpty())
        return;

    // The axis that moved further counts, so zooming, track resizing and Shift scrolling answer a
    // wheel that reports on either axis.
    const auto delta = std::abs (wheel.deltaY) >= std::abs (wheel.deltaX) ? wheel.deltaY : wheel.deltaX;
    const auto ctrl = event.mods.isCtrlDown() || event.mods.isCommandDown();

    if (event.x < view.headerWidth)
    {
        if (ctrl)
            resizeAllTracks (delta >= 0.0f ? 1.0f : -1.0f);
        else
            scrollVertically (delta);

        return;
    }

    // Linux has no pinch zoom: Ctrl with the wheel is the hand zoom.
    if (ctrl)
        return zoomAroundX (event.x, delta >= 0.0f ? 1.2 : 0.8);

    // The step grows with the zoom, so a turn covers the same time at any zoom. With d = 0.1 at
    // 100 pixels per second, a notched wheel moves 60 pixels, or 0.6 seconds; a smooth one moves
    // 25. A positive d scrolls towards the start, down to minScrollX.
    const auto speed = wheel.isSmooth ? 2.5 : 6.0;
    const auto scrollBy = [this, speed] (float d)
    { view.scrollX = juce::jmax (zell::TimelineView::minScrollX, view.scrollX - d * view.pixelsPerSecond * speed); };

    if (event.mods.isShiftDown())
    {
        scrollBy (delta);
        return layOutAndRepaint();
    }

    // A diagonal move changes scrollX first and then returns through scrollVertically; a purely
    // horizontal one lays out at the end.
    const auto horizontal = std::abs (wheel.deltaX) > 0.00001f;

    if (horizontal)
        scrollBy (wheel.deltaX);

    if (std::abs (wheel.deltaY) > 0.00001f)
        return scrollVertically (wheel.deltaY);

    if (horizontal)
        layOutAndRepaint();
}

// Worked out from the present geometry on each call, so the pixels follow scrolling and zooming
// and should not be kept.
std::optional<zell::LoopRangeMarks> TimelinePanel::getLoopRangeMarks() const
{
    if (edit == nullptr)
        return std::nullopt;

    const auto loop = edit->getTransport().getLoopRange();
    const auto geometry = getGeometry();
    return zell::loopRangeMarks (loop.start, loop.end, [&geometry] (double t) { return geometry.timeToX (t); });
}

// Empties the range and switches looping off as well, then tells the listener once both are done.
void TimelinePanel::clearLoopRange()
{
    if (edit == nullptr)
        return;

    auto& transport = edit->getTransport();
    transport.setLoopRange ({});
    transport.setLooping (false);
    zell::callSlot (onLoopRangeCleared);
    repaint();
}
