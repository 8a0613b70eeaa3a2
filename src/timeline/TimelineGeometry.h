#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace engine
{
class TempoSequence;
class Track;
} // namespace engine

namespace zell
{
/** A row's own height, kept on its track; without it (or below 1) the row takes the timeline's default height. */
inline const juce::Identifier trackHeightProperty{"zellTrackHeight"};

/** The timeline's view, as kept in the project and changed by zooming and scrolling. */
struct TimelineView
{
    static constexpr double minPixelsPerSecond = 10.0, maxPixelsPerSecond = 1000.0;
    static constexpr double minScrollX = -10.0; // a small margin may show before time 0
    static constexpr int minHeaderWidth = 150, maxHeaderWidth = 500;
    static constexpr int minDefaultTrackHeight = 40, maxDefaultTrackHeight = 160;
    static constexpr int minTrackHeight = 40, maxTrackHeight = 600;

    double pixelsPerSecond = 100.0;
    double scrollX = 0.0; // timeline pixels (time x pixelsPerSecond) at the left edge of the clip area
    double scrollY = 0.0; // pixels of rows scrolled up under the ruler and lanes
    int headerWidth = 185;
    int defaultTrackHeight = 100;
};

/** The geometry of the timeline for one layout: the view, which lanes show above the rows and the rows' own
    heights. Plain value; the panel makes one from its state whenever it lays out or maps a point. */
struct TimelineGeometry
{
    static constexpr int rulerHeight = 32, tempoLaneHeight = 32, keyLaneHeight = 24, chordLaneHeight = 36;
    static constexpr int scrollBarThickness = 12;

    TimelineView view;
    bool tempoLaneShown = false, keyLaneShown = false;
    bool chordLaneShown = false; // the flag and a chord track in the edit
    bool zoomedToFit = false;

    /** Each row's stored zellTrackHeight, 0 for a row without one. */
    juce::Array<int> ownHeights;

    int getTopAreaHeight() const noexcept;
    int getKeyLaneTop() const noexcept { return rulerHeight + (tempoLaneShown ? tempoLaneHeight : 0); }
    int getChordLaneTop() const noexcept { return getKeyLaneTop() + (keyLaneShown ? keyLaneHeight : 0); }
    bool isInKeyLane (int y) const noexcept;
    bool isInChordLane (int y) const noexcept;

    /** Seconds at the left edge of the clip area. */
    double getViewStart() const noexcept { return view.scrollX / view.pixelsPerSecond; }

    /** The panel x of a time, and the time at a panel x. */
    int timeToX (double seconds) const noexcept;
    double xToTime (double x) const noexcept;

    int getNumRows() const noexcept { return ownHeights.size(); }

    /** A row's height: its own, held to 40..600, else (and past the last row, or zoomed to fit) the default. */
    int getTrackHeight (int row) const noexcept;

    /** The heights of rows 0..n-1; rows past the last count the default height, n below 1 gives n x default. */
    int heightOfTracks (int n) const noexcept;
    int getRowsHeight() const noexcept { return heightOfTracks (getNumRows()); }

    /** The row at y, measured from the first row's top; rows past the end count as default-height rows and y above
        the first row gives y / default (so 0 just above it). */
    int trackIndexAtY (int y) const noexcept;

    /** The row boundary (0 = top of the first row, k = bottom of row k-1) nearest to y; the upper one on a tie. */
    int rowBoundaryNearestY (int y) const noexcept;

    /** The height the rows have on a panel of this height, under the lanes and above the horizontal bar. */
    int getVisibleRowsHeight (int panelHeight) const noexcept;

    /** The largest vertical scroll that still shows rows, for a panel of this height. */
    double getMaxScrollY (int panelHeight) const noexcept;
};

/** A stored zellTrackHeight as a row height: 0 for none (missing, not a number, below 1), else held to 40..600. */
int ownTrackHeightOf (const juce::var& stored);

/** The track's own row height as ownTrackHeightOf reads it. */
int ownTrackHeightOf (const engine::Track&);

/** The view a focus zoom onto one clip gives, with the focus track's new zellTrackHeight. */
struct FocusZoomView
{
    double pixelsPerSecond = 100.0, scrollX = 0.0, scrollY = 0.0;
    int trackHeight = 40;
};

/** The focus zoom onto a clip on the row at rowTop (pixels below the first row's top), on a panel of this size. */
FocusZoomView focusZoomOnto (const TimelineGeometry&, int panelWidth, int panelHeight, double clipStart,
                             double clipLength, int rowTop);

/** A stored view value read from the project: the number, or nothing when it is missing or not a finite number. */
std::optional<double> storedViewValue (const juce::var&);

/** The bar length in quarter notes from the first time signature (numerator x 4 / denominator, each at least 1);
    4 without one. */
double beatsPerBarInQuarters (const engine::TempoSequence&);
} // namespace zell
