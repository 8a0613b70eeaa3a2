/*
 * Stores a parameter's automation directly in the plugin's tree and keeps no second copy, so undo
 * and loading need no syncing here. Queries find the curve element afresh, pass its points through
 * a sanitising reader and, for evaluation, work on a time-sorted copy. Edits change the tree
 * through the given undo manager and rely on the children being in time order, which insertion
 * maintains. The interpolation itself is static and works on a plain array, so it needs no tree
 * access.
 */
#include "AutomationCurve.h"

#include "engine/EngineBehaviour.h"
#include "engine/Identifiers.h"
#include "platform/CallSlot.h"

#include <algorithm>

namespace engine
{

namespace
{
// Non-finite times become 0 because jlimit would let NaN through, and NaN would break the ordering
// that sorting and searching depend on.
double sanitiseTime (double t)
{
    return std::isfinite (t) ? juce::jlimit (0.0, EditLimits::maxEditTimeSeconds, t) : 0.0;
}

juce::ValueTree makePoint (double time, float value, float curve)
{
    // No undo manager is needed while the point is detached; adding it to the curve is the
    // undoable step.
    juce::ValueTree p (IDs::POINT);
    p.setProperty (IDs::t, time, nullptr);
    p.setProperty (IDs::v, value, nullptr);
    p.setProperty (IDs::c, curve, nullptr);
    return p;
}
} // namespace

AutomationCurve::AutomationCurve (const juce::ValueTree& plugin, const juce::String& id,
                                  juce::NormalisableRange<float> r, std::function<float()> current)
    : pluginState (plugin)
    , paramID (id)
    , range (r)
    , currentValue (std::move (current))
{
}

juce::ValueTree AutomationCurve::getState() const
{
    // The first matching child wins. Searching on each call means an element that undo has removed
    // or put back is noticed without a cached reference going stale.
    for (const auto& child : pluginState)
        if (child.hasType (IDs::AUTOMATIONCURVE) && child[IDs::paramID].toString() == paramID)
            return child;

    return {};
}

juce::ValueTree AutomationCurve::getOrCreateState (juce::UndoManager* um)
{
    auto existing = getState();

    if (existing.isValid())
        return existing;

    juce::ValueTree curve (IDs::AUTOMATIONCURVE);
    // The ID is set before the element is attached, so tree listeners see it complete and getState
    // can match it straight away.
    curve.setProperty (IDs::paramID, paramID, nullptr);
    pluginState.appendChild (curve, um);
    return curve;
}

// Makes whatever the tree holds finite: a bad value or shape becomes 0, and a shape of 3 becomes
// 1. Being static it doesn't know the parameter's range, so getPoint and getSortedPoints clamp the
// value afterwards.
AutomationPoint AutomationCurve::readPoint (const juce::ValueTree& p)
{
    const auto value = (float)(double)p[IDs::v];
    const auto curve = (float)(double)p[IDs::c];
    return {sanitiseTime (p[IDs::t]), std::isfinite (value) ? value : 0.0f,
            std::isfinite (curve) ? juce::jlimit (-1.0f, 1.0f, curve) : 0.0f};
}

float AutomationCurve::clampValue (float v) const
{
    return std::isfinite (v) ? juce::jlimit (range.start, range.end, v) : range.start;
}

int AutomationCurve::getNumPoints() const
{
    int n = 0;

    for (const auto& child : getState())
        if (child.hasType (IDs::POINT))
            ++n;

    return n;
}

// The index counts POINT children in tree order and skips other children. An index out of range
// gives a default point, all zeros.
AutomationPoint AutomationCurve::getPoint (int index) const
{
    int n = 0;

    for (const auto& child : getState())
        if (child.hasType (IDs::POINT) && n++ == index)
        {
            auto p = readPoint (child);
            p.value = clampValue (p.value);
            return p;
        }

    return {};
}

std::vector<AutomationPoint> AutomationCurve::getSortedPoints() const
{
    std::vector<AutomationPoint> points;

    for (const auto& child : getState())
        if (child.hasType (IDs::POINT))
        {
            auto p = readPoint (child);
            p.value = clampValue (p.value);
            points.push_back (p);
        }

    // The sort must be stable: two points at one time form a step, and swapping them would reverse
    // it.
    std::stable_sort (points.begin(), points.end(), [] (const auto& a, const auto& b) { return a.time < b.time; });
    return points;
}

// Scans for the first later point and inserts before it. With points at 0, 2, 2 and 5, a new one
// at 2 goes in front of 5 and returns index 3. The child index is tracked separately because
// children of other types count towards it but not towards the point index.
int AutomationCurve::addPoint (double time, float value, float curve, juce::UndoManager* um)
{
    time = sanitiseTime (time);
    value = clampValue (value);
    curve = std::isfinite (curve) ? juce::jlimit (-1.0f, 1.0f, curve) : 0.0f;

    auto state = getOrCreateState (um);
    int childIndex = state.getNumChildren();
    int pointIndex = 0;

    for (int i = 0; i < state.getNumChildren(); ++i)
    {
        const auto child = state.getChild (i);

        if (!child.hasType (IDs::POINT))
            continue;

        if (readPoint (child).time > time)
        {
            childIndex = i;
            break;
        }

        ++pointIndex;
    }

    state.addChild (makePoint (time, value, curve), childIndex, um);
    return pointIndex;
}

void AutomationCurve::removePoint (int index, juce::UndoManager* um)
{
    auto state = getState();
    int n = 0;

    for (int i = 0; i < state.getNumChildren(); ++i)
        if (state.getChild (i).hasType (IDs::POINT) && n++ == index)
        {
            state.removeChild (i, um);
            return;
        }
}

int AutomationCurve::movePoint (int index, double time, float value, juce::UndoManager* um)
{
    if (index < 0 || index >= getNumPoints())
        return -1;

    // The shape must be read before the point is removed. The returned index counts the remaining
    // points: with times 0, 1 and 2, moving point 0 to 1.5 returns 1.
    const auto curve = getPoint (index).curve;
    removePoint (index, um);
    return addPoint (time, value, curve, um);
}

double AutomationCurve::shapeAt (double x, float curve)
{
    x = juce::jlimit (0.0, 1.0, x);

    // At full bend, either sign, the segment holds its start value and jumps at the very end.
    if (std::abs (curve) >= 1.0f)
        return x >= 1.0 ? 1.0 : 0.0;

    // Near zero the formula below approaches 0/0, so the straight line is returned directly.
    if (std::abs (curve) < 1.0e-6f)
        return x;

    // The exponential is scaled to run from 0 at x = 0 to 1 at x = 1. At x = 0.5 a curve of 0.5
    // gives about 0.18 (a late rise) and -0.5 gives about 0.82 (an early one).
    const auto a = 6.0 * (double)curve;
    return (std::exp (a * x) - 1.0) / (std::exp (a) - 1.0);
}

float AutomationCurve::getValueAt (double time) const
{
    const auto points = getSortedPoints();

    if (points.empty())
        return zell::askSlot (currentValue, range.start);

    return valueAt (points.data(), points.size(), time);
}

float AutomationCurve::valueAt (const AutomationPoint* points, size_t numPoints, double time) noexcept
{
    if (time <= points[0].time)
        return points[0].value;

    if (time >= points[numPoints - 1].time)
        return points[numPoints - 1].value;

    // The two checks above leave times strictly between the first and last point, so the search
    // result has a valid neighbour on both sides. Where points share a time, the last of them
    // starts the segment.
    auto next = std::upper_bound (points, points + numPoints, time,
                                  [] (double t, const AutomationPoint& p) { return t < p.time; });
    const auto& p1 = *next;
    const auto& p0 = *(next - 1);
    const auto span = p1.time - p0.time;

    if (span <= 0.0)
        return p1.value;

    // The earlier point's shape governs the segment. From 0.2 at 0 s to 1.0 at 4 s in a straight
    // line, time 1 gives s = 0.25 and a value of 0.4.
    const auto s = shapeAt ((time - p0.time) / span, p0.curve);
    return (float)(p0.value + (p1.value - p0.value) * s);
}

std::vector<AutomationPoint> AutomationCurve::getPoints() const
{
    return getSortedPoints();
}

void AutomationCurve::clear (juce::UndoManager* um)
{
    auto state = getState();

    // Runs backwards so that a removal doesn't shift the indices still to be visited.
    for (int i = state.getNumChildren(); --i >= 0;)
        if (state.getChild (i).hasType (IDs::POINT))
            state.removeChild (i, um);
}

void AutomationCurve::removeAutomation (juce::UndoManager* um)
{
    auto state = getState();

    if (state.isValid())
        pluginState.removeChild (state, um);
}

// One greedy pass that compares each inner point with the line from the last kept point to the
// next one. The first and last points always stay. With a value tolerance of 0.01 and neighbours 0
// at 0 s and 1 at 2 s, a point of 0.5 at 1 s is dropped, while 0.6 is kept.
void AutomationCurve::simplify (TimeRange timeRange, double timeTolerance, float valueTolerance, juce::UndoManager* um)
{
    auto state = getState();
    juce::Array<juce::ValueTree> pointTrees;

    for (const auto& child : state)
        if (child.hasType (IDs::POINT))
            pointTrees.add (child);

    if (pointTrees.size() < 3)
        return;

    juce::Array<juce::ValueTree> toRemove;
    auto lastKept = readPoint (pointTrees.getFirst());
    std::vector<AutomationPoint> droppedSinceKept;

    const auto keep = [&] (const AutomationPoint& p)
    {
        lastKept = p;
        droppedSinceKept.clear();
    };

    for (int i = 1; i < pointTrees.size() - 1; ++i)
    {
        const auto p = readPoint (pointTrees[i]);
        const auto next = readPoint (pointTrees[i + 1]);

        // A bent segment on either side can't be replaced by a straight line, so such points are
        // kept, as are those outside the range.
        if (!(p.time >= timeRange.start && p.time <= timeRange.end) || lastKept.curve != 0.0f || p.curve != 0.0f)
        {
            keep (p);
            continue;
        }

        const auto span = next.time - lastKept.time;
        const auto lineHolds = [&] (const AutomationPoint& q)
        {
            const auto expected =
                span > 0.0 ? lastKept.value + (next.value - lastKept.value) * (q.time - lastKept.time) / span
                           : (double)next.value;
            return std::abs (expected - (double)q.value) <= (double)valueTolerance;
        };

        // The line must also reproduce the points already dropped since the last one kept, or a gentle bend would
        // go one small step at a time.
        const bool onLine = lineHolds (p) && std::all_of (droppedSinceKept.begin(), droppedSinceKept.end(), lineHolds);
        // Near-duplicates of the last kept point go even if they are off the line. They still join
        // the dropped list, so later lines are tested against them.
        const bool tooClose =
            p.time - lastKept.time < timeTolerance && std::abs (p.value - lastKept.value) <= valueTolerance;

        if (onLine || tooClose)
        {
            toRemove.add (pointTrees[i]);
            droppedSinceKept.push_back (p);
        }
        else
        {
            keep (p);
        }
    }

    // Removal waits until the scan is over, and goes by tree rather than by index, since indices
    // shift as points go.
    for (auto& t : toRemove)
        state.removeChild (t, um);
}

void AutomationCurve::insertSpace (double time, double length, juce::UndoManager* um)
{
    if (length <= 0.0)
        return;

    // A point exactly at the insertion time moves too: inserting 2 s at 4 takes 4 to 6 and leaves
    // 3. Points pushed past the longest edit time stop at that limit.
    for (auto child : getState())
        if (child.hasType (IDs::POINT))
            if (const auto p = readPoint (child); p.time >= time)
                child.setProperty (IDs::t, sanitiseTime (p.time + length), um);
}

// Cuts a range out and pins the curve at the cut. With 0 at 0 s and 1 at 10 s, removing 2 to 4
// adds 0.2 at 2 and 0.4 at 4. Closing the gap instead moves the last point to 8 and puts both
// values at 2, as a step.
void AutomationCurve::removeRegion (TimeRange timeRange, bool closeGap, juce::UndoManager* um)
{
    auto state = getState();
    const auto points = getSortedPoints();

    if (!state.isValid() || points.empty() || timeRange.getLength() <= 0.0)
        return;

    // A range wholly before or after the points needs no edge points, as the curve is flat there.
    const bool straddles = timeRange.start < points.back().time && timeRange.end > points.front().time;
    // Both values must be sampled before any point is removed or moved.
    const auto valueAtStart = getValueAt (timeRange.start);
    const auto valueAtEnd = getValueAt (timeRange.end);

    // Both ends are removed too, so the edge points below are the only ones at those times.
    for (int i = state.getNumChildren(); --i >= 0;)
    {
        const auto child = state.getChild (i);

        if (!child.hasType (IDs::POINT))
            continue;

        if (const auto t = readPoint (child).time; t >= timeRange.start && t <= timeRange.end)
            state.removeChild (i, um);
    }

    if (closeGap)
        for (auto child : state)
            if (child.hasType (IDs::POINT))
                if (const auto p = readPoint (child); p.time > timeRange.end)
                    child.setProperty (IDs::t, sanitiseTime (p.time - timeRange.getLength()), um);

    if (straddles)
    {
        // The start value goes in first: addPoint places equal times in call order, so the step
        // runs from the start value to the end value.
        addPoint (timeRange.start, valueAtStart, 0.0f, um);

        if (!closeGap)
            addPoint (timeRange.end, valueAtEnd, 0.0f, um);
        else if (valueAtEnd != valueAtStart)
            addPoint (timeRange.start, valueAtEnd, 0.0f, um);
    }
}

} // namespace engine
