/*
 * Turns mouse events in the automation lanes into calls on automationGesture. A press finds the
 * lane under the pointer and hands it over with the press details; drags and the release then act
 * only while that gesture is active. The bool results tell the caller whether the event was dealt
 * with here.
 */
#include "timeline/TimelinePanel.h"

#include "engine/model/Edit.h"
#include "engine/plugins/AutomatableParameter.h"
#include "tracks/TakeTracks.h"

// The mouse in the automation lanes: the lane under a point and the press that starts drawing or dragging there.
// The gesture itself is zell::TimelineAutomationGesture.

std::optional<zell::AutomationLane> TimelinePanel::automationLaneAt (int y) const
{
    const auto geometry = getGeometry();
    const auto top = geometry.getTopAreaHeight();

    if (edit == nullptr || !automationMode || y < top)
        return std::nullopt;

    // Converts panel y to content y: with a top area of 60 and a scroll of 100, y = 80 becomes
    // 120.
    const auto row = trackIndexAtY (y + (int)view.scrollY - top);
    auto* parameter = getAutomatedParameter (row);

    if (parameter == nullptr)
        return std::nullopt;

    zell::AutomationLane lane;
    lane.parameter = parameter;
    // The same conversion backwards: a row that starts at content y 90 gets 60 - 100 + 90 = 50, so
    // the top of a partly scrolled row can lie above the top area's lower edge.
    lane.rowTop = top - (int)view.scrollY + heightOfTracks (row);
    lane.rowHeight = getTrackHeight (row);
    lane.isPan = automationShowsPan;
    lane.lo = parameter->valueRange.start;
    lane.hi = juce::jmax (lane.lo, parameter->valueRange.end);
    // The geometry is captured by value, so the lane keeps converting with the scroll and zoom of
    // this moment after the function has returned.
    lane.timeToX = [geometry] (double t) { return geometry.timeToX (t); };
    // Points left of the start of the edit are held at time 0.
    lane.xToTime = [geometry] (int x) { return juce::jmax (0.0, geometry.xToTime (x)); };
    return lane;
}

bool TimelinePanel::pressOnAutomationLane (const juce::MouseEvent& event)
{
    if (!automationMode || event.y < getGeometry().getTopAreaHeight())
        return false;

    const auto lane = automationLaneAt (event.y);

    // Below the top area a press in automation mode counts as handled even with no lane under it.
    if (!lane)
        return true;

    zell::TimelineAutomationGesture::Press press;
    press.x = event.x;
    press.y = event.y;
    press.rightClick = event.mods.isPopupMenu();
    press.drawMode = automationDraw;
    press.snappedTime = snapToGrid (lane->xToTime (event.x));

    using Started = zell::TimelineAutomationGesture::Started;
    // The edit is not null here, since automationLaneAt gives no lane without one.
    const auto started = automationGesture.press (*lane, press, edit->getUndoManager());

    // The last point gone: the parameter is no longer automated and keeps the value it has.
    if (started == Started::emptiedCurve)
        zell::clearAutomationKeepValue (*lane->parameter, *edit);

    if (!press.rightClick)
        grabKeyboardFocus();

    repaint();
    return true;
}

bool TimelinePanel::dragInAutomationLane (const juce::MouseEvent& event)
{
    if (!automationGesture.isActive())
        return false;

    // An undo or a rebuild may have taken the parameter's track away.
    bool shown = false;

    for (int row = 0, rows = rowTracks().size(); row < rows && !shown; ++row)
        shown = getAutomatedParameter (row) == automationGesture.getParameter();

    if (!shown)
    {
        // The drag still counts as handled, so the rest of this movement is not taken for another
        // kind of drag.
        automationGesture.cancel();
        return true;
    }

    if (automationGesture.isDrawing())
        setMouseCursor (juce::MouseCursor::CrosshairCursor);

    automationGesture.drag (event.x, event.y, event.getDistanceFromDragStart());
    repaint();
    return true;
}

bool TimelinePanel::releaseInAutomationLane()
{
    if (!automationGesture.isActive())
        return false;

    automationGesture.release();
    repaint();
    return true;
}

void TimelinePanel::resetAutomationPointAt (const juce::MouseEvent& event)
{
    if (const auto lane = automationLaneAt (event.y))
        if (zell::TimelineAutomationGesture::resetPointAt (*lane, event.x, event.y, edit->getUndoManager()))
            repaint();
}
