/*
 * Controls how the timeline is looked at: zoom, scroll, row heights, visible lanes, and the jumps
 * that bring the playhead into view. Most methods change the shared view and then call
 * layOutAndRepaint, while settings that move nothing only repaint. Two temporary zooms, one
 * fitting the song and one focusing on a clip, each keep a copy of the earlier view and a flag
 * saying that it may be restored. Zooming by hand or changing row heights clears both flags, so
 * that a later toggle does not put an old view back over the user's choice.
 */
#include "timeline/TimelinePanel.h"

#include "app/FocusDialogField.h"
#include "engine/model/AudioClipBase.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/ChordTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/MarkerManager.h"
#include "engine/playback/TransportControl.h"
#include "platform/CallSlot.h"

#include <cmath>
#include <utility>

using View = zell::TimelineView;

void TimelinePanel::setView (double pixelsPerSecond, double scrollX, int trackHeight, double scrollY)
{
    // A hand-edited or damaged project may hold anything here, NaN included.
    const auto finiteOr = [] (double value, double fallback) { return std::isfinite (value) ? value : fallback; };
    // The finite check has to come before the clamp: comparisons with NaN are false, so jlimit
    // would let it through. Infinity takes the fallback as well, giving 100 and not the maximum.
    view.pixelsPerSecond =
        juce::jlimit (View::minPixelsPerSecond, View::maxPixelsPerSecond, finiteOr (pixelsPerSecond, 100.0));
    view.scrollX = juce::jmax (View::minScrollX, finiteOr (scrollX, 0.0));
    view.defaultTrackHeight = juce::jlimit (View::minDefaultTrackHeight, View::maxDefaultTrackHeight, trackHeight);
    // Only the lower end is held here; scrollVertically applies the limit that depends on the
    // height of the rows.
    view.scrollY = juce::jmax (0.0, finiteOr (scrollY, 0.0));
    layOutAndRepaint();
}

void TimelinePanel::setHeaderWidth (int width)
{
    const auto held = juce::jlimit (View::minHeaderWidth, View::maxHeaderWidth, width);

    // Compares the stored width with the clamped one, so dragging on beyond a limit causes no
    // further layouts.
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
    // Keeps the step above zero and finite: 8 beats become 4, 0 becomes 0.0625, and NaN or
    // infinity becomes 1.
    gridStepBeats = std::isfinite (beats) ? juce::jlimit (0.0625, 4.0, beats) : 1.0;
    repaint();
}

void TimelinePanel::setAutomationMode (bool on)
{
    automationMode = on;
    // Has to follow the assignment, because it reads automationMode to decide who gets the clicks.
    updateClipMouseModes();
    repaint();
}

void TimelinePanel::setAutomationShowsPan (bool pan)
{
    if (std::exchange (automationShowsPan, pan) != pan)
        repaint();
}

// Derives the state of every clip component afresh from both conditions, so ending one of them
// does not hand the clicks back to the clips while the other still holds.
void TimelinePanel::updateClipMouseModes()
{
    // Drawing automation or placing Even out's bar 1 needs the clicks that land on clips.
    const auto passThrough = automationMode || evenOutClick != nullptr;

    for (auto* component : clipComponents)
    {
        component->setInterceptsMouseClicks (!passThrough, !passThrough);
        component->setMouseDisabled (passThrough);
    }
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

// Switching on makes sure that there is a chord track to show. Switching off only hides the lane;
// the track and its chords stay in the edit.
void TimelinePanel::setShowChordTrack (bool on)
{
    if (edit == nullptr)
        return;

    if (on)
        edit->ensureChordTrack();

    showChordLane = on;
    zell::callSlot (onTracksChanged);
    triggerAsyncUpdate();
    layOutAndRepaint();
}

//==============================================================================
void TimelinePanel::setTrackRowHeight (engine::Track& track, int height)
{
    zell::applyTrackHeightRequest (track, height);
    // With the focus flag left set, leaving that zoom would write the saved height over the one
    // just chosen.
    zoomedToFit = false;
    focusZoomActive = false;
    layOutAndRepaint();
}

void TimelinePanel::scrollVertically (float wheelDelta)
{
    const auto geometry = getGeometry();
    // The furthest scroll is the part of the rows that does not fit below the top area. Rows of
    // 900 in a panel of 600 with a top area of 100 allow 400; rows that all fit allow 0.
    const auto maxScroll =
        (double)juce::jmax (0, geometry.getRowsHeight() - (getHeight() - geometry.getTopAreaHeight()));
    // A positive delta scrolls up, by 50 pixels per unit: from 30, a delta of 1 gives -20, which
    // is then held at 0.
    const auto scrolled = view.scrollY - wheelDelta * 50.0;
    view.scrollY = scrolled < 0.0 ? 0.0 : juce::jmin (scrolled, maxScroll);
    layOutAndRepaint();
}

void TimelinePanel::resizeAllTracks (float direction)
{
    zoomedToFit = false;
    focusZoomActive = false;
    // Only the sign of the direction counts, and 0 shrinks the rows.
    const auto step = direction > 0.0f ? 6 : -6;
    const auto height =
        juce::jlimit (View::minDefaultTrackHeight, View::maxDefaultTrackHeight, view.defaultTrackHeight + step);

    // At its limit the default height stops the whole command, so rows with a height of their own
    // do not move on alone.
    if (height == view.defaultTrackHeight)
        return;

    view.defaultTrackHeight = height;

    for (auto* header : trackHeaders)
    {
        auto& track = header->getTrack();

        // Rows without a height of their own follow the default and must not be given one here, or
        // they would stop following it. The others move by the same step: a default of 60 and an
        // own height of 90 become 66 and 96 if the limits allow.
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

// Zooms onto one clip and enlarges its track's row. Calling it again with the same clip goes back,
// and another clip moves the focus there.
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

        // The old track gets its height back before the next one is saved and measured. If both
        // clips are on the same track, the enlarged height would otherwise be saved as the one to
        // restore.
        if (auto* previous = dynamic_cast<engine::AudioTrack*> (edit->findTrackForID (focusTrackId)))
            restoreTrackHeight (*previous, focusSavedTrackHeight);
    }
    else
    {
        // Saved only when no focus zoom is running, so moving from clip to clip still leads back
        // to the view before the first one.
        focusSavedView = view;
    }

    focusZoomActive = true;
    focusClipId = clip.itemID;
    focusTrackId = track->itemID;
    // Void when the track has no height of its own, which restoreTrackHeight later takes as the
    // sign to remove the property.
    focusSavedTrackHeight = track->state.getProperty (zell::trackHeightProperty);

    // The rows above the focus track keep their heights, so its top is known before its own height changes.
    const auto geometry = getGeometry();
    const auto zoom = zell::focusZoomOnto (geometry, getWidth(), getHeight(), clip.getStart(), clip.getLength(),
                                           geometry.heightOfTracks (row));
    // Written without an undo manager, so the zoom does not become an undo step.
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

    // Found again by id, since the track may have been deleted during the zoom; the view is
    // restored either way.
    if (edit != nullptr)
        if (auto* track = dynamic_cast<engine::AudioTrack*> (edit->findTrackForID (focusTrackId)))
            restoreTrackHeight (*track, focusSavedTrackHeight);

    // Only zoom and scroll come back, so a header width changed during the focus zoom is kept.
    view.pixelsPerSecond = focusSavedView.pixelsPerSecond;
    view.scrollX = focusSavedView.scrollX;
    view.scrollY = focusSavedView.scrollY;
    layOutAndRepaint();
}

//==============================================================================
void TimelinePanel::showGoToDialog()
{
    if (edit == nullptr)
        return;

    auto* window = new juce::AlertWindow (
        "Go to position", "Bar (e.g. 17), bar.beat (17.3), or time (1:30):", juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("pos", {});
    auto* field = window->getTextEditor ("pos");
    field->setFont (juce::Font (26.0f));
    field->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xfff2f2f4));
    field->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    field->setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff888c96));
    field->setColour (juce::CaretComponent::caretColourId, juce::Colour (0xff12b48f));
    window->addButton ("Go", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    zell_focusDialogField (*window, "pos");

    juce::Component::SafePointer<TimelinePanel> safeThis (this);
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safeThis, window] (int result)
                                 {
                                     // Owns the window from here on, so it is deleted on Go and on
                                     // Cancel, after its text has been read.
                                     std::unique_ptr<juce::AlertWindow> owned (window);
                                     const auto text = window->getTextEditorContents ("pos").trim();

                                     if (result == 1 && text.isNotEmpty() && safeThis != nullptr)
                                         safeThis->goToPosition (text);
                                 }),
                             false);

    // Once more when the window is on screen: a window manager may take the focus while it maps the window.
    juce::Component::SafePointer<juce::AlertWindow> shown (window);
    // Holds the window weakly, as the dialog may be closed and deleted before this message is
    // handled.
    juce::MessageManager::callAsync (
        [shown]
        {
            if (shown != nullptr)
                zell_focusDialogField (*shown, "pos");
        });
}

void TimelinePanel::goToPosition (const juce::String& text)
{
    if (edit == nullptr)
        return;

    const auto position = zell::parseGoToPosition (text, edit->tempoSequence);
    edit->getTransport().setPosition (position);
    ensureTimeVisible (position);
    repaint();
}

// Searches all markers without relying on their order. Forwards it keeps the earliest start after
// the playhead, backwards the latest one before it. With markers at 2, 5 and 9 and the playhead at
// 5, next goes to 9 and previous to 2.
void TimelinePanel::jumpToMarker (bool next)
{
    if (edit == nullptr)
        return;

    // A marker within 0.1 ms of the playhead is the one it stands on: the jump goes past it.
    constexpr auto onMarker = 0.0001;
    const auto playhead = edit->getTransport().getPosition();
    std::optional<double> target;

    for (auto* marker : edit->getMarkerManager().getMarkers())
    {
        const auto start = marker->getStart();

        if (next && start > playhead + onMarker && (!target || start < *target))
            target = start;
        else if (!next && start < playhead - onMarker && (!target || start > *target))
            target = start;
    }

    // With no marker in that direction, neither the playhead nor the view moves.
    if (!target)
        return;

    // A marker that starts before 0 takes the playhead to 0.
    const auto position = juce::jmax (*target, 0.0);
    edit->getTransport().setPosition (position);
    ensureTimeVisible (position);
    repaint();
}

double TimelinePanel::getSongEndTime() const
{
    return edit != nullptr ? edit->getEndOfAudioClips() : 0.0;
}

void TimelinePanel::scrollToSongEnd()
{
    if (edit == nullptr)
        return;

    view.scrollX = zell::scrollShowingSongEnd (view, getWidth(), getSongEndTime());
    layOutAndRepaint();
}

// Leaves one zoom per call, the focus zoom first. If that was entered from the fitted view, the
// first call returns to the fit and the second to the view saved before it.
void TimelinePanel::toggleZoomToFit()
{
    if (edit == nullptr)
        return;

    if (focusZoomActive)
    {
        exitTrackFocusZoom();
        return;
    }

    if (zoomedToFit)
    {
        zoomedToFit = false;
        // Going through setView clamps the saved values again and leaves the header width as it is
        // now.
        setView (fitSavedView.pixelsPerSecond, fitSavedView.scrollX, fitSavedView.defaultTrackHeight,
                 fitSavedView.scrollY);
        return;
    }

    // Has to be copied before the next lines replace the view, or there would be nothing to return
    // to.
    fitSavedView = view;
    zoomedToFit = true;
    view = zell::fitSongIntoView (view, getWidth(), getHeight(), getTopAreaHeight(), trackHeaders.size(),
                                  getSongEndTime());
    layOutAndRepaint();
}

void TimelinePanel::zoomAroundX (int x, double factor)
{
    const auto zoomed = zell::zoomedAroundX (view, x, factor);

    // Without a new view nothing changes, and a temporary zoom stays in force.
    if (!zoomed)
        return;

    // A zoom by hand ends both zooms; their saved views are dropped.
    zoomedToFit = false;
    focusZoomActive = false;
    view = *zoomed;
    layOutAndRepaint();
}

void TimelinePanel::mouseMagnify (const juce::MouseEvent& event, float scaleFactor)
{
    if (edit == nullptr || scaleFactor <= 0.0f)
        return;

    // Over the headers a pinch moves the row heights by one fixed step per event, whatever its
    // size. Over the timeline its factor scales the zoom around the pointer.
    if (event.x < view.headerWidth)
        resizeAllTracks (scaleFactor >= 1.0f ? 1.0f : -1.0f);
    else
        zoomAroundX (event.x, scaleFactor);
}

void TimelinePanel::ensureTimeVisible (double seconds)
{
    if (edit == nullptr)
        return;

    // No value means that the scroll stays put, which also saves a layout.
    if (const auto scroll = zell::scrollShowingTime (view, getWidth(), seconds))
    {
        view.scrollX = *scroll;
        layOutAndRepaint();
    }
}

void TimelinePanel::autoScrollStep()
{
    const auto direction = clipGestures.getAutoScrollDirection();

    if (direction == 0)
        return;

    // Each step covers 0.15 seconds of the timeline, so its pixels grow with the zoom: 15 at 100
    // pixels per second.
    view.scrollX = juce::jmax (view.scrollX + direction * view.pixelsPerSecond * 0.15, zell::TimelineView::minScrollX);
    layOutAndRepaint();
}

// Weighs the grid against the edges of the chord clips. Whether the chord lane is on show plays no
// part.
double TimelinePanel::snapClipTime (double seconds, const engine::Clip* dragged) const
{
    const auto gridResult = snapToGrid (seconds);
    auto* chordTrack = edit != nullptr ? edit->getChordTrack() : nullptr;

    if (chordTrack == nullptr)
        return gridResult;

    juce::Array<double> edges;

    for (auto* clip : chordTrack->getClips())
        if (clip != dragged)
            edges.addArray ({clip->getStart(), clip->getEnd()});

    return zell::snapToNearestEdge (seconds, gridResult, gridSnapEnabled, view.pixelsPerSecond, edges);
}

void TimelinePanel::setGlobalWarp (bool on)
{
    if (edit == nullptr)
        return;

    for (auto* track : edit->getAudioTracks())
        for (auto* clip : track->getClips())
            if (auto* audio = dynamic_cast<engine::AudioClipBase*> (clip))
                setClipFollowsTempo (*audio, on, 0.0);

    // Restarted once after all tracks are done, not for each clip.
    edit->restartPlayback();
    triggerAsyncUpdate();
}

void TimelinePanel::refreshAfterKeyMove (int numberMoved)
{
    if (edit == nullptr)
        return;

    // When no clip moved, a repaint is enough and the track listeners are not called.
    if (numberMoved > 0)
    {
        triggerAsyncUpdate();
        zell::callSlot (onTracksChanged);
    }

    repaint();
}
