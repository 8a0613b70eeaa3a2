/*
 * Carries out the panel's commands on whole tracks: adding, moving, colouring, monitoring and
 * freezing them, and showing their take lanes or automation. Menu ids lead either straight to
 * addTracks or to a dialog whose callback ends in that same method. The commands change the edit
 * first and ask for a refresh or repaint afterwards; adding and moving tracks also report through
 * onTracksChanged. Work that outlives its call, such as an open dialog or the wait for a freeze,
 * holds weak references, because the panel, window or edit may be gone when it resumes.
 */
#include "timeline/TimelinePanel.h"

#include "app/FocusDialogField.h"
#include "app/Toast.h"
#include "engine/model/AudioClipBase.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/MidiClip.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/PluginCache.h"
#include "mixer/StripParts.h"
#include "platform/CallSlot.h"
#include "plugins/SoundFontPlugin.h"
#include "timeline/ClickTrack.h"
#include "timeline/TimelineDrawing.h"
#include "timeline/TimelineGeometry.h"
#include "timeline/TrackNaming.h"
#include "tracks/AudioRecorder.h"
#include "tracks/TakeTracks.h"

void TimelinePanel::addTracks (int count, const juce::String& name)
{
    if (edit == nullptr || count < 1)
        return;

    // Opened once, ahead of the loop, so the insertions and names that the undo manager records
    // fall into a single step however many tracks are added.
    edit->getUndoManager().beginNewTransaction (count == 1 ? "Add track" : "Add tracks");

    // After the last ordinary track, so FX channels and group buses stay at the end. Every audio track counts
    // towards the numbers, FX channels and buses too.
    engine::AudioTrack* preceding = nullptr;
    juce::StringArray existingNames;

    for (auto* track : edit->getAudioTracks())
    {
        existingNames.add (track->getName());

        if (!zell::isFxChannelOrGroupBus (*track))
            preceding = track;
    }

    // All names are worked out before the first insertion, so the new tracks do not count towards
    // their own numbering.
    const auto names = zell::numberedTrackNames (existingNames, name.trim(), count);

    for (const auto& newName : names)
    {
        // Without a preceding track the new one comes first.
        auto track = edit->insertNewAudioTrack ({preceding != nullptr ? preceding->getParentTrack() : nullptr,
                                                 preceding});

        // A failed insertion ends the loop but keeps the tracks already added, so the callback and
        // refresh below still run.
        if (track == nullptr)
            break;

        if (newName.isNotEmpty())
            track->setName (newName);

        // The next track goes behind this one. With a fixed predecessor, tracks 1, 2 and 3 would
        // end up in the order 3, 2, 1.
        preceding = track.get();
    }

    zell::callSlot (onTracksChanged);
    refreshAsync();
}

// Returns while the dialog is still open; the tracks are added later, from the modal callback.
void TimelinePanel::showAddTracksDialog()
{
    if (edit == nullptr)
        return;

    auto* window = new juce::AlertWindow ("Add tracks", "Add several tracks at once, after your last track.",
                                          juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("count", "4", "How many (1-" + juce::String (zell::maxTracksAddedAtOnce) + "):");
    window->getTextEditor ("count")->setInputRestrictions (2, "0123456789");
    window->addTextEditor ("name", {}, "Name (optional):");
    window->getTextEditor ("name")->setTextToShowWhenEmpty ("e.g. Vocal - makes Vocal 1, Vocal 2...",
                                                            juce::Colour (0xff808080));
    window->addButton ("Add", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    zell_focusDialogField (*window, "count");

    juce::Component::SafePointer<TimelinePanel> safeThis (this);
    // The final false leaves deletion of the window to the callback, which takes ownership of it.
    window->enterModalState (
        true,
        juce::ModalCallbackFunction::create (
            [safeThis, window] (int result)
            {
                // Taken before the early returns so that Cancel, a vanished panel and a bad count
                // all delete the window too. It lives until the callback ends, so its fields can
                // still be read below.
                std::unique_ptr<juce::AlertWindow> owned (window);

                if (result != 1 || safeThis == nullptr)
                    return;

                const auto count = zell::typedTrackCount (window->getTextEditorContents ("count"));

                // The field limits the typing to two digits, not the value: 0 or 99 can be entered
                // and is turned down here, without adding anything.
                if (count < 1 || count > zell::maxTracksAddedAtOnce)
                {
                    zell::Toast::showOnHost ("Choose from 1 to 16 tracks.", 2200);
                    return;
                }

                safeThis->addTracks (count, window->getTextEditorContents ("name"));
            }),
        false);

    // Once more when the window is on screen: a window manager may take the focus while it maps the window.
    juce::MessageManager::callAsync (
        [shown = juce::Component::SafePointer<juce::AlertWindow> (window)]
        {
            if (shown != nullptr)
                zell_focusDialogField (*shown, "count");
        });
}

// The ids set here are the ones chooseFromAddTrackMenu tells apart, so a new entry needs a branch
// there as well.
zell::HeaderMenu TimelinePanel::addTrackMenu()
{
    zell::HeaderMenu menu (2);
    menu[0].id = addOneTrackId;
    menu[0].text = "Add track";
    menu[1].id = addSeveralTracksId;
    menu[1].text = "Add tracks...";
    return menu;
}

// An id that matches neither entry does nothing.
void TimelinePanel::chooseFromAddTrackMenu (int id)
{
    if (id == addOneTrackId)
        addTracks (1, {});
    else if (id == addSeveralTracksId)
        showAddTracksDialog();
}

// Measures the song, has the clicks planned in beats, then builds a track with one MIDI clip from
// the plan and puts an instrument on it.
void TimelinePanel::addClickTrack()
{
    if (edit == nullptr)
        return;

    const auto& tempo = edit->tempoSequence;
    const auto* firstSig = tempo.getNumTimeSigs() > 0 ? tempo.getTimeSig (0) : nullptr;
    // Only the first time signature sets the spacing of the clicks; an edit without one gets a
    // click every quarter note.
    const auto step = firstSig != nullptr
                          ? zell::beatLengthInQuarters (firstSig->getNumerator(), firstSig->getDenominator())
                          : 1.0;

    double songEndSeconds = 0.0;
    engine::AudioTrack* lastTrack = nullptr;

    // One pass finds two things: the latest clip end over all audio tracks, and the last track,
    // behind which the click track goes. FX channels and buses count here, unlike in addTracks.
    for (auto* track : edit->getAudioTracks())
    {
        lastTrack = track;

        for (auto* clip : track->getClips())
            songEndSeconds = juce::jmax (songEndSeconds, clip->getPosition().time.end);
    }

    // The plan works in beats while clips report seconds, so the end is converted through the
    // tempo sequence. Without clips the planner gets 0 and chooses the length itself.
    const auto songEndBeats = songEndSeconds > 0.0 ? tempo.toBeats (songEndSeconds) : 0.0;
    const auto plan = zell::planClickTrack (songEndBeats, zell::beatsPerBarInQuarters (tempo), step);

    auto track = edit->insertNewAudioTrack ({nullptr, lastTrack});

    if (track == nullptr)
        return;

    track->setName ("Click");
    auto clip = track->insertMIDIClip ({0.0, tempo.toTime (plan.lengthBeats)});

    if (clip == nullptr)
        return;

    clip->setName ("Click");

    // Without undo: the edit's idle undo boundary makes the whole command one step.
    auto& notes = clip->getSequence();

    for (const auto& note : plan.notes)
        notes.addNote (note.pitch, note.beat, zell::clickNoteLengthBeats, note.velocity, 0, nullptr);

    // Channel 10 is the percussion channel in General MIDI, where note numbers choose drum sounds
    // instead of pitches.
    notes.setMidiChannel (10, nullptr);

    // Index 0 puts the instrument ahead of the plugins already in the list, so they receive its
    // sound. If it cannot be created, the track and its notes stay without it.
    if (auto instrument = edit->getPluginCache().createNewPlugin (zell::SoundFontPlugin::xmlTypeName, {}))
        track->pluginList.insertPlugin (instrument, 0);

    refreshAsync();
    repaint();
    zell::callSlot (onTracksChanged);
    zell::Toast::showOnHost ("Added a Click track (a wood-block on every beat).", 2200);
}

//==============================================================================
void TimelinePanel::monitorTrack (engine::AudioTrack& track, bool on)
{
    // One track is monitored at a time: the others' buttons go off without calling back.
    if (on)
        for (auto* header : trackHeaders)
            if (&header->getTrack() != &track)
                header->monitorButton.setToggleState (false, juce::dontSendNotification);

    // Reached for on and off alike; switching off leaves the other headers' buttons alone.
    recorder.setMonitoredTrack (track, on);
}

// Treats the takes as one group: if at least one is shown, all are hidden, otherwise all are
// shown. With one of three visible, the first call hides that one and the second shows all three.
void TimelinePanel::toggleTakeLanes (engine::AudioTrack& track)
{
    if (edit == nullptr)
        return;

    const auto takes = zell::getTakeTracks (*edit, track);
    auto anyShown = false;

    for (auto* take : takes)
        anyShown = anyShown || !take->isHidden();

    for (auto* take : takes)
        take->setHidden (anyShown);

    refreshAsync();
}

void TimelinePanel::colourTracks (engine::AudioTrack& track, juce::Colour colour)
{
    if (edit != nullptr)
        edit->getUndoManager().beginNewTransaction ("Track colour");

    // The colour goes to the whole selection only if the given track belongs to it. With three
    // tracks selected and a fourth one given, just the fourth changes.
    if (selectedTracks.size() >= 2 && selectedTracks.contains (&track))
    {
        for (auto* selected : selectedTracks)
            selected->setColour (colour);
    }
    else
    {
        track.setColour (colour);
    }

    for (auto* header : trackHeaders)
        header->repaint();

    for (auto* component : clipComponents)
        component->repaint();

    repaint();
}

// Applies to the track's audio clips only; the cast skips MIDI and other clips.
void TimelinePanel::followTempoAll (engine::AudioTrack* track, bool on)
{
    if (track == nullptr || edit == nullptr)
        return;

    // No transaction: the edit's idle undo boundary makes the menu command one step.
    for (auto* clip : track->getClips())
        if (auto* audio = dynamic_cast<engine::AudioClipBase*> (clip))
            setClipFollowsTempo (*audio, on, 0.0);

    // Once after the loop, so a track with many clips restarts playback a single time.
    edit->restartPlayback();
    refreshAsync();
}

void TimelinePanel::showTrackAutomation (engine::AudioTrack* track, bool pan)
{
    if (track == nullptr || edit == nullptr)
        return;

    // The listeners are told last, when the track is selected and both automation settings are in
    // place, so a callback that reads the panel finds the new state.
    selectTrack (track, {});
    setAutomationShowsPan (pan);
    setAutomationMode (true);
    zell::callSlot (onAutomationModeChanged, true, pan);
}

namespace
{
/** Gives the edit its device context back once the track's freeze has ended; a context made while the freeze runs
    would stop it. Then runs the follow-up. */
void reconnectAfterFreeze (juce::WeakReference<engine::Edit> edit, engine::EditItemID trackId,
                           std::function<void()> then)
{
    // Polls every 100 ms by scheduling itself again. It carries a weak reference and a track id
    // instead of raw pointers, since the edit or the track may be deleted between two polls.
    juce::Timer::callAfterDelay (
        100,
        [edit, trackId, then = std::move (then)]() mutable
        {
            if (edit == nullptr)
                return;

            auto* track = dynamic_cast<engine::AudioTrack*> (edit->findTrackForID (trackId));

            // Passes the follow-up on to the next poll. A track that no longer exists counts as
            // finished, so the edit still gets its context back.
            if (track != nullptr && track->isFreezing())
                return reconnectAfterFreeze (edit, trackId, std::move (then));

            edit->getTransport().ensureContextAllocated();
            then();
        });
}
} // namespace

void TimelinePanel::toggleFreeze (engine::AudioTrack* track)
{
    if (track == nullptr || edit == nullptr)
        return;

    // Read before setFrozen changes it: the message further down needs to know which way the
    // toggle went.
    const auto wasFrozen = track->isFrozen (engine::FreezeType::individual);
    auto& transport = edit->getTransport();
    // The transport is stopped and its context released before the freeze starts, and the context
    // comes back only after it has ended.
    transport.stop (false, false);
    transport.freePlaybackContext();
    track->setFrozen (!wasFrozen, engine::FreezeType::individual);

    // While a render is running, the context has to wait for its end. After an unfreeze, or when
    // no render began, it is given back at once.
    if (track->isFreezing())
        reconnectAfterFreeze (edit, track->itemID,
                              [safeThis = juce::Component::SafePointer<TimelinePanel> (this)]
                              {
                                  if (safeThis != nullptr)
                                      safeThis->refreshAsync();
                              });
    else
        transport.ensureContextAllocated();

    // A freeze renders in the background, so only one that never started had nothing to render.
    if (!wasFrozen && !track->isFrozen (engine::FreezeType::individual) && !track->isFreezing())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Freeze",
                                                nothingToFreezeMessage (track->getName()));

    refreshAsync();
}

juce::String TimelinePanel::nothingToFreezeMessage (const juce::String& trackName)
{
    return "Nothing to freeze on \"" + trackName + "\". A track needs audio or an instrument with notes on it to freeze.";
}

void TimelinePanel::showTrackDropAt (int y)
{
    const auto top = getTopAreaHeight();
    const auto scroll = (int)view.scrollY;
    // The upper limit is the number of rows, not one less, because the boundary below the last row
    // is a valid drop place too.
    const auto boundary = juce::jlimit (0, trackHeaders.size(), rowBoundaryNearestY (y + scroll - top));
    // Turns the boundary back into panel coordinates. With a top area of 100 and a scroll of 40, y
    // 180 is 120 within the rows; a boundary at 130 is then drawn at 190.
    setTrackDropIndicator (true, top + heightOfTracks (boundary) - scroll);
}

void TimelinePanel::moveTrackToRow (engine::AudioTrack* track, int y)
{
    if (edit == nullptr || track == nullptr)
        return;

    // Rows, not timeline tracks: the index must match what the user sees.
    const auto rows = rowTracks();
    const auto row = trackIndexAtY (y + (int)view.scrollY - getTopAreaHeight());
    engine::AudioTrack* preceding = nullptr;

    // Looks upwards from the drop row for the nearest track other than the moved one, which cannot
    // precede itself. With rows A, B, C, D, dropping A on row 3 finds C and gives B, C, A, D. Row
    // 0 finds none, so the track goes first.
    if (row >= 0)
        for (int i = juce::jmin (row, rows.size()) - 1; i >= 0 && preceding == nullptr; --i)
            if (rows.getUnchecked (i) != track)
                preceding = rows.getUnchecked (i);

    edit->moveTrack (track, {nullptr, preceding});
    selection.clearClips();
    refreshAsync();
    zell::callSlot (onTracksChanged);
    repaint();
}
