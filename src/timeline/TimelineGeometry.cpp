#include "timeline/TimelineGeometry.h"

#include "engine/model/TempoSequence.h"
#include "engine/model/TimeSigSetting.h"
#include "engine/model/Track.h"

#include <cmath>

namespace zell
{
int TimelineGeometry::getTopAreaHeight() const noexcept
{
    return rulerHeight + (tempoLaneShown ? tempoLaneHeight : 0) + (keyLaneShown ? keyLaneHeight : 0) +
           (chordLaneShown ? chordLaneHeight : 0);
}

bool TimelineGeometry::isInKeyLane (int y) const noexcept
{
    const auto top = getKeyLaneTop();
    return keyLaneShown && y >= top && y < top + keyLaneHeight;
}

bool TimelineGeometry::isInChordLane (int y) const noexcept
{
    const auto top = getChordLaneTop();
    return chordLaneShown && y >= top && y < top + chordLaneHeight;
}

int TimelineGeometry::timeToX (double seconds) const noexcept
{
    return view.headerWidth + (int)((seconds - getViewStart()) * view.pixelsPerSecond);
}

double TimelineGeometry::xToTime (double x) const noexcept
{
    return (x - view.headerWidth) / view.pixelsPerSecond + getViewStart();
}

int TimelineGeometry::getTrackHeight (int row) const noexcept
{
    if (zoomedToFit || !juce::isPositiveAndBelow (row, ownHeights.size()))
        return view.defaultTrackHeight;

    const auto own = ownHeights.getUnchecked (row);
    return own > 0 ? own : view.defaultTrackHeight;
}

int TimelineGeometry::heightOfTracks (int n) const noexcept
{
    if (n < 1)
        return n * view.defaultTrackHeight;

    int total = 0;

    for (int row = 0; row < n; ++row)
        total += getTrackHeight (row);

    return total;
}

int TimelineGeometry::trackIndexAtY (int y) const noexcept
{
    if (y < 0)
        return y / view.defaultTrackHeight;

    int bottom = 0;

    for (int row = 0; row < getNumRows(); ++row)
    {
        bottom += getTrackHeight (row);

        if (y < bottom)
            return row;
    }

    return getNumRows() + (y - bottom) / view.defaultTrackHeight;
}

int TimelineGeometry::rowBoundaryNearestY (int y) const noexcept
{
    int best = 0, bestDistance = std::abs (y), boundary = 0;

    for (int row = 0; row < getNumRows(); ++row)
    {
        boundary += getTrackHeight (row);

        // Strictly nearer only, so a tie keeps the upper boundary.
        if (const auto distance = std::abs (y - boundary); distance < bestDistance)
        {
            best = row + 1;
            bestDistance = distance;
        }
    }

    return best;
}

int TimelineGeometry::getVisibleRowsHeight (int panelHeight) const noexcept
{
    return juce::jmax (0, panelHeight - getTopAreaHeight() - scrollBarThickness);
}

double TimelineGeometry::getMaxScrollY (int panelHeight) const noexcept
{
    return (double)juce::jmax (0, getRowsHeight() - getVisibleRowsHeight (panelHeight));
}

int ownTrackHeightOf (const juce::var& stored)
{
    if (!(stored.isInt() || stored.isInt64() || stored.isDouble() || stored.isString()))
        return 0;

    const auto value = (double)stored;

    if (!std::isfinite (value) || value < 1.0)
        return 0;

    return (int)juce::jlimit ((double)TimelineView::minTrackHeight, (double)TimelineView::maxTrackHeight, value);
}

int ownTrackHeightOf (const engine::Track& track)
{
    return ownTrackHeightOf (track.state[trackHeightProperty]);
}

FocusZoomView focusZoomOnto (const TimelineGeometry& geometry, int panelWidth, int panelHeight, double clipStart,
                             double clipLength, int rowTop)
{
    FocusZoomView zoom;
    const auto visible = geometry.getVisibleRowsHeight (panelHeight);
    zoom.trackHeight = juce::jlimit (TimelineView::minTrackHeight, TimelineView::maxTrackHeight, (int)(visible * 0.7));

    const auto wide = (double)juce::jmax (50, panelWidth - geometry.view.headerWidth - 12);
    zoom.pixelsPerSecond = juce::jlimit (TimelineView::minPixelsPerSecond, TimelineView::maxPixelsPerSecond,
                                         wide * 0.9 / juce::jmax (clipLength, 0.05));
    zoom.scrollX = juce::jmax (TimelineView::minScrollX, clipStart * zoom.pixelsPerSecond - wide * 0.05);
    zoom.scrollY = juce::jmax (0.0, rowTop - visible * 0.1);
    return zoom;
}

std::optional<double> storedViewValue (const juce::var& stored)
{
    if (!(stored.isInt() || stored.isInt64() || stored.isDouble() || stored.isString()))
        return std::nullopt;

    const auto value = (double)stored;

    if (!std::isfinite (value))
        return std::nullopt;

    return value;
}

double beatsPerBarInQuarters (const engine::TempoSequence& tempo)
{
    const auto* first = tempo.getNumTimeSigs() > 0 ? tempo.getTimeSig (0) : nullptr;

    if (first == nullptr)
        return 4.0;

    return juce::jmax (1, first->getNumerator()) * 4.0 / juce::jmax (1, first->getDenominator());
}
} // namespace zell
