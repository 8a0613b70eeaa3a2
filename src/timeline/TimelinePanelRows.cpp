/*
 * Keeps the track headers and clip components in step with the edit and answers what is done to
 * them. rowTracks decides which tracks have a row, and its order is the row index used by headers,
 * clips and scrolling. rebuildComponents discards all components and makes them again, so commands
 * that would destroy a header or clip in the middle of its own callback are queued or deferred,
 * with tracks remembered by id. Track selection is kept in selectedTracks, currentTrack and
 * selectionAnchor; clip selection is kept by item id and copied onto the components.
 */
#include "timeline/TimelinePanel.h"

#include "app/NotAvailable.h"
#include "engine/model/AudioClipBase.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/TempoSetting.h"
#include "engine/playback/TransportControl.h"
#include "mixer/StripParts.h"
#include "platform/CallSlot.h"
#include "tracks/AudioRecorder.h"
#include "tracks/TakeTracks.h"

// Gives the top-level audio tracks that are neither hidden nor FX channels or group buses, in the
// edit's order. The list is built afresh at each call, so a caller that loops should keep its own
// copy.
juce::Array<engine::AudioTrack*> TimelinePanel::rowTracks() const
{
    juce::Array<engine::AudioTrack*> tracks;

    if (edit == nullptr)
        return tracks;

    for (auto* track : edit->getTopLevelTracks())
    {
        auto* audioTrack = dynamic_cast<engine::AudioTrack*> (track);

        if (audioTrack != nullptr && !audioTrack->isHidden() && !zell::isFxChannelOrGroupBus (*audioTrack))
            tracks.add (audioTrack);
    }

    return tracks;
}

// Searches the headers as last built, so a track added since then gives -1, as does one without a
// row.
int TimelinePanel::headerIndexOfTrack (const engine::Track& track) const
{
    for (int row = 0; row < trackHeaders.size(); ++row)
        if (&trackHeaders.getUnchecked (row)->getTrack() == &track)
            return row;

    return -1;
}

int TimelinePanel::rowOfClip (const engine::Clip& clip) const
{
    if (edit == nullptr)
        return -1;

    // Rows, not the song's tracks: a track nested in a folder has no row.
    auto* track = dynamic_cast<engine::AudioTrack*> (clip.getClipTrack());
    return track != nullptr ? rowTracks().indexOf (track) : -1;
}

//==============================================================================
void TimelinePanel::rebuildComponents()
{
    prunePianoRollWindows();

    // The new components start unselected; the clips selected before a rubber band stay, held by id.
    selection.clearClips();
    dragGroup.clearQuick();
    dragStartPositions.clearQuick();
    clipComponents.clear();
    trackHeaders.clear();

    if (edit != nullptr)
    {
        // This list also holds nested tracks, so a track without a row can stay selected. The
        // stored pointers may belong to deleted tracks; they are only compared here, never
        // dereferenced.
        const auto all = edit->getAudioTracks();

        for (int i = selectedTracks.size(); --i >= 0;)
            if (!all.contains (selectedTracks.getUnchecked (i)))
                selectedTracks.remove (i);

        if (!all.contains (selectionAnchor))
            selectionAnchor = nullptr;

        // The slot is called only when the current track has really gone, so an ordinary rebuild
        // does not announce a change.
        if (currentTrack != nullptr && !all.contains (currentTrack))
        {
            currentTrack = nullptr;
            zell::callSlot (onSelectedTrackChanged, nullptr);
        }

        for (auto* track : rowTracks())
            buildTrackRow (*track);

        // A clip scrolled left of the time area must not cover its header.
        for (auto* header : trackHeaders)
            header->toFront (false);
    }

    // These come last because the new headers and clips have no bounds yet, and every one of them
    // must exist before the layout.
    updateClipMouseModes();
    resized();
}

// Adds one header and then the clips of its track. It has to be called in the order of rowTracks,
// since the row index is taken from the number of headers so far.
void TimelinePanel::buildTrackRow (engine::AudioTrack& track)
{
    auto* header = trackHeaders.add (std::make_unique<TrackHeaderComponent> (track));
    addAndMakeVisible (header);
    wireTrackHeader (*header, track);
    refreshInputLabel (header);

    // The buttons only copy the recorder's state; a notification would send it back as if the user
    // had clicked.
    header->armButton.setToggleState (recorder.isTrackArmed (track), juce::dontSendNotification);
    header->monitorButton.setToggleState (recorder.isTrackMonitored (track), juce::dontSendNotification);
    header->setSelected (selectedTracks.contains (&track));

    const auto takes = zell::getTakeTracks (*edit, track);
    // Starts false for a track without takes, so that its header does not report hidden lanes.
    // With takes, a single visible one makes it false.
    auto allHidden = !takes.isEmpty();

    for (auto* take : takes)
        allHidden = allHidden && take->isHidden();

    header->setTakeLanes (takes.size(), allHidden);

    for (auto* clip : track.getClips())
    {
        auto* component = clipComponents.add (std::make_unique<ClipComponent> (*clip, waveformCache));
        // The header was added just above, so the last index is this row: for the third track it
        // is 2.
        component->getProperties().set (rowPropertyName, trackHeaders.size() - 1);
        addAndMakeVisible (component);
        wireClip (*component);
    }
}

// Many of these callbacks hold the track by reference, so a header must not be used after its
// track is deleted; rebuildComponents replaces it. Callbacks that are handed a track pointer test
// it for null or pass it on to a method of the panel.
void TimelinePanel::wireTrackHeader (TrackHeaderComponent& header, engine::AudioTrack& track)
{
    header.isArmed = [this, &track] { return recorder.isTrackArmed (track); };
    header.onArmChanged = [this, &track] (bool on) { recorder.setTrackArmed (track, on); };
    header.getInputLevelMeasurer = [this, &track] { return recorder.inputLevelMeasurerFor (track); };
    header.onEffectsClicked = [this, &track] (TrackHeaderComponent* anchor)
    { zell::callSlot (onShowTrackEffects, track, anchor); };
    header.onWheelScroll = [this] (float delta) { scrollVertically (delta); };
    header.onWheelResize = [this] (float delta) { resizeAllTracks (delta); };
    header.onSelect = [this, &track] (juce::ModifierKeys modifiers) { selectTrack (&track, modifiers); };
    header.getSelectedTrackCount = [this] { return selectedTracks.size(); };
    header.onDeleteTrack = [this] (engine::AudioTrack* toDelete)
    {
        if (toDelete != nullptr)
            queueTrackDeletion (*toDelete);
    };
    header.onInsertAudioFile = [this] (engine::AudioTrack* onto)
    {
        if (onto != nullptr)
            chooseAudioToInsertOn (*onto);
    };
    header.onInsertTrackBelow = [this] (engine::AudioTrack* above)
    {
        if (above != nullptr)
            queueInsertTrackBelow (*above);
    };
    header.onHeightChanged = [this, &track] (int height) { setTrackRowHeight (track, height); };
    header.onMonitorChanged = [this, &track] (bool on) { monitorTrack (track, on); };
    header.onToggleTakeLanes = [this, &track] { toggleTakeLanes (track); };
    header.onColourChosen = [this, &track] (juce::Colour colour) { colourTracks (track, colour); };

    // The header mutes or solos its track and the takes; the mixer's strips go the same way through here.
    header.onMuteChanged = [this, &track] (bool on)
    {
        if (edit != nullptr)
            zell::setTakeTracksMuted (*edit, track, on);
    };
    header.onSoloChanged = [this, &track] (bool on)
    {
        if (edit != nullptr)
            zell::setTakeTracksSoloed (*edit, track, on);
    };
    header.onFollowTempoAll = [this] (engine::AudioTrack* toFollow, bool on) { followTempoAll (toFollow, on); };
    header.onAutomate = [this] (engine::AudioTrack* toShow, bool pan) { showTrackAutomation (toShow, pan); };
    header.onToggleFreeze = [this] (engine::AudioTrack* toFreeze) { toggleFreeze (toFreeze); };
    header.onBounceTrack = [this] (engine::AudioTrack* toBounce)
    {
        // Holds the id and not the pointer, because the track may be deleted before the deferred
        // call runs; it is then not found and nothing is bounced.
        if (toBounce != nullptr)
            runAfterMenu ([id = toBounce->itemID] (TimelinePanel& panel)
                          {
                              if (auto* found = dynamic_cast<engine::AudioTrack*> (panel.edit->findTrackForID (id)))
                                  panel.bounceTrack (*found);
                          });
    };
    header.onDuplicateTrack = [this] (engine::AudioTrack* toCopy)
    {
        if (toCopy != nullptr)
            runAfterMenu ([id = toCopy->itemID] (TimelinePanel& panel)
                          { panel.duplicateTrack (dynamic_cast<engine::AudioTrack*> (panel.edit->findTrackForID (id))); });
    };
    header.onInputClicked = [this] (TrackHeaderComponent* clicked) { showInputMenu (clicked); };
    header.onReorderDrag = [this] (int y) { showTrackDropAt (y); };
    header.onReorderDrop = [this, &track] (int y)
    {
        // Hides the indicator before the move and leaves its y unchanged.
        setTrackDropIndicator (false, trackDropIndicatorY);
        moveTrackToRow (&track, y);
    };
    header.followCallbacks();

    // FX only opens the rack that onShowTrackEffects shows.
    zell::offerButton (header.effectsButton, (bool)onShowTrackEffects);
}

void TimelinePanel::wireClip (ClipComponent& component)
{
    component.onSelect = [this, &component] (juce::ModifierKeys modifiers) { selectClip (component, modifiers); };
    component.onClickAt = [this] (int x) { clickedAt (x); };
    component.snapTime = [this] (double seconds) { return snapToGrid (seconds); };
    // Asks for a later refresh, since calling rebuildComponents here would destroy the clip
    // component while its callback is still running.
    component.onNeedsRebuild = [this] { refreshAsync(); };
    wireClipDrags (component);
    wireSplitAtSelectionEdges (component);
    wireClipEditCommands (component);
    wireClipCallbacks (component);

    // Double-clicking an audio clip zooms to its track and ignores the place; on a MIDI clip the
    // place is passed on, so the roll can open there.
    if (component.getAudioClip() != nullptr)
        component.onDoubleClick = [this, &component] (double) { postTrackFocusZoom (component.getClip()); };
    else if (auto* midi = dynamic_cast<engine::MidiClip*> (&component.getClip()))
        component.onDoubleClick = [this, midi] (double position) { openPianoRollFor (*midi, position); };
}

void TimelinePanel::refreshTrackHeaders()
{
    for (auto* header : trackHeaders)
        header->refreshFromTrack();
}

//==============================================================================
void TimelinePanel::selectTrack (engine::AudioTrack* track, juce::ModifierKeys modifiers)
{
    if (track == nullptr || edit == nullptr)
        return;

    const auto all = edit->getAudioTracks();

    // Shift extends from the anchor; without an anchor in the song it acts as if Shift were not held.
    if (modifiers.isShiftDown() && all.contains (selectionAnchor))
    {
        // The range runs over the edit's audio tracks and so may take in some without a row. The
        // anchor stays put: with it at index 1, a click on 4 selects 1 to 4, and a following click
        // on 0 selects 0 to 1. A track not in the list leaves the selection as it was.
        if (const auto from = all.indexOf (selectionAnchor), to = all.indexOf (track); to >= 0)
        {
            selectedTracks.clearQuick();

            for (int i = juce::jmin (from, to); i <= juce::jmax (from, to); ++i)
                selectedTracks.add (all.getUnchecked (i));
        }
    }
    else if (modifiers.isCtrlDown() || modifiers.isCommandDown())
    {
        if (selectedTracks.contains (track))
            selectedTracks.removeAllInstancesOf (track);
        else
            selectedTracks.add (track);

        // The clicked track becomes the anchor even when this click has just deselected it.
        selectionAnchor = track;
    }
    else
    {
        selectedTracks.clearQuick();
        selectedTracks.add (track);
        selectionAnchor = track;
    }

    // The last in the list, which need not be the clicked one: with the anchor at index 4, a Shift
    // click on 1 selects 1 to 4 and makes 4 current. When Ctrl removes a track, the last one
    // remaining becomes current.
    currentTrack = selectedTracks.isEmpty() ? nullptr : selectedTracks.getLast();
    updateHeaderSelection();
    refreshScrollBars();
    zell::callSlot (onSelectedTrackChanged, currentTrack);
    repaint();
}

// Replaces the selection from code and scrolls to the first track given. An empty list changes
// nothing, and null entries are skipped.
void TimelinePanel::selectTracks (const juce::Array<engine::AudioTrack*>& tracks)
{
    if (edit == nullptr || tracks.isEmpty())
        return;

    selectedTracks.clearQuick();

    for (auto* track : tracks)
        if (track != nullptr)
            selectedTracks.add (track);

    // Here the first track becomes both current and anchor, unlike selectTrack, which makes the
    // last one current.
    currentTrack = selectionAnchor = selectedTracks.isEmpty() ? nullptr : selectedTracks.getFirst();
    updateHeaderSelection();
    // Rows, not timeline tracks: hidden takes have none, and a row index must match the headers.
    const auto rows = rowTracks();

    if (const auto row = rows.indexOf (tracks.getFirst()); row >= 0)
    {
        const auto visible = getHeight() - getTopAreaHeight() - 12;
        const auto largest = juce::jmax (0, heightOfTracks (rows.size()) - visible);
        // Puts the row at the top, but scrolls no further than the end of the rows. With ten rows
        // of 80 and 500 visible the limit is 300: row 2 scrolls to 160, while row 6, at 480, stops
        // at 300.
        view.scrollY = (double)juce::jmin (heightOfTracks (row), largest);
        refreshScrollBars();
    }

    zell::callSlot (onSelectedTrackChanged, currentTrack);
    repaint();
}

void TimelinePanel::updateHeaderSelection()
{
    for (auto* header : trackHeaders)
        header->setSelected (selectedTracks.contains (&header->getTrack()));
}

void TimelinePanel::selectClip (ClipComponent& component, juce::ModifierKeys modifiers)
{
    const auto plain = clipGestures.clickClip (component.getClip().itemID, modifiers);
    showClipSelection();

    // Only a plain click carries over to the clip's track. If that track is one of several
    // selected, the group stays: with A and B selected, a clip on A keeps both, while a clip on C
    // selects C alone.
    if (plain)
        if (auto* track = dynamic_cast<engine::AudioTrack*> (component.getClip().getClipTrack()))
            if (!(selectedTracks.size() >= 2 && selectedTracks.contains (track)))
                selectTrack (track, modifiers);

    // JUCE expects a component to be showing when it takes the keyboard focus.
    if (isShowing())
        grabKeyboardFocus();
}

juce::Array<engine::Clip*> TimelinePanel::getSelectedClips() const
{
    return edit != nullptr ? selection.getClips (*edit) : juce::Array<engine::Clip*>();
}

juce::Array<engine::Clip*> TimelinePanel::getSelectedChordClips() const
{
    return edit != nullptr ? selection.getChordClips (*edit) : juce::Array<engine::Clip*>();
}

// The bounds are in panel pixels, as the clips are direct children of the panel, and so match the
// marquee's rectangle.
juce::Array<zell::TimelineClipGestures::ClipArea> TimelinePanel::clipAreas() const
{
    juce::Array<zell::TimelineClipGestures::ClipArea> areas;
    areas.ensureStorageAllocated (clipComponents.size());

    for (auto* component : clipComponents)
        areas.add ({component->getClip().itemID, component->getBounds()});

    return areas;
}

void TimelinePanel::showClipSelection()
{
    // ClipComponent::setSelected repaints only when the flag changes.
    for (auto* component : clipComponents)
        component->setSelected (selection.isClipSelected (component->getClip().itemID));
}

void TimelinePanel::beginClipMarquee()
{
    clipGestures.beginClipMarquee();
}

void TimelinePanel::setClipMarquee (juce::Rectangle<int> area)
{
    // The selection is worked out at each change of the rectangle, so clips light up while the
    // band is still being dragged.
    clipGestures.setClipMarquee (area, clipAreas());
    showClipSelection();
    repaint();
}

void TimelinePanel::endClipMarquee()
{
    // The clips caught stay selected; the repaint only takes the band away.
    clipGestures.endClipMarquee();
    repaint();
}

void TimelinePanel::updateMarqueeSelection()
{
    // Takes no new rectangle: only the clips' places are read again, which matters when they have
    // moved under the band.
    clipGestures.updateMarqueeSelection (clipAreas());
    showClipSelection();
}

void TimelinePanel::setChordSelection (const juce::Array<engine::Clip*>& clips)
{
    selection.setChordClips (clips);
    repaint();
}

// The x is in panel pixels, not relative to the clip that was clicked. The time is clamped at zero
// again after snapping, because the snapping branch of snapToGrid does not clamp here.
void TimelinePanel::clickedAt (int x)
{
    if (edit == nullptr)
        return;

    edit->getTransport().setPosition (juce::jmax (0.0, snapToGrid (getGeometry().xToTime (x))));
    repaint();
}

// Holding Shift turns snapping off for the moment. An unsnapped time before the start becomes
// zero, so -0.3 gives 0.
double TimelinePanel::snapToGrid (double seconds) const
{
    if (edit == nullptr || !gridSnapEnabled || juce::ModifierKeys::currentModifiers.isShiftDown())
        return juce::jmax (0.0, seconds);

    return zell::snapTimeToGrid (edit->tempoSequence, seconds, gridStepBeats);
}

//==============================================================================
void TimelinePanel::queueTrackDeletion (engine::AudioTrack& track)
{
    // A later command replaces an earlier one not yet carried out; from one of several selected headers it takes
    // the whole selection.
    pendingTrackDeletions.clearQuick();

    if (selectedTracks.size() >= 2 && selectedTracks.contains (&track))
        for (auto* selected : selectedTracks)
            pendingTrackDeletions.addIfNotAlreadyThere (selected->itemID);
    else
        pendingTrackDeletions.add (track.itemID);

    // The deletion waits for the message loop, because it leads to the removal of the header whose
    // callback is still running.
    triggerAsyncUpdate();
}

void TimelinePanel::queueInsertTrackBelow (engine::AudioTrack& track)
{
    // Only one insertion can wait; a second request before the update replaces the first.
    pendingInsertBelowId = track.itemID;
    triggerAsyncUpdate();
}

// Deletions come before the insertion, so a request to insert below a track deleted in the same
// round finds no track and is dropped.
void TimelinePanel::carryOutQueuedTrackChanges()
{
    if (edit == nullptr)
        return;

    const auto findAudioTrack = [this] (engine::EditItemID id)
    { return dynamic_cast<engine::AudioTrack*> (edit->findTrackForID (id)); };

    if (!pendingTrackDeletions.isEmpty())
    {
        // Loops over a copy, since the body adds the takes of each track to the array itself,
        // which could move its storage under the loop.
        for (const auto id : juce::Array<engine::EditItemID> (pendingTrackDeletions))
            if (auto* track = findAudioTrack (id))
                for (auto* take : zell::getTakeTracks (*edit, *track))
                    pendingTrackDeletions.addIfNotAlreadyThere (take->itemID);

        // One transaction covers all the tracks and their takes, so a single undo brings them back
        // together.
        edit->getUndoManager().beginNewTransaction ("Delete track");

        // Each id is looked up just before its deletion; one whose track is already gone is
        // skipped.
        for (const auto id : pendingTrackDeletions)
            if (auto* track = findAudioTrack (id))
                edit->deleteTrack (track);

        pendingTrackDeletions.clear();
        zell::releaseOrphanTakeTracks (*edit);

        // The whole selection is dropped, including tracks that were not deleted, so no pointer to
        // a removed track is left behind.
        selectedTracks.clear();
        currentTrack = nullptr;
        selectionAnchor = nullptr;
        zell::callSlot (onSelectedTrackChanged, nullptr);
    }

    if (pendingInsertBelowId.isValid())
    {
        // No transaction of its own: the edit's idle undo boundary makes the insertion one step.
        if (auto* above = findAudioTrack (pendingInsertBelowId))
            edit->insertNewAudioTrack ({nullptr, above});

        // Reset even when the track was not found, so the request is not tried again at the next
        // update.
        pendingInsertBelowId = {};
    }
}

//==============================================================================
void TimelinePanel::setClipFollowsTempo (engine::AudioClipBase& clip, bool follow, double bpm)
{
    if (follow)
    {
        // A bpm of zero or less means that the caller knows none. The clip is then taken to be at
        // the edit's tempo where it starts: in a song at 120 there, the loop info gets 120. If no
        // tempo is found either, the loop info stays unchanged.
        if (bpm <= 0.0 && edit != nullptr)
            if (auto* tempo = edit->tempoSequence.getTempoAt (clip.getStart()))
                bpm = tempo->getBpm();

        if (bpm > 0.0)
            clip.getLoopInfo().setBpm (bpm);

        clip.setTimeStretchMode (engine::TimeStretcher::rubberband);
    }
    else
    {
        clip.setAutoTempo (false);
        clip.setTimeStretchMode (engine::TimeStretcher::disabled);
    }

    // Tested for both directions, after the tempo and stretch mode are set: a loop that cannot run
    // by beats is ended.
    if (clip.isLooping() && !clip.canLoopByBeats())
        clip.disableLooping();

    // Turned on last, when the clip's tempo, stretch mode and looping are already settled.
    if (follow)
        clip.setAutoTempo (true);
}
