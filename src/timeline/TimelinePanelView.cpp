#include "timeline/TimelinePanel.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"

#include <cmath>
#include <utility>

using View = zell::TimelineView;

void TimelinePanel::setView (double pixelsPerSecond, double scrollX, int trackHeight, double scrollY)
{
    // A hand-edited or damaged project may hold anything here, NaN included.
    const auto finiteOr = [] (double value, double fallback) { return std::isfinite (value) ? value : fallback; };
    view.pixelsPerSecond =
        juce::jlimit (View::minPixelsPerSecond, View::maxPixelsPerSecond, finiteOr (pixelsPerSecond, 100.0));
    view.scrollX = juce::jmax (View::minScrollX, finiteOr (scrollX, 0.0));
    view.defaultTrackHeight = juce::jlimit (View::minDefaultTrackHeight, View::maxDefaultTrackHeight, trackHeight);
    view.scrollY = juce::jmax (0.0, finiteOr (scrollY, 0.0));
    layOutAndRepaint();
}

void TimelinePanel::setHeaderWidth (int width)
{
    const auto held = juce::jlimit (View::minHeaderWidth, View::maxHeaderWidth, width);

    if (std::exchange (view.headerWidth, held) != held)
        layOutAndRepaint();
}

void TimelinePanel::setSnapToGrid (bool on)
{
    gridSnapEnabled = on;
    repaint();
}

void TimelinePanel::setGridDivision (double beats)
{
    gridStepBeats = std::isfinite (beats) ? juce::jlimit (0.0625, 4.0, beats) : 1.0;
    repaint();
}

void TimelinePanel::setAutomationMode (bool on)
{
    automationMode = on;
    repaint();
}

void TimelinePanel::setShowTempoTrack (bool on)
{
    if (std::exchange (showTempoLane, on) != on)
        layOutAndRepaint();
}

void TimelinePanel::setShowKeyTrack (bool on)
{
    if (std::exchange (showKeyLane, on) != on)
        layOutAndRepaint();
}

void TimelinePanel::setShowChordLane (bool on)
{
    if (std::exchange (showChordLane, on) != on)
        layOutAndRepaint();
}

//==============================================================================
void TimelinePanel::setTrackRowHeight (engine::Track& track, int height)
{
    zell::applyTrackHeightRequest (track, height);
    zoomedToFit = false;
    focusZoomActive = false;
    layOutAndRepaint();
}

void TimelinePanel::scrollVertically (float wheelDelta)
{
    const auto geometry = getGeometry();
    const auto maxScroll =
        (double)juce::jmax (0, geometry.getRowsHeight() - (getHeight() - geometry.getTopAreaHeight()));
    const auto scrolled = view.scrollY - wheelDelta * 50.0;
    view.scrollY = scrolled < 0.0 ? 0.0 : juce::jmin (scrolled, maxScroll);
    layOutAndRepaint();
}

void TimelinePanel::resizeAllTracks (float direction)
{
    zoomedToFit = false;
    focusZoomActive = false;
    const auto step = direction > 0.0f ? 6 : -6;
    const auto height =
        juce::jlimit (View::minDefaultTrackHeight, View::maxDefaultTrackHeight, view.defaultTrackHeight + step);

    if (height == view.defaultTrackHeight)
        return;

    view.defaultTrackHeight = height;

    for (auto* header : trackHeaders)
    {
        auto& track = header->getTrack();

        if (const auto own = zell::ownTrackHeightOf (track); own > 0)
            track.state.setProperty (zell::trackHeightProperty,
                                     juce::jlimit (View::minTrackHeight, View::maxTrackHeight, own + step), nullptr);
    }

    layOutAndRepaint();
}

//==============================================================================
namespace
{
/** Puts a saved zellTrackHeight back as it was: removed when there was none. */
void restoreTrackHeight (engine::Track& track, const juce::var& saved)
{
    if (saved.isVoid())
        track.state.removeProperty (zell::trackHeightProperty, nullptr);
    else
        track.state.setProperty (zell::trackHeightProperty, saved, nullptr);
}
} // namespace

void TimelinePanel::enterTrackFocusZoom (engine::Clip& clip)
{
    if (edit == nullptr || !zell::isClipOnAudioTrack (*edit, clip))
        return;

    auto* track = clip.getClipTrack();

    if (track == nullptr)
        return;

    const auto row = headerIndexOfTrack (*track);

    if (row < 0)
        return;

    if (focusZoomActive)
    {
        if (clip.itemID == focusClipId)
        {
            exitTrackFocusZoom();
            return;
        }

        if (auto* previous = dynamic_cast<engine::AudioTrack*> (edit->findTrackForID (focusTrackId)))
            restoreTrackHeight (*previous, focusSavedTrackHeight);
    }
    else
    {
        focusSavedView = view;
    }

    focusZoomActive = true;
    focusClipId = clip.itemID;
    focusTrackId = track->itemID;
    focusSavedTrackHeight = track->state.getProperty (zell::trackHeightProperty);

    // The rows above the focus track keep their heights, so its top is known before its own height changes.
    const auto geometry = getGeometry();
    const auto zoom = zell::focusZoomOnto (geometry, getWidth(), getHeight(), clip.getStart(), clip.getLength(),
                                           geometry.heightOfTracks (row));
    track->state.setProperty (zell::trackHeightProperty, zoom.trackHeight, nullptr);
    view.pixelsPerSecond = zoom.pixelsPerSecond;
    view.scrollX = zoom.scrollX;
    view.scrollY = zoom.scrollY;
    layOutAndRepaint();
}

void TimelinePanel::exitTrackFocusZoom()
{
    if (!focusZoomActive)
        return;

    focusZoomActive = false;

    if (edit != nullptr)
        if (auto* track = dynamic_cast<engine::AudioTrack*> (edit->findTrackForID (focusTrackId)))
            restoreTrackHeight (*track, focusSavedTrackHeight);

    view.pixelsPerSecond = focusSavedView.pixelsPerSecond;
    view.scrollX = focusSavedView.scrollX;
    view.scrollY = focusSavedView.scrollY;
    layOutAndRepaint();
}
