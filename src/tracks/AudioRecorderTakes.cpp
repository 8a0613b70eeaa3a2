/*
 * Starts and stops recording on the armed tracks and tidies what a pass leaves behind.
 * startRecording fills a snapshot with the edit, the armed track ids, the record position and the
 * ids of the clips already there; stopRecording compares the tracks with it to find the new clips,
 * trims them and queues a copy. A delayed call, or stopRecordingAndTidy at once, takes that copy
 * out by its number, thins doubled MIDI notes, stores the tempo in wave clips and moves
 * overlapping takes to tracks of their own. Tracks and clips are looked up again by id at each
 * stage, so one deleted in between is simply not found.
 */
#include "tracks/AudioRecorder.h"

#include "engine/Engine.h"
#include "engine/ProjectItemID.h"
#include "engine/model/Edit.h"
#include "engine/model/MidiClip.h"
#include "engine/model/WaveAudioClip.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "engine/recording/InputDeviceInstance.h"
#include "platform/CallSlot.h"
#include "tracks/RecordedNotes.h"
#include "tracks/TakeTracks.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Slack for rounding: with the record point at 10, a clip that starts at 9.99995 counts as
// starting on it and is not trimmed.
constexpr double positionTolerance = 0.0001;

// The result follows the edit's track order, not the order of arming, and leaves out a track
// deleted since the snapshot was made.
juce::Array<engine::AudioTrack*> armedTracksOf (const engine::Edit& edit, const AudioRecorder::Snapshot& snapshot)
{
    juce::Array<engine::AudioTrack*> armed;

    for (auto* track : edit.getAudioTracks())
        if (snapshot.armedTrackIds.contains (track->itemID.toString()))
            armed.add (track);

    return armed;
}

// Relies on recordedClips, which stopRecording fills; until then every clip counts as old.
bool isNewClip (const engine::Clip& clip, const AudioRecorder::Snapshot& snapshot)
{
    return snapshot.recordedClips.contains (clip.itemID.toString());
}

template <typename ClipType>
juce::Array<ClipType*> newClipsOf (const engine::AudioTrack& track, const AudioRecorder::Snapshot& snapshot)
{
    juce::Array<ClipType*> clips;

    for (auto* clip : track.getClips())
        if (auto* typed = dynamic_cast<ClipType*> (clip); typed != nullptr && isNewClip (*clip, snapshot))
            clips.add (typed);

    return clips;
}

/** The source a take track's copy of the clip plays: its project item, else its file when that exists. */
juce::String usableSourceOf (const engine::Edit& edit, const engine::WaveAudioClip& clip)
{
    const auto source = clip.getSource();

    if (engine::ProjectItemID::fromString (source).isValid())
        return source;

    if (const auto file = edit.resolveSource (source); file != juce::File() && file.existsAsFile())
        return source;

    // Empty tells moveOverlappingTakes that a copy would have nothing to play, so the take stays
    // where it is.
    return {};
}

/** Moves a new recording that overlaps an older clip of its track onto a take track of its own under the track. */
void moveOverlappingTakes (engine::Edit& edit, engine::AudioTrack& source, const AudioRecorder::Snapshot& snapshot)
{
    // Both lists are complete before the loop below starts to insert and remove clips.
    juce::Array<engine::WaveAudioClip*> newClips, oldClips;

    for (auto* clip : source.getClips())
        if (auto* wave = dynamic_cast<engine::WaveAudioClip*> (clip))
            (isNewClip (*clip, snapshot) ? newClips : oldClips).add (wave);

    // New clips are compared with older ones only, so two new clips that overlap each other stay
    // put.
    if (newClips.isEmpty() || oldClips.isEmpty())
        return;

    for (auto* take : newClips)
    {
        // Both comparisons are strict, so clips that merely touch do not overlap: an old clip from
        // 0 to 4 and a take from 4 to 8 share no time.
        const auto overlaps =
            std::any_of (oldClips.begin(), oldClips.end(),
                         [take] (engine::WaveAudioClip* old)
                         { return old->getEnd() > take->getStart() && take->getEnd() > old->getStart(); });

        if (!overlaps)
            continue;

        // Checked before the track is inserted, so a take without a usable source leaves no empty
        // track behind.
        const auto takeSource = usableSourceOf (edit, *take);

        if (takeSource.isEmpty())
            continue;

        const auto prefix = zell::takeNamePrefix (source);
        // Counted afresh for each take, so tracks added earlier in this loop are included: with
        // two names that start with the prefix, the next number is 4.
        int number = 2;

        for (auto* track : edit.getAudioTracks())
            if (track->getName().startsWith (prefix))
                ++number;

        const auto takes = zell::getTakeTracks (edit, source);
        // The new track goes behind the last take track, or behind the source if it has none, and
        // under the same parent as that track.
        engine::Track* after = takes.isEmpty() ? static_cast<engine::Track*> (&source) : takes.getLast();
        auto takeTrack = edit.insertNewAudioTrack ({after->getParentTrack(), after});

        if (takeTrack == nullptr)
            continue;

        takeTrack->setName (prefix + juce::String (number) + ")");
        zell::markAsTakeOf (*takeTrack, source);

        // The original goes only once its copy exists; if the insert fails, the recording is still
        // on its own track.
        if (takeTrack->insertWaveClip (take->getName(), takeSource, take->getPosition()) != nullptr)
            take->removeFromParent();
    }
}
} // namespace

namespace zell
{
// Returns the first obstacle found, in the order tracks, inputs, arming, or nullopt when recording
// may start.
std::optional<RecordingRefusal> recordingRefusal (engine::Edit& edit, const juce::StringArray& armedTrackIds)
{
    if (edit.getAudioTracks().isEmpty())
        return RecordingRefusal{"Cannot record", "Add at least one audio track first."};

    // Stays false without a playback context too, which then gives the same refusal as having no
    // inputs.
    bool hasInput = false;

    if (auto* context = edit.getCurrentPlaybackContext())
        for (auto* instance : context->getAllInputs())
            hasInput = hasInput || instance->owner.isMidi() ||
                       instance->owner.getDeviceType() == engine::InputDevice::DeviceType::waveDevice;

    if (!hasInput)
        return RecordingRefusal{"Cannot record", "No audio or MIDI input device is available.\n\nOpen Settings, choose "
                                                 "an input device, then arm a track (R) and try again."};

    if (armedTrackIds.isEmpty())
        return RecordingRefusal{
            "Arm a track to record",
            "No track is record-enabled, so there's nothing to record onto.\n\nClick the round red R on the track you "
            "want to record, then press Record. You can arm a track while the song is playing and press Record to "
            "drop in on the fly."};

    return std::nullopt;
}

// Puts the notes of the given clips in one list in order of time and removes a note when a kept
// one of the same pitch starts at most 8 ms before it. Removals go through the edit's undo
// manager. The return value counts notes, not clips.
int removeDoubledNotes (engine::Edit& edit, const juce::Array<engine::MidiClip*>& clips)
{
    using Entry = RecordedNote;
    std::vector<Entry> entries;

    // Note beats count from the clip's content start; adding that start puts the notes of
    // different clips on one scale.
    for (int i = 0; i < clips.size(); ++i)
        for (auto* note : clips[i]->getSequence().getNotes())
            entries.push_back (
                {clips[i], note, clips[i]->getContentStartBeat() + note->getStartBeat(), note->getNoteNumber(), i});

    // Also guards getFirst() below: with two entries there is at least one clip.
    if (entries.size() < 2)
        return 0;

    // Turns 8 ms into beats at the tempo where the first clip starts: at 120 bpm, 120 * 0.008 / 60
    // = 0.016 beats. The floor of 20 bpm keeps the window above zero.
    const auto bpm = edit.tempoSequence.getTempoAt (clips.getFirst()->getStart())->getBpm();
    const auto window = std::max (bpm, 20.0) * 0.008 / 60.0;

    // The backward scan below stops at the first note outside the window, which is right only
    // while beats rise through the list.
    std::stable_sort (entries.begin(), entries.end(), isRecordedNoteBefore);

    // Holds pointers into entries, which must not grow or be sorted again from here on.
    std::vector<const Entry*> accepted;
    juce::Array<engine::MidiClip*> thinned;
    int removed = 0;

    for (const auto& entry : entries)
    {
        bool doubled = false;

        // Compares with kept notes only, so removals do not chain: with a window of 0.016, of
        // equal pitches at beats 0, 0.01 and 0.02 the second goes and the third stays.
        for (auto it = accepted.rbegin(); it != accepted.rend() && entry.beat - (*it)->beat <= window; ++it)
            if ((*it)->pitch == entry.pitch)
            {
                doubled = true;
                break;
            }

        if (!doubled)
        {
            accepted.push_back (&entry);
            continue;
        }

        entry.clip->getSequence().removeNote (*entry.note, &edit.getUndoManager());
        thinned.addIfNotAlreadyThere (entry.clip);
        ++removed;
    }

    // Only a clip that lost its notes here goes, and only when nothing else of it is left to keep (its controllers).
    for (auto* clip : thinned)
        if (clip->getSequence().getNotes().isEmpty() && clip->getSequence().getControllerEvents().isEmpty())
            clip->removeFromParent();

    return removed;
}
} // namespace zell

//======================================================================================================================
void AudioRecorder::showRefusal (const juce::String& title, const juce::String& message)
{
    // A callback set by the owner takes the place of the alert box.
    if (showWarning)
    {
        showWarning (title, message);
        return;
    }

    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle (title)
                                      .withMessage (message)
                                      .withButton ("OK"),
                                  nullptr);
}

void AudioRecorder::startRecording()
{
    if (edit == nullptr)
        return;

    if (const auto refusal = zell::recordingRefusal (*edit, armedTrackIds))
    {
        showRefusal (refusal->title, refusal->message);
        return;
    }

    auto& transport = edit->getTransport();
    // The number outlives the reset, so a delayed tidy of an earlier pass cannot pick up this
    // one's snapshot.
    const auto number = recording.number + 1;
    recording = {};
    recording.number = number;
    recording.edit = edit;
    // Kept beside the pointer because a later edit may be created at the same address;
    // finishRecording checks both.
    recording.editID = edit->editItemID;
    recording.armedTrackIds = armedTrackIds;
    recording.recordStartPosition = transport.getPosition();
    // Read before record() changes the transport; stopRecording uses it to decide whether playback
    // goes on.
    wasPlayingAtStart = transport.isPlaying();
    countInAtStart = engine.getCountInMode() != 0;

    if (const auto file = edit->getEditFile(); file != juce::File())
        file.getParentDirectory().createDirectory();

    // Must be listed before record(): stopRecording takes a clip whose id is missing here for a
    // new recording.
    for (auto* track : armedTracksOf (*edit, recording))
        for (auto* clip : track->getClips())
            recording.clipsBeforeRecording.add (clip->itemID.toString());

    routeInputsToArmedTracks();

    if (const auto started = transport.record (false, false); started.failed())
        showRefusal ("Cannot record", started.getErrorMessage());
    else
        writeFailureWatch.startTimer (250);
}

// Runs every 250 ms from a successful start and stops itself once recording has ended, whichever
// way that happened; stopRecording does not stop it.
void AudioRecorder::WriteFailureWatch::timerCallback()
{
    auto* edit = recorder.edit;

    if (edit == nullptr || !edit->getTransport().isRecording())
    {
        stopTimer();
        return;
    }

    if (auto* context = edit->getCurrentPlaybackContext(); context != nullptr && context->hasRecordingFailedToWrite())
    {
        // The engine's stop keeps what was written and says why.
        juce::Logger::writeToLog ("Recording stopped: a recording file could no longer be written");
        stopTimer();
        recorder.stopRecording (false);
    }
}

void AudioRecorder::stopRecording (bool keepPlaying)
{
    if (edit == nullptr || !edit->getTransport().isRecording())
        return;

    auto& transport = edit->getTransport();

    if (keepPlaying && wasPlayingAtStart)
    {
        // Saved before the stop and set again after it, so playback goes on from here wherever the
        // stop leaves the playhead.
        const auto position = transport.getPosition();
        transport.stop (false, false);
        transport.setPosition (position);
        transport.play (false);
    }
    else
    {
        transport.stop (false, false);
    }

    wasPlayingAtStart = false;

    // The engine has put the clips on their tracks when its stop returns.
    recording.recordedClips.clear();

    // isNewClip and newClipsOf read this list, so it has to be complete before the trimming below.
    for (auto* track : armedTracksOf (*edit, recording))
        for (auto* clip : track->getClips())
            if (!recording.clipsBeforeRecording.contains (clip->itemID.toString()))
                recording.recordedClips.add (clip->itemID.toString());

    // A new recording that begins before the record point shows only from it on. Older clips keep their starts: a
    // punch-in must not hide what was there before it.
    const auto recordPoint = recording.recordStartPosition;

    // Trims only a clip that spans the record point: with the point at 10, a clip from 8 to 14
    // starts at 10 afterwards, while one from 8 to 10 is left as it is.
    for (auto* track : armedTracksOf (*edit, recording))
        for (auto* clip : track->getClips())
            if (isNewClip (*clip, recording) && clip->getStart() < recordPoint - positionTolerance &&
                clip->getEnd() > recordPoint + positionTolerance)
                clip->setStart (recordPoint, true, false);

    juce::Array<juce::File> audioTakes;

    for (auto* track : armedTracksOf (*edit, recording))
        for (auto* wave : newClipsOf<engine::WaveAudioClip> (*track, recording))
            if (const auto file = edit->resolveSource (wave->getSource()); file != juce::File())
                audioTakes.addIfNotAlreadyThere (file);

    if (!audioTakes.isEmpty())
        zell::callSlot (onAudioTakesKept, audioTakes);

    // Queued as a copy, with recordedClips filled in, because a new startRecording may overwrite
    // the member before the delay ends. The weak reference covers a recorder deleted in that time.
    untidied.push_back (recording);
    juce::WeakReference<AudioRecorder> weakThis (this);
    juce::Timer::callAfterDelay (finishDelayMs,
                                 [weakThis, number = recording.number]
                                 {
                                     if (auto* recorder = weakThis.get())
                                         recorder->tidyStoppedRecording (number, true);
                                 });
}

// Does the tidying now, without the check for quiet takes. The delayed calls still pending later
// find their numbers gone and do nothing. Returns true only if a recording was running and left
// new clips.
bool AudioRecorder::stopRecordingAndTidy()
{
    const auto wasRecording = edit != nullptr && edit->getTransport().isRecording();
    stopRecording (false);

    // Ends because each call erases the front entry before it works on it.
    while (!untidied.empty())
        tidyStoppedRecording (untidied.front().number, false);

    return wasRecording && !recording.recordedClips.isEmpty();
}

void AudioRecorder::tidyStoppedRecording (int number, bool checkQuiet)
{
    const auto found =
        std::find_if (untidied.begin(), untidied.end(), [number] (const Snapshot& s) { return s.number == number; });

    // Already tidied ahead of its time.
    if (found == untidied.end())
        return;

    // Copied because erase destroys the entry, and erased first so that a second call for this
    // number finds nothing.
    const auto snapshot = *found;
    untidied.erase (found);
    finishRecording (snapshot, checkQuiet);
}

void AudioRecorder::finishRecording (const Snapshot& snapshot, bool checkQuiet)
{
    // Another edit, or none, is bound: this recording's clips are not there to tidy.
    if (edit == nullptr || edit != snapshot.edit || edit->editItemID != snapshot.editID)
        return;

    const auto armed = armedTracksOf (*edit, snapshot);

    // The engine stamps MIDI at its true edit time, count-in or not, so no note is moved here.
    for (auto* track : armed)
        zell::removeDoubledNotes (*edit, newClipsOf<engine::MidiClip> (*track, snapshot));

    for (auto* track : armed)
        for (auto* wave : newClipsOf<engine::WaveAudioClip> (*track, snapshot))
            if (const auto bpm = edit->tempoSequence.getTempoAt (wave->getStart())->getBpm(); bpm > 0.0)
                wave->getLoopInfo().setBpm (bpm);

    // Comes after the steps above, since they look for new clips on the armed tracks and a moved
    // take is no longer there.
    for (auto* track : armed)
        moveOverlappingTakes (*edit, *track, snapshot);

    if (checkQuiet)
        checkQuietTakes (snapshot);

    zell::callSlot (onRecordingProcessed);
}
