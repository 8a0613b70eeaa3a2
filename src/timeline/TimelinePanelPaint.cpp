/*
 * Draws the timeline in two layers around its child components: paint puts the background, the
 * striped rows and the grid beneath them, and paintOverChildren puts everything else over them.
 * Within each pass the order of calls is the stacking order, so a later call covers an earlier
 * one. The setters at the end only store what the next pass reads and then ask for a repaint.
 * Drawing is in panel pixels, with the track headers taking the first view.headerWidth columns and
 * the ruler and lanes the top getTopAreaHeight lines.
 */
#include "timeline/TimelinePanel.h"

#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"
#include "timeline/TimelineDrawing.h"

namespace
{
const juce::Colour darkLine (0xff121317), accent (0xff1abc9c);
} // namespace

void TimelinePanel::paint (juce::Graphics& g)
{
    const auto geometry = getGeometry();
    const auto top = geometry.getTopAreaHeight();
    const auto width = getWidth();

    // The background only where no row lies over it: the rows fill theirs whole.
    juce::RectangleList<int> background (getLocalBounds());

    // Without room to the right of the headers the rectangle to cut out would have no width or a
    // negative one. When scrolled, the block starts above the top area; paintOverChildren covers
    // that part later.
    if (width > view.headerWidth)
        background.subtract (
            {view.headerWidth, top - (int)view.scrollY, width - view.headerWidth, geometry.getRowsHeight()});

    g.setColour (juce::Colour (0xff1c2a23));
    g.fillRectList (background);

    // Rows: alternating backgrounds with a dark line under each.
    for (int row = 0, y = top - (int)view.scrollY; row < geometry.getNumRows(); ++row)
    {
        const auto rowHeight = geometry.getTrackHeight (row);

        if (width > view.headerWidth)
        {
            g.setColour (row % 2 == 0 ? juce::Colour (0xff20232a) : juce::Colour (0xff1d2026));
            g.fillRect (view.headerWidth, y, width - view.headerWidth, rowHeight);
            g.setColour (darkLine);
            // The line takes the row's own last pixel, adding no height: a row 60 high at y 100
            // has it at 159, and the next row starts at 160.
            g.fillRect (view.headerWidth, y + rowHeight - 1, width - view.headerWidth, 1);
        }

        y += rowHeight;
    }

    paintGrid (g);
}

void TimelinePanel::paintOverChildren (juce::Graphics& g)
{
    const auto width = getWidth(), height = getHeight();
    constexpr auto ruler = zell::TimelineGeometry::rulerHeight;

    // The lanes lie over rows scrolled up under them.
    g.setColour (juce::Colour (0xff15171c));
    g.fillRect (0, ruler, width, getGeometry().getTopAreaHeight() - ruler);
    g.setColour (juce::Colour (0xff2b2f38));
    g.fillRect (0, 0, view.headerWidth, ruler);

    paintRuler (g);
    paintTempoLane (g);
    paintKeyLane (g);
    paintChordLane (g);
    paintPlayhead (g);

    // A negative time means that there is no bar 1 line to show.
    if (edit != nullptr && evenOutBar1Time >= 0.0)
    {
        const auto x = view.headerWidth + (evenOutBar1Time - getGeometry().getViewStart()) * view.pixelsPerSecond;

        // Compared as a double before the cast to int, so a time far outside the view never
        // reaches the conversion. With headers 200 wide, a view starting at 10 s and 100 pixels a
        // second, a time of 12 s gives x 400.
        if (x >= view.headerWidth && x < width)
        {
            const juce::Colour bar1 (0xff2ec4b6);
            const auto ix = (int)x;
            g.setColour (bar1);
            g.fillRect (ix - 1, 0, 3, height);
            g.fillRoundedRectangle ((float)ix + 2.0f, 2.0f, 44.0f, 16.0f, 3.0f);
            g.setColour (juce::Colours::black);
            g.setFont (juce::Font (12.0f, juce::Font::bold));
            g.drawText ("Bar 1", ix + 2, 2, 44, 16, juce::Justification::centred);
        }
    }

    if (trackDropIndicatorVisible)
    {
        g.setColour (accent);
        g.fillRect (0, trackDropIndicatorY, width, 2);
    }

    paintTimeRegion (g);
    paintMarquee (g);

    if (automationMode)
    {
        const auto top = getGeometry().getTopAreaHeight();
        // With scrollX at zero or more this is the header's edge. A negative scrollX moves it
        // right: headers of 200 and a scroll of -50 give 250.
        const auto x0 = juce::jmax (view.headerWidth, view.headerWidth - (int)view.scrollX);
        // Restores the clip region at the end of this block; otherwise the marker flags and all
        // that follows would be cut to the lanes' area.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (x0, top, width - x0, height - top);
        paintVolumeLanes (g);
    }

    paintMarkerFlags (g);

    if (fileDropHighlighted)
    {
        g.setColour (accent);
        g.drawRect (getLocalBounds(), 2);
    }

    paintRecordingWaveforms (g);
    paintLiveNotes (g);
    paintAnalysisBox (g);
}

void TimelinePanel::paintPlayhead (juce::Graphics& g)
{
    if (edit == nullptr)
        return;

    auto& transport = edit->getTransport();
    auto position = transport.getPosition();

    // While recording the playhead never goes back before where the take began.
    if (transport.isRecording())
        position = juce::jmax (position, recordingStartPosition);

    const auto x = zell::playheadX (position, view.headerWidth, getGeometry().getViewStart(), view.pixelsPerSecond);
    g.setColour (juce::Colour (0xffff0000));

    if (getHeight() > 0)
        g.fillRect (x, 0, 1, getHeight());

    juce::Path triangle;
    triangle.addTriangle ((float)x - 6.0f, 0.0f, (float)x + 6.0f, 0.0f, (float)x, 10.0f);
    g.fillPath (triangle);
}

void TimelinePanel::paintTimeRegion (juce::Graphics& g)
{
    if (!timeRegionExists)
        return;

    const auto geometry = getGeometry();
    const auto lo = juce::jmin (timeRegionStart, timeRegionEnd), hi = juce::jmax (timeRegionStart, timeRegionEnd);
    const auto loX = geometry.timeToX (lo);
    // Both edges are held at the header's edge, so a region wholly to its left ends with a equal
    // to b and is not drawn. With headers 200 wide, a region from x 150 to 300 is drawn from 200
    // to 300.
    const auto a = juce::jmax (view.headerWidth, loX), b = juce::jmax (view.headerWidth, geometry.timeToX (hi));

    if (a >= b)
        return;

    const auto top = geometry.getTopAreaHeight();
    const auto h = getHeight() - top;
    g.setColour (accent.withAlpha ((juce::uint8)51));
    g.fillRect (a, top, b - a, h);
    g.setColour (accent.withAlpha ((juce::uint8)140));
    g.fillRect (a, 28, b - a, 4);
    g.setColour (accent.withAlpha ((juce::uint8)230));

    // The left edge line is drawn only where the region really starts in view; at a clamped edge
    // it would mark a false start.
    if (loX >= view.headerWidth)
        g.fillRect (loX, top, 2, h);

    g.fillRect (b - 2, top, 2, h);
}

void TimelinePanel::paintMarquee (juce::Graphics& g)
{
    const auto clipMarquee = clipGestures.getClipMarquee();

    // A press that has not yet dragged more than a pixel both ways shows no band.
    if (!clipGestures.isClipMarqueeActive() || clipMarquee.getWidth() <= 1 || clipMarquee.getHeight() <= 1)
        return;

    const auto top = getGeometry().getTopAreaHeight();
    // Cuts the band to the rows' area, since this is painted over the headers and lanes too.
    const auto area = clipMarquee.getIntersection (
        juce::Rectangle<int>::leftTopRightBottom (view.headerWidth, top, getWidth(), getHeight()));

    if (area.isEmpty())
        return;

    g.setColour (accent.withAlpha ((juce::uint8)46));
    g.fillRect (area);
    g.setColour (accent.withAlpha ((juce::uint8)204));
    g.drawRect (area, 1);
}

//==============================================================================
void TimelinePanel::setTimeRegion (double start, double end)
{
    // The ends are kept as given and may come in reverse order, so a reader has to sort them, as
    // paintTimeRegion does.
    timeRegionExists = true;
    timeRegionStart = start;
    timeRegionEnd = end;
    repaint();
}

std::optional<engine::TimeRange> TimelinePanel::selectedRange() const
{
    if (!timeRegionExists)
        return std::nullopt;

    return engine::TimeRange::between (timeRegionStart, timeRegionEnd);
}

void TimelinePanel::clearTimeRegion()
{
    // Only the flag is reset and the old ends stay, so timeRegionExists must be tested before they
    // are read.
    timeRegionExists = false;
    repaint();
}

void TimelinePanel::setEvenOutBar1Time (double seconds)
{
    evenOutBar1Time = seconds;
    repaint();
}

void TimelinePanel::setTrackDropIndicator (bool visible, int y)
{
    // The y is stored even when hiding; a header's drop handler passes the current one back for
    // that.
    trackDropIndicatorVisible = visible;
    trackDropIndicatorY = y;
    repaint();
}

void TimelinePanel::setFileDropHighlighted (bool on)
{
    fileDropHighlighted = on;
    repaint();
}
