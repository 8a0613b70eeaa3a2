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

//==============================================================================
// Moving the view and snapping times, as the panel applies them.

/** The view after zooming by a factor about a panel x (the zoom held to 10..1000), keeping the time under x in
    place unless the -10 scroll limit intervenes; nothing when the zoom would not change. */
std::optional<TimelineView> zoomedAroundX (const TimelineView&, int x, double factor);

/** Zoom to fit: a song of this end (at least 1 s) over the panel's clip area less 22 pixels with 4 % to spare, the
    view 10 pixels before time 0 and at the first row; with rows, the default height shares the visible height. */
TimelineView fitSongIntoView (const TimelineView&, int panelWidth, int panelHeight, int topAreaHeight, int numRows,
                              double songEnd);

/** The horizontal scroll that brings a time a quarter into the clip area when it lies within 10 % of either edge
    of the view or past it; nothing when it already shows well inside, or when the clip area has no width. */
std::optional<double> scrollShowingTime (const TimelineView&, int panelWidth, double seconds);

/** The horizontal scroll that shows the song's end at 80 % of the clip area (never below -10). */
double scrollShowingSongEnd (const TimelineView&, int panelWidth, double songEnd);

/** The time a typed position means: "m:ss.s" is minutes and seconds, "bar.beat" a beat of a bar (beats counted
    in the first time signature's note value), a number alone the start of a bar. Unreadable parts count 0, bars and
    beats below 1 count 1, and the result is never below 0. */
double parseGoToPosition (const juce::String& text, const engine::TempoSequence&);

/** A time moved to the nearest grid point, counted in steps of gridStepBeats from beat 0 of the song; times at or
    below 0 give 0. */
double snapTimeToGrid (const engine::TempoSequence&, double seconds, double gridStepBeats);

/** A dragged chord clip's time: the grid result, or the edge nearest to the time within 8 pixels that is nearer
    than the grid result (any within 8 pixels when the grid is off). Never below 0. */
double snapToNearestEdge (double seconds, double gridResult, bool gridOn, double pixelsPerSecond,
                          const juce::Array<double>& edges);

/** The scroll bars' limits and thumbs: the horizontal one in seconds, the vertical one in pixels. */
struct ScrollBarRanges
{
    double horizontalTotal = 0.0, horizontalStart = 0.0, horizontalSize = 1.0;
    double verticalTotal = 0.0, verticalStart = 0.0, verticalSize = 1.0;
};

/** The ranges for a panel of this size and a song of this end: the horizontal bar reaches one view past the end of
    the song (or of the view), the vertical one the rows' height. */
ScrollBarRanges scrollBarRangesFor (const TimelineGeometry&, int panelWidth, int panelHeight, double songEnd);
} // namespace zell
