/*
 * Turns mouse input in an automation lane into edits of the parameter's curve. AutomationLane
 * converts between pixels and curve times or values and finds what lies under the mouse. A press
 * copies the lane, chooses one kind of gesture and opens the undo transaction; drag and release
 * then branch on that kind and go on using the copied lane and the undo manager stored at the
 * press. Point indices are kept between calls, so drag checks them against the curve's current
 * size before using them.
 */
#include "timeline/TimelineAutomationGesture.h"

#include "engine/plugins/AutomatableParameter.h"
#include "timeline/TimelineDrawing.h"

namespace zell
{
int AutomationLane::valueToY (float value) const
{
    return automationValueToY (value, rowTop, rowHeight, isPan, lo, hi);
}

float AutomationLane::yToValue (int y) const
{
    return yToAutomationValue (y, rowTop, rowHeight, isPan, lo, hi);
}

int AutomationLane::pointAt (int x, int y) const
{
    const auto points = parameter->getCurve().getPoints();

    for (int i = 0; i < (int)points.size(); ++i)
        if (std::abs (timeToX (points[(size_t)i].time) - x) <= 7 && std::abs (valueToY (points[(size_t)i].value) - y) < 8)
            return i;

    return -1;
}

std::optional<int> AutomationLane::curveYAt (int x) const
{
    const auto points = parameter->getCurve().getPoints();

    if (points.empty())
        return std::nullopt;

    const auto t = xToTime (x);

    if (t <= points.front().time)
        return valueToY (points.front().value);

    if (t >= points.back().time)
        return valueToY (points.back().value);

    for (size_t i = 1; i < points.size(); ++i)
    {
        const auto& a = points[i - 1];
        const auto& b = points[i];

        if (t <= b.time)
        {
            const auto ya = valueToY (a.value), yb = valueToY (b.value);
            const auto span = b.time - a.time;
            // Interpolates in pixels, not in values, so the result lies on a straight line on
            // screen even where the value scale is logarithmic. With points at 2 s (y 40) and 4 s
            // (y 80), a time of 3 s gives f = 0.5 and y = 60.
            const auto f = span > 0.0 ? (t - a.time) / span : 1.0;
            return (int)std::lround (ya + (yb - ya) * f);
        }
    }

    return valueToY (points.back().value);
}

engine::AutomationCurve& TimelineAutomationGesture::curve() const
{
    return lane.parameter->getCurve();
}

TimelineAutomationGesture::Started TimelineAutomationGesture::press (const AutomationLane& newLane, const Press& p,
                                                                     juce::UndoManager& um)
{
    kind = Started::nothing;
    pointIndex = leftIndex = rightIndex = -1;
    segmentMoving = false;

    if (newLane.parameter == nullptr)
        return kind;

    lane = newLane;
    // An upper limit below the lower one is raised to it, so the range used by the rest of the
    // gesture is never negative.
    lane.hi = juce::jmax (lane.lo, lane.hi);
    undo = &um;

    if (p.drawMode && !p.rightClick)
    {
        // A negative time marks a stroke with no step yet, so the first drawStep adds its point
        // without removing others.
        lastDrawnTime = -1.0;
        lastDrawnX = INT_MIN;
        earliest = latest = lane.xToTime (p.x);
        um.beginNewTransaction ("Draw automation");
        kind = Started::drawing;
        drawStep (p.x, p.y);
        return kind;
    }

    const auto hit = lane.pointAt (p.x, p.y);

    if (p.rightClick)
    {
        // The kind stays at nothing for a right click, so a drag or release that follows leaves
        // the curve alone; only the return value reports the removal.
        if (hit < 0)
            return Started::nothing;

        um.beginNewTransaction ("Delete automation point");
        curve().removePoint (hit, &um);
        return curve().getNumPoints() == 0 ? Started::emptiedCurve : Started::removedPoint;
    }

    // The press opens the step its drag writes into: one undo takes the whole drag back.
    um.beginNewTransaction ("Move automation");

    if (hit >= 0)
    {
        pointIndex = hit;
        return kind = Started::point;
    }

    // Tested after the point hit, so a point wins over the line running through it. A curve
    // without points has no line and falls through to adding one.
    if (const auto lineY = lane.curveYAt (p.x); lineY && std::abs (*lineY - p.y) <= 6)
    {
        const auto points = curve().getPoints();
        const auto t = lane.xToTime (p.x);

        // Finds the last point at or before the press and the first one after it. With points at
        // 1, 2 and 4 s, a press at 3 s gives indices 1 and 2. Outside the outer points one index
        // stays -1, and a drag then moves just the one neighbour.
        for (int i = 0; i < (int)points.size(); ++i)
        {
            if (points[(size_t)i].time <= t)
                leftIndex = i;
            else if (rightIndex < 0)
                rightIndex = i;
        }

        leftPressY = leftIndex >= 0 ? lane.valueToY (points[(size_t)leftIndex].value) : 0;
        rightPressY = rightIndex >= 0 ? lane.valueToY (points[(size_t)rightIndex].value) : 0;
        pressY = p.y;
        pressTime = p.snappedTime;
        return kind = Started::segment;
    }

    pointIndex = curve().addPoint (p.snappedTime, lane.yToValue (p.y), 0.0f, &um);
    return kind = Started::point;
}

void TimelineAutomationGesture::drawStep (int x, int y)
{
    y = juce::jlimit (lane.rowTop, lane.rowTop + lane.rowHeight, y);
    const auto value = lane.yToValue (y);
    const auto t = lane.xToTime (x);

    // Going forward the stroke replaces what it passes; going back it only adds.
    if (lastDrawnTime >= 0.0)
    {
        // The small step past the last drawn time spares the point the previous step added: going
        // from 1.0 to 1.2 s removes points from 1.0001 to 1.2 s and keeps the one at 1.0.
        const auto from = lastDrawnTime + 0.0001;

        if (t > from)
        {
            const auto points = curve().getPoints();

            // Runs from the end so that each removal leaves the lower indices, still to be
            // visited, valid.
            for (int i = (int)points.size(); --i >= 0;)
                if (points[(size_t)i].time >= from && points[(size_t)i].time <= t)
                    curve().removePoint (i, undo);
        }
    }

    curve().addPoint (t, value, 0.0f, undo);
    lastDrawnTime = t;
    earliest = juce::jmin (earliest, t);
    latest = juce::jmax (latest, t);
    lastDrawnX = x;
}

void TimelineAutomationGesture::drag (int x, int y, int distanceFromPress)
{
    if (kind == Started::drawing)
    {
        if (std::abs (x - lastDrawnX) >= 3)
            drawStep (x, y);
    }
    else if (kind == Started::segment)
    {
        // Stays set once passed, so bringing the mouse back to the press still counts as a drag
        // and adds no point at the release.
        if (distanceFromPress > 3)
            segmentMoving = true;

        if (segmentMoving)
        {
            const auto d = y - pressY;

            // Both ends are placed from their y at the press plus the whole distance moved, so
            // repeated calls do not add up. Their times are kept. Ends pressed at y 40 and 60 and
            // dragged 10 down go to 50 and 70.
            for (auto [index, fromY] : {std::pair (leftIndex, leftPressY), std::pair (rightIndex, rightPressY)})
                if (index >= 0 && index < curve().getNumPoints())
                    curve().movePoint (index, curve().getPoint (index).time, lane.yToValue (fromY + d), undo);
        }
    }
    else if (kind == Started::point && pointIndex >= 0 && pointIndex < curve().getNumPoints())
    {
        // The returned index replaces the held one, so the next drag step goes on with the point
        // where the curve now lists it.
        pointIndex = curve().movePoint (pointIndex, lane.xToTime (x), lane.yToValue (y), undo);
    }
}

void TimelineAutomationGesture::release()
{
    // A stroke that covers no time is left as it is. The range reaches 1 ms past both ends to take
    // in the outermost points, and the value tolerance is 1% of the lane's range, but at least
    // 0.01.
    if (kind == Started::drawing && latest > earliest)
        curve().simplify ({earliest - 0.001, latest + 0.001}, simplifyTimeTolerance,
                          juce::jmax (lane.hi - lane.lo, 1.0f) * 0.01f, undo);

    // A click near the line that never moved adds a point there.
    if (kind == Started::segment && !segmentMoving)
        curve().addPoint (pressTime, lane.yToValue (pressY), 0.0f, undo);

    kind = Started::nothing;
    pointIndex = leftIndex = rightIndex = -1;
    segmentMoving = false;
}

bool TimelineAutomationGesture::resetPointAt (const AutomationLane& lane, int x, int y, juce::UndoManager& um)
{
    if (lane.parameter == nullptr)
        return false;

    const auto hit = lane.pointAt (x, y);

    if (hit < 0)
        return false;

    auto& curve = lane.parameter->getCurve();
    // This lane has not been through press, so the upper limit is held to at least the lower one
    // here too. A pan range of -1 to 1 gives 0.
    const auto value = lane.isPan ? (lane.lo + juce::jmax (lane.lo, lane.hi)) * 0.5f : (float)std::exp (-0.3);
    um.beginNewTransaction ("Reset automation point");
    curve.movePoint (hit, curve.getPoint (hit).time, value, &um);
    return true;
}
} // namespace zell
