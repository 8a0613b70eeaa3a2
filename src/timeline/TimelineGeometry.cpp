/*
 * Converts between panel pixels, song time and track rows, and works out the views, scrolls and
 * snapped times that zooming and dragging lead to. Nothing here changes its input: the free
 * functions return a new value, or nothing where the view should stay as it is, and the caller
 * applies it. The row functions all take heights from getTrackHeight, so hit tests and totals
 * agree. Horizontal scroll is kept in pixels rather than seconds, so a new pixelsPerSecond needs a
 * scrollX worked out for it at the same time.
 */
#include "timeline/TimelineGeometry.h"

#include "engine/model/TempoSequence.h"
#include "engine/model/TimeSigSetting.h"
#include "engine/model/Track.h"

#include <cmath>

namespace zell
{
int TimelineGeometry::getTopAreaHeight() const noexcept
{
    // A hidden lane adds nothing; with all three shown the area is 32 + 32 + 24 + 36 = 124 pixels.
    return rulerHeight + (tempoLaneShown ? tempoLaneHeight : 0) + (keyLaneShown ? keyLaneHeight : 0) +
           (chordLaneShown ? chordLaneHeight : 0);
}

bool TimelineGeometry::isInKeyLane (int y) const noexcept
{
    // The flag has to be tested as well as the range: a hidden key lane still has a top, the same
    // one as the chord lane, so a y in the chord lane would otherwise match here. The bottom is
    // exclusive.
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
    // The cast drops the fraction towards zero before the header is added: with a 185-pixel
    // header, no scroll and 100 pixels per second, 1.239 s lands on 185 + 123 = 308.
    return view.headerWidth + (int)((seconds - getViewStart()) * view.pixelsPerSecond);
}

double TimelineGeometry::xToTime (double x) const noexcept
{
    // Nothing is rounded here, so a trip through timeToX can lose up to a pixel's worth of time:
    // 308 comes back as 1.23 s.
    return (x - view.headerWidth) / view.pixelsPerSecond + getViewStart();
}

int TimelineGeometry::getTrackHeight (int row) const noexcept
{
    // The index test must stay ahead of getUnchecked, which does no check in release builds. While
    // zoomed to fit, own heights are ignored but stay stored.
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
    // Integer division truncates towards zero: with a default of 100, y from -99 to -1 gives 0 and
    // -100 gives -1.
    if (y < 0)
        return y / view.defaultTrackHeight;

    // After the loop this is the height of all rows, from which the default-height rows below are
    // counted. With rows of 100 and 60 and a default of 100, y 159 is row 1, y 160 is row 2 and y
    // 260 is row 3.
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
    // Starting with boundary 0 as the best makes a timeline without rows return 0. With rows of
    // 100 and 60, y 130 is 30 from both 100 and 160 and gives 1.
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
    // Zero when all rows fit; 800 pixels of rows with 500 visible give 300.
    return (double)juce::jmax (0, getRowsHeight() - getVisibleRowsHeight (panelHeight));
}

int ownTrackHeightOf (const juce::var& stored)
{
    // Strings are accepted because properties loaded from XML arrive as text. Other types are
    // turned away before the conversion, since a bool of true would otherwise read as 1.
    if (!(stored.isInt() || stored.isInt64() || stored.isDouble() || stored.isString()))
        return 0;

    const auto value = (double)stored;

    // NaN would pass the comparison with 1.0, so it needs its own test before the cast to int
    // below.
    if (!std::isfinite (value) || value < 1.0)
        return 0;

    // Limiting happens in double, so a huge stored number cannot overflow the int.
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
    // The row takes 70 % of the visible height, and scrollY below leaves 10 % above it: 500
    // visible pixels give a height of 350 and a gap of 50.
    zoom.trackHeight = juce::jlimit (TimelineView::minTrackHeight, TimelineView::maxTrackHeight, (int)(visible * 0.7));

    const auto wide = (double)juce::jmax (50, panelWidth - geometry.view.headerWidth - 12);
    // The clip fills 90 % of the width, and the floor of 0.05 s keeps an empty clip from dividing
    // by zero. For 1000 pixels and a 10 s clip this gives 90 pixels per second.
    zoom.pixelsPerSecond = juce::jlimit (TimelineView::minPixelsPerSecond, TimelineView::maxPixelsPerSecond,
                                         wide * 0.9 / juce::jmax (clipLength, 0.05));
    // Uses the zoom after limiting, so the clip starts 5 % in even when it is too long to fit. A
    // clip at 20 s in the example above gives 20 x 90 - 50 = 1750.
    zoom.scrollX = juce::jmax (TimelineView::minScrollX, clipStart * zoom.pixelsPerSecond - wide * 0.05);
    zoom.scrollY = juce::jmax (0.0, rowTop - visible * 0.1);
    return zoom;
}

std::optional<double> storedViewValue (const juce::var& stored)
{
    if (!(stored.isInt() || stored.isInt64() || stored.isDouble() || stored.isString()))
        return std::nullopt;

    // No range is applied, so zero and negative numbers pass and any limits are left to the
    // caller.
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

    // 4/4 gives 4 and 6/8 gives 3; the 4.0 keeps the division from being an integer one.
    return juce::jmax (1, first->getNumerator()) * 4.0 / juce::jmax (1, first->getDenominator());
}

//==============================================================================
std::optional<TimelineView> zoomedAroundX (const TimelineView& view, int x, double factor)
{
    const auto zoom = juce::jlimit (TimelineView::minPixelsPerSecond, TimelineView::maxPixelsPerSecond,
                                    view.pixelsPerSecond * factor);

    // Already at a zoom limit, a further step in that direction ends here; so does a NaN factor,
    // which jlimit lets through.
    if (!std::isfinite (zoom) || zoom == view.pixelsPerSecond)
        return std::nullopt;

    auto zoomed = view;
    // An x over the header counts as the left edge of the clip area.
    const auto anchor = (double)juce::jmax (x - view.headerWidth, 0);
    // The inner quotient is the time under the anchor. With anchor 200, scroll 100 and 100 pixels
    // per second it is 3 s; doubling the zoom gives 200 x 3 - 200 = 400, which puts 3 s back at
    // 200.
    zoomed.scrollX =
        juce::jmax (zoom * ((anchor + view.scrollX) / view.pixelsPerSecond) - anchor, TimelineView::minScrollX);
    zoomed.pixelsPerSecond = zoom;
    return zoomed;
}

TimelineView fitSongIntoView (const TimelineView& view, int panelWidth, int panelHeight, int topAreaHeight, int numRows,
                              double songEnd)
{
    auto fitted = view;
    const auto usable = (double)juce::jmax (50, panelWidth - view.headerWidth - 22);
    fitted.pixelsPerSecond = juce::jlimit (TimelineView::minPixelsPerSecond, TimelineView::maxPixelsPerSecond,
                                           usable / (juce::jmax (songEnd, 1.0) * 1.04));

    // Without rows the old default height stays, which also avoids dividing by zero. Rows with
    // their own heights fit only while zoomedToFit makes getTrackHeight ignore those.
    if (numRows > 0)
        fitted.defaultTrackHeight =
            juce::jlimit (TimelineView::minDefaultTrackHeight, TimelineView::maxDefaultTrackHeight,
                          juce::jmax (0, panelHeight - topAreaHeight - TimelineGeometry::scrollBarThickness) / numRows);

    fitted.scrollX = TimelineView::minScrollX;
    fitted.scrollY = 0.0;
    return fitted;
}

std::optional<double> scrollShowingTime (const TimelineView& view, int panelWidth, double seconds)
{
    const auto width = panelWidth - view.headerWidth;

    if (view.pixelsPerSecond <= 0.0 || width <= 0)
        return std::nullopt;

    // From here on everything is in seconds. A 1000-pixel area at 100 pixels per second from time
    // 0 shows 10 s: times from 1 to 9 s leave the view alone, while 9.5 s scrolls to (9.5 - 2.5) x
    // 100 = 700.
    const auto visible = width / view.pixelsPerSecond;
    const auto start = view.scrollX / view.pixelsPerSecond;
    const auto margin = 0.1 * visible;

    if (seconds >= start + margin && seconds <= start + visible - margin)
        return std::nullopt;

    return juce::jmax ((seconds - 0.25 * visible) * view.pixelsPerSecond, TimelineView::minScrollX);
}

double scrollShowingSongEnd (const TimelineView& view, int panelWidth, double songEnd)
{
    const auto visible = juce::jmax ((panelWidth - view.headerWidth) / view.pixelsPerSecond, 1.0);
    return juce::jmax ((songEnd - visible * 0.8) * view.pixelsPerSecond, TimelineView::minScrollX);
}

double parseGoToPosition (const juce::String& typed, const engine::TempoSequence& tempo)
{
    const auto text = typed.trim();
    double position = 0.0;

    if (text.containsChar (':'))
    {
        // Seconds may have a fraction and are not held below 60: "1:30.5" gives 90.5 and "2:75"
        // gives 195.
        position = text.upToFirstOccurrenceOf (":", false, false).getIntValue() * 60.0 +
                   text.fromFirstOccurrenceOf (":", false, false).getDoubleValue();
    }
    else
    {
        const auto hasBeat = text.containsChar ('.');
        // The dot separates bar and beat and is no decimal point: "12.5" is beat 5 of bar 12.
        const auto bar = (hasBeat ? text.upToFirstOccurrenceOf (".", false, false) : text).getIntValue();
        const auto beat = hasBeat ? text.fromFirstOccurrenceOf (".", false, false).getIntValue() : 1;

        // A beat is the first time signature's note value, whichever signature the bar lies in.
        const auto* first = tempo.getNumTimeSigs() > 0 ? tempo.getTimeSig (0) : nullptr;
        const auto denominator = first != nullptr ? juce::jmax (1, first->getDenominator()) : 4;
        // Typed bars count from 1, getBarStartTime from 0. The beat is added in quarter notes and
        // only then turned into time, so tempo changes inside the bar are followed. In 6/8, "3.4"
        // lies 3 x 0.5 = 1.5 quarters after the start of bar 3.
        const auto barStart = tempo.toBeats (tempo.getBarStartTime (juce::jmax (bar, 1) - 1));
        position = tempo.toTime (barStart + (juce::jmax (beat, 1) - 1) * 4.0 / denominator);
    }

    return std::isfinite (position) ? juce::jmax (position, 0.0) : 0.0;
}

double snapTimeToGrid (const engine::TempoSequence& tempo, double seconds, double gridStepBeats)
{
    // A step of zero or less means no grid: the time comes back unsnapped and the division below
    // is never reached.
    if (!(seconds > 0.0) || !(gridStepBeats > 0.0))
        return juce::jmax (seconds, 0.0);

    // std::round takes halves away from zero: half a step snaps forward.
    const auto steps = std::round (tempo.toBeats (seconds) / gridStepBeats);
    return juce::jmax (tempo.toTime (steps * gridStepBeats), 0.0);
}

double snapToNearestEdge (double seconds, double gridResult, bool gridOn, double pixelsPerSecond,
                          const juce::Array<double>& edges)
{
    const auto reach = 8.0 / juce::jmax (pixelsPerSecond, 1.0);
    // An edge must beat this distance, so a tie stays with the grid. At 100 pixels per second the
    // reach is 0.08 s: for a time of 2.00 and a grid point at 2.05, an edge at 1.97 wins.
    auto best = gridOn ? std::abs (seconds - gridResult) : reach;
    auto result = gridResult;

    for (const auto edge : edges)
    {
        if (const auto distance = std::abs (seconds - edge); distance <= reach && distance < best)
        {
            best = distance;
            result = edge;
        }
    }

    return juce::jmax (result, 0.0);
}

ScrollBarRanges scrollBarRangesFor (const TimelineGeometry& geometry, int panelWidth, int panelHeight, double songEnd)
{
    const auto& view = geometry.view;
    ScrollBarRanges ranges;
    ranges.horizontalSize =
        juce::jmax (1, panelWidth - view.headerWidth - TimelineGeometry::scrollBarThickness) / view.pixelsPerSecond;
    const auto viewStart = geometry.getViewStart();
    // Taking the view's own end into account keeps the thumb inside the bar after scrolling beyond
    // the song. With a 60 s song and 10 s visible the total is 70, but 90 when the view starts at
    // 80.
    ranges.horizontalTotal = juce::jmax (
        0.0, juce::jmax (songEnd + ranges.horizontalSize, viewStart + ranges.horizontalSize, ranges.horizontalSize));
    ranges.horizontalStart = juce::jmax (viewStart, 0.0);

    ranges.verticalSize =
        (double)juce::jmax (1, panelHeight - geometry.getTopAreaHeight() - TimelineGeometry::scrollBarThickness);
    // Never less than the visible size, so the thumb fills the bar when the rows fit.
    ranges.verticalTotal = juce::jmax ((double)geometry.getRowsHeight(), ranges.verticalSize);
    ranges.verticalStart = geometry.view.scrollY;
    return ranges;
}
} // namespace zell
