#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <climits>
#include <functional>
#include <optional>

namespace engine
{
class AutomatableParameter;
class AutomationCurve;
} // namespace engine

namespace zell
{
/** One row's automation lane as the mouse sees it: the parameter it draws, where the row lies and how values map
    to y (zell::automationValueToY), and the times at panel x. */
struct AutomationLane
{
    engine::AutomatableParameter* parameter = nullptr;
    int rowTop = 0, rowHeight = 0;
    bool isPan = false;
    float lo = 0.0f, hi = 1.0f; // hi at least lo

    std::function<int (double)> timeToX;
    std::function<double (int)> xToTime; // at least 0, not snapped

    int valueToY (float value) const;
    float yToValue (int y) const;

    /** The first curve point within 7 pixels of x whose y lies less than 8 pixels from y, or -1. */
    int pointAt (int x, int y) const;

    /** The curve's y at an x: the first point's before it, the last's after it, linear between; none without
        points. */
    std::optional<int> curveYAt (int x) const;
};

/** A press, drag and release in an automation lane: drawing freehand (points added as the mouse goes, those
    passed going forward removed, the stroke simplified at the release), a point dragged, a segment between two
    points dragged up or down, a click near the line adding a point, a right click removing one. Every change goes
    through the undo manager, and each press opens the transaction its drag writes into, so one undo takes back a
    whole gesture. Plain class, message thread only, driven by tests with made-up presses. */
class TimelineAutomationGesture
{
public:
    struct Press
    {
        int x = 0, y = 0;
        double snappedTime = 0.0; // the time at x on the grid
        bool rightClick = false;
        bool drawMode = false;
    };

    enum class Started
    {
        nothing,
        drawing,
        point,        // a point held (added by the press or hit)
        segment,      // armed: becomes a drag after 3 pixels, else adds a point at the release
        removedPoint, // a right click took a point away
        emptiedCurve  // ... and it was the last: the caller clears the automation, keeping the value
    };

    Started press (const AutomationLane&, const Press&, juce::UndoManager&);

    /** distanceFromPress: the mouse's rounded distance from the press. */
    void drag (int x, int y, int distanceFromPress);

    void release();

    /** Sets the point under a double-click to the lane's default (the middle for pan, 0 dB, exp(-0.3), for
        volume) as one step; false when no point is there. */
    static bool resetPointAt (const AutomationLane&, int x, int y, juce::UndoManager&);

    bool isActive() const noexcept { return kind != Started::nothing; }
    bool isDrawing() const noexcept { return kind == Started::drawing; }
    engine::AutomatableParameter* getParameter() const noexcept { return isActive() ? lane.parameter : nullptr; }

    /** Forgets the gesture without touching the curve (its parameter went away). */
    void cancel() noexcept { kind = Started::nothing; }

    static constexpr double simplifyTimeTolerance = 0.03;

private:
    void drawStep (int x, int y);
    engine::AutomationCurve& curve() const;

    Started kind = Started::nothing;
    AutomationLane lane;
    juce::UndoManager* undo = nullptr;

    // Drawing.
    double lastDrawnTime = -1.0, earliest = 0.0, latest = 0.0;
    int lastDrawnX = INT_MIN;

    // A point held.
    int pointIndex = -1;

    // A segment.
    bool segmentMoving = false;
    int leftIndex = -1, rightIndex = -1, leftPressY = 0, rightPressY = 0, pressY = 0;
    double pressTime = 0.0;
};
} // namespace zell
