#pragma once

#include "engine/model/TimeRange.h"

#include <juce_data_structures/juce_data_structures.h>

namespace engine
{

/** One point of a parameter's curve: time in seconds, value in the parameter's own range and the shape towards the
    next point (-1..1; 0 is a straight line, +-1 holds the value and steps at the next point). */
struct AutomationPoint
{
    double time = 0.0;
    float value = 0.0f;
    float curve = 0.0f;
};

/** The automation of one parameter: an AUTOMATIONCURVE child of its PLUGIN, holding POINT children. The element's
    presence makes the parameter automated, even with no points. Message thread only. */
class AutomationCurve
{
public:
    /** pluginState: the PLUGIN tree; range: the parameter's range (values are clamped to it); currentValue: what
        the curve reads as when it has no points. */
    AutomationCurve (const juce::ValueTree& pluginState, const juce::String& paramID,
                     juce::NormalisableRange<float> range, std::function<float()> currentValue);

    /** The AUTOMATIONCURVE element, or an invalid tree when the parameter is not automated. */
    juce::ValueTree getState() const;
    bool exists() const { return getState().isValid(); }

    int getNumPoints() const;
    AutomationPoint getPoint (int index) const;

    /** Adds a point where its time belongs (after any point at the same time); returns its index. */
    int addPoint (double time, float value, float curve, juce::UndoManager*);
    void removePoint (int index, juce::UndoManager*);

    /** Moves a point, keeping the points in time order; returns its new index. */
    int movePoint (int index, double time, float value, juce::UndoManager*);

    /** The curve's value: the current value when there are no points, the first or last point's value outside them. */
    float getValueAt (double time) const;

    /** Removes the points but keeps the element (still automated). */
    void clear (juce::UndoManager*);

    /** Removes the element (no longer automated). */
    void removeAutomation (juce::UndoManager*);

    /** Removes points inside the range that the line through their neighbours reproduces within the tolerances. */
    void simplify (TimeRange, double timeTolerance, float valueTolerance, juce::UndoManager*);

    /** Moves every point at or after `time` later by `length`. */
    void insertSpace (double time, double length, juce::UndoManager*);

    /** Removes the points inside the range, adding points at its edges so the curve outside keeps its values; with
        closeGap, later points move earlier by the range's length. */
    void removeRegion (TimeRange, bool closeGap, juce::UndoManager*);

    /** The points in time order, values clamped to the range. */
    std::vector<AutomationPoint> getPoints() const;

    /** The value of a sorted, non-empty point array at a time, as getValueAt reads it. Any thread. */
    static float valueAt (const AutomationPoint* points, size_t numPoints, double time) noexcept;

    /** The shape of a curve segment: the fraction (0..1) of the way from one value to the next at x (0..1). */
    static double shapeAt (double x, float curve);

    juce::String getParamID() const { return paramID; }

private:
    juce::ValueTree pluginState;
    juce::String paramID;
    juce::NormalisableRange<float> range;
    std::function<float()> currentValue;

    juce::ValueTree getOrCreateState (juce::UndoManager*);
    std::vector<AutomationPoint> getSortedPoints() const;
    float clampValue (float) const;
    static AutomationPoint readPoint (const juce::ValueTree&);
};

} // namespace engine
