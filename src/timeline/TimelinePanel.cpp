/*
 * Sets up and tears down the arrangement view, binds it to one edit at a time and answers small
 * questions about tracks and clips. Binding reads zoom, row height and scroll from properties on
 * the edit's state tree, and saveViewState writes the same four back, so values not saved there
 * are lost on the next bind. The panel listens to that tree for as long as the edit is bound. The
 * zell functions at the end hold no state and work on the track or edit passed in.
 */
#include "timeline/TimelinePanel.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/ChordTrack.h"
#include "engine/model/Edit.h"
#include "mixer/StripParts.h"
#include "tracks/TakeTracks.h"

TimelinePanel::TimelinePanel (engine::Engine& engineToUse, AudioRecorder& recorderToUse)
    : engine (engineToUse)
    , recorder (recorderToUse)
{
    setWantsKeyboardFocus (true);

    addAndMakeVisible (headerResizeBar);
    headerResizeBar.onWidthDragged = [this] (int width) { setHeaderWidth (width); };

    for (auto* bar : {&horizontalScrollBar, &verticalScrollBar})
    {
        addAndMakeVisible (bar);
        bar->addListener (this);
        // Keeps both bars on screen even when the whole range fits, so the layout need not change
        // with the content.
        bar->setAutoHide (false);
        bar->setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xfff5a623));
        bar->setColour (juce::ScrollBar::trackColourId, juce::Colour (0xff1b1e24));
    }

    addChildComponent (proxyBusyBadge);
    // 33 ms gives about 30 ticks a second.
    startTimer (33);
}

TimelinePanel::~TimelinePanel()
{
    // Pending updates and ticks stop first, so neither can call into rows that are being deleted
    // below.
    cancelPendingUpdate();
    stopTimer();

    if (edit != nullptr)
        edit->state.removeListener (this);

    // The rows draw from the waveform cache and the rolls show clips: both go before anything they use.
    pianoRollWindows.clear();
    clipComponents.clear();
    trackHeaders.clear();

    for (auto* bar : {&horizontalScrollBar, &verticalScrollBar})
        bar->removeListener (this);
}

void TimelinePanel::setEdit (engine::Edit* newEdit)
{
    // Removed even when the same edit is bound again; the listener is added back below.
    if (edit != nullptr)
        edit->state.removeListener (this);

    // Track changes queued for the old edit must not be carried out on the new one; binding the
    // same edit again keeps them.
    if (newEdit != edit)
    {
        focusZoomActive = false;
        zoomedToFit = false;
        pendingTrackDeletions.clear();
        pendingInsertBelowId = {};
        keyChangeHold.reset(); // while the old edit still lives
    }

    edit = newEdit;
    view.scrollX = zell::TimelineView::minScrollX;
    // An edit whose chord track holds no clips opens with the lane hidden.
    showChordLane = edit != nullptr && edit->getChordTrack() != nullptr && !edit->getChordTrack()->getClips().isEmpty();

    if (edit != nullptr)
    {
        edit->state.addListener (this);
        zell::releaseOrphanTakeTracks (*edit);

        const auto& state = edit->state;
        using View = zell::TimelineView;

        // Without a stored zoom or row height the current one stays, whereas both scroll positions
        // fall back to their start.
        if (const auto zoom = zell::storedViewValue (state[zoomKey]))
            view.pixelsPerSecond = juce::jlimit (View::minPixelsPerSecond, View::maxPixelsPerSecond, *zoom);

        // The cast drops the fraction: a stored 95.7 becomes 95.
        if (const auto height = zell::storedViewValue (state[trackHeightKey]))
            view.defaultTrackHeight =
                (int)juce::jlimit ((double)View::minDefaultTrackHeight, (double)View::maxDefaultTrackHeight, *height);

        // A stored horizontal scroll is used as it stands: it is where the user left the view.
        view.scrollX = zell::storedViewValue (state[scrollXKey]).value_or (View::minScrollX);
        view.scrollY = juce::jmax (0.0, zell::storedViewValue (state[scrollYKey]).value_or (0.0));

        if (const auto file = edit->getEditFile(); file != juce::File())
        {
            const auto folder = file.getParentDirectory().getChildFile ("WaveCache");

            if (folder != waveformCache.getCacheFolder())
                waveformCache.setCacheFolder (folder);
        }
    }

    // Also runs without an edit, so the rows of the old one go.
    rebuildComponents();
    repaint();
}

void TimelinePanel::saveViewState()
{
    if (edit == nullptr)
        return;

    auto& state = edit->state;
    // The null undo manager keeps view changes out of the undo history; a changed value still
    // reaches the tree's listeners, this panel included.
    state.setProperty (zoomKey, view.pixelsPerSecond, nullptr);
    state.setProperty (scrollXKey, view.scrollX, nullptr);
    state.setProperty (trackHeightKey, view.defaultTrackHeight, nullptr);
    state.setProperty (scrollYKey, view.scrollY, nullptr);
}

//==============================================================================
int zell::rowHeightOf (const engine::Track& track, int defaultHeight)
{
    const auto own = ownTrackHeightOf (track);
    return own > 0 ? own : defaultHeight;
}

void zell::applyTrackHeightRequest (engine::Track& track, int requested)
{
    // Removing the property, rather than storing the default, lets the row follow later changes of
    // the default height.
    if (requested < 1)
        track.state.removeProperty (trackHeightProperty, nullptr);
    else
        track.state.setProperty (trackHeightProperty,
                                 juce::jlimit (TimelineView::minTrackHeight, TimelineView::maxTrackHeight, requested),
                                 nullptr);
}

bool zell::isClipOnAudioTrack (const engine::Edit& edit, const engine::Clip& clip)
{
    // Matches by address, so an equal copy of a clip does not count; the const_cast only suits the
    // lookup's parameter type.
    for (auto* track : edit.getAudioTracks())
        if (track->getClips().contains (const_cast<engine::Clip*> (&clip)))
            return true;

    return false;
}

juce::Array<engine::AudioTrack*> zell::getTimelineTracks (const engine::Edit& edit)
{
    // The array does not own the tracks: use the pointers only while the tracks stay in the edit.
    juce::Array<engine::AudioTrack*> tracks;

    for (auto* track : edit.getAudioTracks())
        if (!track->isHidden() && !isFxChannelOrGroupBus (*track))
            tracks.add (track);

    return tracks;
}
