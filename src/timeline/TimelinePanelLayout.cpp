/*
 * Places the panel's child components and keeps the scroll bars in step with the view. resized()
 * is the centre: it takes a fresh geometry, limits the vertical scroll, sets out headers and clips
 * by row, and updates the scroll bars last. Moving a scroll bar changes the view and runs the same
 * layout again, with a flag to stop the two from calling each other in circles. The small query
 * methods ask a new geometry each time, so they follow the current heights and lanes.
 */
#include "timeline/TimelinePanel.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "platform/CallSlot.h"

HeaderResizeBar::HeaderResizeBar()
{
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
}

void HeaderResizeBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff121317));
    g.setColour (juce::Colour (0xff97a0ab));

    // Five dots of 2 pixels, 6 apart. They reach from 13 above the middle to 11 + 2 = 13 below it,
    // so the grip is centred.
    for (const auto dy : {-13, -7, -1, 5, 11})
        g.fillRect (getWidth() / 2 - 1, getHeight() / 2 + dy, 2, 2);
}

void HeaderResizeBar::mouseDrag (const juce::MouseEvent& event)
{
    auto* parent = getParentComponent();
    // The bar moves with the header edge as it is dragged, so a position relative to the bar would
    // shift under the mouse. The parent's coordinates stay put.
    const auto inParent = parent != nullptr ? event.getEventRelativeTo (parent).position : event.position;
    // The x is passed on as it is, even when negative or past the panel; limiting the width is
    // left to the receiver.
    zell::callSlot (onWidthDragged, (int)inParent.x);
}

//==============================================================================
zell::TimelineGeometry TimelinePanel::getGeometry() const
{
    // Heights are added in header order, so an index into them is a row number.
    zell::TimelineGeometry geometry;
    geometry.view = view;
    geometry.tempoLaneShown = showTempoLane;
    geometry.keyLaneShown = showKeyLane;
    geometry.chordLaneShown = getChordLaneHeight() > 0;
    geometry.zoomedToFit = zoomedToFit;
    geometry.ownHeights.ensureStorageAllocated (trackHeaders.size());

    // Read from the tracks each time: the project holds the heights, nothing here caches them.
    for (auto* header : trackHeaders)
        geometry.ownHeights.add (zell::ownTrackHeightOf (header->getTrack()));

    return geometry;
}

int TimelinePanel::getTopAreaHeight() const
{
    return getGeometry().getTopAreaHeight();
}

int TimelinePanel::getChordLaneHeight() const
{
    const auto hasChordTrack = edit != nullptr && edit->getChordTrack() != nullptr;
    // A height of 0 is also how the callers learn that the lane is hidden or that there is no
    // chord track.
    return hasChordTrack && showChordLane ? zell::TimelineGeometry::chordLaneHeight : 0;
}

bool TimelinePanel::isInKeyLane (int y) const
{
    return getGeometry().isInKeyLane (y);
}

bool TimelinePanel::isInChordLane (int y) const
{
    return getGeometry().isInChordLane (y);
}

int TimelinePanel::getTrackHeight (int row) const
{
    return getGeometry().getTrackHeight (row);
}

int TimelinePanel::heightOfTracks (int n) const
{
    return getGeometry().heightOfTracks (n);
}

int TimelinePanel::trackIndexAtY (int y) const
{
    return getGeometry().trackIndexAtY (y);
}

int TimelinePanel::rowBoundaryNearestY (int y) const
{
    return getGeometry().rowBoundaryNearestY (y);
}

int TimelinePanel::rowOfComponent (ClipComponent& component)
{
    // Usually the clip is still on the row it was built on; one moved since then is looked for among the rows.
    const auto parent = component.getClip().state.getParent();
    // The stored row is a hint, not a fact: it counts only if the header at that row still belongs
    // to the clip's parent track. An index past the end gives null here and leads to the search.
    const auto built = component.getProperties()[rowPropertyName];

    if (built.isInt())
        if (auto* header = trackHeaders[(int)built]; header != nullptr && header->getTrack().state == parent)
            return (int)built;

    for (int row = 0; row < trackHeaders.size(); ++row)
    {
        if (trackHeaders.getUnchecked (row)->getTrack().state == parent)
        {
            // Remembers the row found, so the next layout gets it without a search.
            component.getProperties().set (rowPropertyName, row);
            return row;
        }
    }

    // The clip's track has no header here; resized() then leaves the component where it is.
    return -1;
}

//==============================================================================
void TimelinePanel::resized()
{
    const auto width = getWidth(), height = getHeight();
    const auto headerWidth = view.headerWidth;
    constexpr auto bar = zell::TimelineGeometry::scrollBarThickness;

    // Lies across the header's edge, 7 pixels left of it and 5 right, so it can be grabbed from
    // both sides.
    headerResizeBar.setBounds (headerWidth - 7, zell::TimelineGeometry::rulerHeight, 12,
                               juce::jmax (0, height - zell::TimelineGeometry::rulerHeight));
    headerResizeBar.toFront (false);

    const auto geometry = getGeometry();
    const auto top = geometry.getTopAreaHeight();
    horizontalScrollBar.setBounds (headerWidth + 10, height - bar, juce::jmax (0, width - headerWidth - 22), bar);
    verticalScrollBar.setBounds (width - bar, top, bar, juce::jmax (0, height - top - bar));
    horizontalScrollBar.toFront (false);
    verticalScrollBar.toFront (false);
    proxyBusyBadge.setBounds (headerWidth + 18, height - 44, juce::jlimit (120, 360, width - headerWidth - 50), 26);

    // Limits the scroll before it is used for a row position. Otherwise removing tracks or
    // enlarging the panel could leave the rows scrolled past their end.
    view.scrollY = view.scrollY < 0.0 ? 0.0 : juce::jmin (view.scrollY, geometry.getMaxScrollY (height));

    // Row tops, from the top of the first row.
    juce::Array<int> rowTops;
    rowTops.ensureStorageAllocated (trackHeaders.size());
    const auto firstRowY = top - (int)view.scrollY;

    // Each top is the sum of the heights above it: rows of 80, 60 and 100 give 0, 80 and 140.
    for (int row = 0, y = 0; row < trackHeaders.size(); ++row)
    {
        const auto rowHeight = geometry.getTrackHeight (row);
        trackHeaders.getUnchecked (row)->setBounds (0, firstRowY + y, headerWidth, rowHeight);
        rowTops.add (y);
        y += rowHeight;
    }

    const auto& mouse = juce::Desktop::getInstance().getMainMouseSource();
    const auto buttonHeld = mouse.getCurrentModifiers().isAnyMouseButtonDown();
    const auto viewStart = geometry.getViewStart();
    const auto rowsHeight = geometry.getRowsHeight();

    for (auto* component : clipComponents)
    {
        const auto& gesture = component->gesture;
        const auto trimming = gesture.dragging && (gesture.dragMode == ClipComponent::dragTrimStart ||
                                                   gesture.dragMode == ClipComponent::dragTrimEnd);

        // A clip under the mouse is placed by its gesture. Setting its bounds from the model here
        // would make it jump back during the drag.
        if (trimming || (buttonHeld && component->isSelected()))
            continue;

        const auto& clip = component->getClip();
        const auto row = rowOfComponent (*component);

        if (row < 0)
            continue;

        const auto x = headerWidth + (int)((clip.getStart() - viewStart) * view.pixelsPerSecond);
        // Two pixels are left free above and below, so an 80 pixel row holds a 76 pixel clip.
        const auto y = rowTops.getUnchecked (row) + top + 2 - (int)view.scrollY;
        // At least 4 pixels wide, so a very short clip can still be seen and grabbed.
        const auto clipWidth = juce::jmax (4, (int)((clip.getEnd() - clip.getStart()) * view.pixelsPerSecond));
        component->setBounds (x, y, clipWidth, geometry.getTrackHeight (row) - 4);
        // The part of the clip that has scrolled under the top lanes: with the lanes ending at 120
        // and the clip at 100, it is 20.
        component->setHiddenTop (juce::jmax (0, top - y));
    }

    // A negative scroll shows room before time zero, and the limit moves right with it: a header
    // of 200 and a scroll of -30 give 230.
    const auto leftLimit = juce::jmax (headerWidth, headerWidth - (int)view.scrollX);

    // A separate loop, because clips skipped above for a gesture or a missing row need the new
    // limits too.
    for (auto* component : clipComponents)
        component->setLayoutLimits (leftLimit, top, rowsHeight, juce::jmax (0, width - headerWidth));

    refreshScrollBars();
}

void TimelinePanel::refreshScrollBars()
{
    if (updatingScrollBars)
        return;

    // scrollBarMoved() checks the same flag, so setting the bars here can't start another layout.
    // The old value returns on every way out.
    const juce::ScopedValueSetter<bool> guard (updatingScrollBars, true);
    const auto ranges = zell::scrollBarRangesFor (getGeometry(), getWidth(), getHeight(), getSongEndTime());

    if (horizontalScrollBar.getRangeLimit() != juce::Range<double> (0.0, ranges.horizontalTotal))
        horizontalScrollBar.setRangeLimits (0.0, ranges.horizontalTotal, juce::dontSendNotification);

    horizontalScrollBar.setCurrentRange (ranges.horizontalStart, ranges.horizontalSize, juce::dontSendNotification);

    if (verticalScrollBar.getRangeLimit() != juce::Range<double> (0.0, ranges.verticalTotal))
        verticalScrollBar.setRangeLimits (0.0, ranges.verticalTotal, juce::dontSendNotification);

    verticalScrollBar.setCurrentRange (ranges.verticalStart, ranges.verticalSize, juce::dontSendNotification);
}

void TimelinePanel::scrollBarMoved (juce::ScrollBar* scrollBar, double newRangeStart)
{
    if (updatingScrollBars)
        return;

    // The horizontal bar counts in seconds and the vertical one in pixels. A start of 12.5 s at 40
    // pixels per second becomes a scroll of 500. The lower vertical end is limited later, in
    // resized().
    if (scrollBar == &horizontalScrollBar)
        view.scrollX = juce::jmax (newRangeStart * view.pixelsPerSecond, zell::TimelineView::minScrollX);
    else
        view.scrollY = juce::jmax (newRangeStart, 0.0);

    layOutAndRepaint();
}

void TimelinePanel::layOutAndRepaint()
{
    // Called directly because the panel's size hasn't changed, so JUCE wouldn't call it. The
    // painting then reads the scroll position limited there.
    resized();
    repaint();
}
