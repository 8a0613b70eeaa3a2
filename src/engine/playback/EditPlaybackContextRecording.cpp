// EditPlaybackContext: inputs, capture on the audio thread and the clips a recording leaves.

#include "engine/Engine.h"
#include "engine/EngineAssert.h"
#include "engine/Identifiers.h"
#include "engine/TemporaryFileManager.h"
#include "engine/UIBehaviour.h"
#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/devices/WaveInputDevice.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/MidiClip.h"
#include "engine/model/MidiControllerEvent.h"
#include "engine/model/MidiNote.h"
#include "engine/model/WaveAudioClip.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/recording/InputDeviceInstance.h"
#include "engine/recording/RecordingFileNames.h"
#include "engine/recording/RecordingFifo.h"
#include "engine/recording/RecordingWriter.h"

#include <map>
#include <optional>
#include <thread>

namespace engine
{

namespace
{
// Capacity of each input's capture FIFO, in seconds of audio; at 48000 Hz startRecording asks for
// ceil (2.0 * 48000) = 96000 frames.
constexpr double fifoSeconds = 2.0;
constexpr int writerTimeoutMs = 2000;
// An end in seconds beyond any real edit position, given to MIDI inputs when there is no
// punch-out. The audio side uses the largest int64 sample for the same purpose.
constexpr double noEnd = 1.0e12;

// One note of a take, in edit seconds. An end of -1 marks a note whose note-off has not been seen;
// collectNotes replaces it before returning.
struct RecordedNote
{
    int channel = 1, pitch = 0, velocity = 100, pass = 0;
    double start = 0.0, end = -1.0;
};

/** Pairs note-ons with their note-offs, pass by pass; a note still held ends at endOfPass. */
std::vector<RecordedNote> collectNotes (const std::vector<InputDeviceInstance::RecordedMidi>& messages,
                                        double endOfPass)
{
    std::vector<RecordedNote> notes;
    // Holds indices into notes rather than pointers, because push_back may reallocate the vector.
    // The pass is part of the key, so a note-off in pass 1 cannot close a note started in pass 0.
    std::map<std::tuple<int, int, int>, size_t> held;

    for (const auto& m : messages)
    {
        const auto& msg = m.message;
        const auto key = std::make_tuple (m.pass, msg.getChannel(), msg.getNoteNumber());

        if (msg.isNoteOn())
        {
            // A repeated note-on for the same key replaces the index: the next note-off closes the
            // later note, and the earlier one runs to endOfPass.
            held[key] = notes.size();
            notes.push_back ({msg.getChannel(), msg.getNoteNumber(), msg.getVelocity(), m.pass, m.editTime, -1.0});
        }
        else if (msg.isNoteOff())
        {
            // A note-off without a matching note-on is dropped, for instance when the key was
            // pressed before capture began.
            if (auto it = held.find (key); it != held.end())
            {
                notes[it->second].end = m.editTime;
                held.erase (it);
            }
        }
    }

    // Catches the notes still open: a note with start 3.5 and end -1 gets endOfPass. A note whose
    // end equals its start is left alone here and gets its minimum length in addRecorded.
    for (auto& n : notes)
        if (n.end < n.start)
            n.end = endOfPass;

    return notes;
}

struct RecordedEvent
{
    int type = 0, value = 0, pass = 0;
    double time = 0.0;
    int note = -1; // poly pressure only
};

/** The controllers, programs, pitch bend and pressure heard, as sequence event types and 14-bit values. */
std::vector<RecordedEvent> collectEvents (const std::vector<InputDeviceInstance::RecordedMidi>& messages)
{
    std::vector<RecordedEvent> events;

    // Messages for which fromMessage gives nothing are skipped, so this can run over the same list
    // as collectNotes.
    for (const auto& m : messages)
        if (const auto kept = MidiControllerEvent::fromMessage (m.message))
            events.push_back ({kept->type, kept->value, m.pass, m.editTime, kept->noteNumber});

    return events;
}

// Lets finishMidiRecording decide whether a pass has content by the same test collectEvents uses
// to keep an event.
bool isRecordedEvent (const juce::MidiMessage& msg)
{
    return MidiControllerEvent::fromMessage (msg).has_value();
}

void addRecorded (MidiClip& clip, const TempoMap& map, const std::vector<RecordedNote>& notes,
                  const std::vector<RecordedEvent>& events, juce::UndoManager& um)
{
    // Sequence positions are beats counted from the clip's content start: with content starting at
    // beat 8, a note at beat 9.5 is stored at 1.5.
    const auto contentStart = clip.getContentStartBeat();

    for (const auto& n : notes)
    {
        const auto startBeat = map.toBeats (n.start);
        // The length is the difference of two converted times, so a tempo change under the note is
        // accounted for. The floor of 0.001 beat keeps a note whose on and off share a time from
        // having no length.
        clip.getSequence().addNote (n.pitch, startBeat - contentStart,
                                    std::max (1.0e-3, map.toBeats (n.end) - startBeat), n.velocity, 0, &um);
    }

    for (const auto& e : events)
        clip.getSequence().addControllerEvent (map.toBeats (e.time) - contentStart, e.type, e.value, &um, e.note);
}

/** Takes out the notes and events that start inside range, from every MIDI clip of the track there. */
void removeRecordedIn (AudioTrack& track, TimeRange range, const TempoMap& map, juce::UndoManager& um)
{
    for (auto* c : track.getClips())
        if (auto* midi = dynamic_cast<MidiClip*> (c); midi != nullptr && midi->getPosition().time.overlaps (range))
        {
            auto& sequence = midi->getSequence();
            // Converts a stored beat back to edit time before testing it. Only the start counts,
            // so a note that begins before range and sounds into it stays.
            const auto inside = [&] (double beat)
            { return range.contains (map.toTime (midi->getContentStartBeat() + beat)); };

            // Walks a copy of the pointer list, because removeNote changes the sequence's own list
            // during the loop. The controller events below need the same.
            for (auto* note : juce::Array<MidiNote*> (sequence.getNotes()))
                if (inside (note->getStartBeat()))
                    sequence.removeNote (*note, &um);

            for (auto* event : juce::Array<MidiControllerEvent*> (sequence.getControllerEvents()))
                if (inside (event->getBeatPosition()))
                    sequence.removeControllerEvent (*event, &um);
        }
}

/** What a MIDI take holds when it ends at stopSeconds: its notes (a held one ending then) and events, and the time
    its clip spans; none when nothing was played. */
struct MidiTake
{
    std::vector<RecordedNote> notes;
    std::vector<RecordedEvent> events;
    TimeRange range;
};

// Shared by the live preview and the final take, so both apply the same end and range rules. The
// caller passes the audible position as stopSeconds.
std::optional<MidiTake> collectTake (const std::vector<InputDeviceInstance::RecordedMidi>& messages,
                                     const EditPlaybackContext::RecordingSettings& settings, double stopSeconds)
{
    if (messages.empty())
        return std::nullopt;

    // A loop take ends with the loop. Otherwise the later of the stop and the last message counts:
    // a stop at 9.8 s with a message at 10.0 s ends at 10.0.
    auto end = settings.loopRecording ? settings.loopRange.end : std::max (stopSeconds, messages.back().editTime);

    // Punch-out caps the end: with a punch range of 4 to 8 s and a stop at 9 s, held notes end at
    // 8.
    if (settings.punch && !settings.loopRecording)
        end = std::min (end, settings.loopRange.end);

    MidiTake take{collectNotes (messages, end), collectEvents (messages), {}};

    // Messages can be present and still give nothing, such as lone note-offs; returning none here
    // keeps an empty clip from being made.
    if (take.notes.empty() && take.events.empty())
        return std::nullopt;

    // A loop take spans the whole loop, however little was played. Otherwise the clip starts where
    // capture began, not at the first note, and reaches at least to the end of the last note in
    // the list.
    take.range = settings.loopRecording
                     ? settings.loopRange
                     : TimeRange::between (settings.recordSeconds,
                                           std::max (end, take.notes.empty() ? end : take.notes.back().end));
    return take;
}

// Returns the first match in the track's clip order. The end is exclusive: a clip from 4 to 8 s is
// found at 4 but not at 8.
MidiClip* findMidiClipAt (AudioTrack& track, double seconds)
{
    for (auto* c : track.getClips())
        if (auto* midi = dynamic_cast<MidiClip*> (c))
            if (const auto t = midi->getPosition().time; t.start <= seconds && seconds < t.end)
                return midi;

    return nullptr;
}
} // namespace

// Rebuilds the list while keeping the instance of each device still enabled, so its recording
// state survives. Instances not carried over are deleted on return, so pointers from an earlier
// call may no longer be valid.
juce::Array<InputDeviceInstance*> EditPlaybackContext::getAllInputs()
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    auto& devices = edit.engine.getDeviceManager();
    juce::OwnedArray<InputDeviceInstance> fresh;

    const auto take =
        [&] (InputDevice& device, std::shared_ptr<WaveInputDevice> wave, std::shared_ptr<MidiInputDevice> midi)
    {
        // Devices are matched by address. removeAndReturn hands over ownership without deleting,
        // so an instance is owned by exactly one of the two arrays at a time.
        for (int i = 0; i < inputInstances.size(); ++i)
            if (&inputInstances.getUnchecked (i)->owner == &device)
            {
                fresh.add (inputInstances.removeAndReturn (i));
                return;
            }

        fresh.add (new InputDeviceInstance (*this, device, std::move (wave), std::move (midi)));
    };

    // Wave devices are taken before MIDI ones, which gives the result its order. The shared
    // pointer goes into a new instance along with the plain reference.
    for (int i = 0; i < devices.getNumWaveInputDevices(); ++i)
        if (auto wave = devices.getSharedWaveInputDevice (i); wave != nullptr && wave->isEnabled())
            take (*wave, wave, nullptr);

    for (int i = 0; i < devices.getNumMidiInputDevices(); ++i)
        if (auto midi = devices.getSharedMidiInputDevice (i); midi != nullptr && midi->isEnabled())
            take (*midi, nullptr, midi);

    // An instance still recording keeps its place (and its device) until the recording ends, whatever the device
    // list says, so unplugging a keyboard mid-take loses nothing it played.
    for (int i = inputInstances.size(); --i >= 0;)
        if (auto* instance = inputInstances.getUnchecked (i);
            instance->recordingFifo != nullptr || instance->isRecordingMidi())
            fresh.add (inputInstances.removeAndReturn (i));

    inputInstances.swapWith (fresh); // what is left in fresh now belongs to devices that went away

    juce::Array<InputDeviceInstance*> result;

    for (auto* instance : inputInstances)
    {
        instance->updateLiveTargets(); // routing may have changed through undo
        result.add (instance);
    }

    return result;
}

// Asks the instances getAllInputs returns, wave and MIDI alike, and stops at the first with a
// recordable target. The call also refreshes inputInstances.
bool EditPlaybackContext::hasArmedInputs()
{
    for (auto* instance : getAllInputs())
        if (!instance->getRecordableTargets().isEmpty())
            return true;

    return false;
}

// Gives one pair per destination, so an input routed to two tracks appears twice. MIDI instances
// have no wave device and drop out; the shared pointer keeps the device alive for as long as the
// pair is held.
std::vector<std::pair<EditItemID, std::shared_ptr<WaveInputDevice>>> EditPlaybackContext::getMonitoredInputs()
{
    std::vector<std::pair<EditItemID, std::shared_ptr<WaveInputDevice>>> result;

    for (auto* instance : getAllInputs())
        if (const auto& wave = instance->getWaveInputDevice();
            wave != nullptr && wave->getMonitorMode() == MonitorMode::on)
            for (const auto& d : instance->getDestinations())
                result.emplace_back (d.targetID, wave);

    return result;
}

// Gives an empty File when nothing records, so callers need not test isRecordingActive first.
juce::File EditPlaybackContext::getRecordingFile (const juce::String& deviceID, EditItemID track) const
{
    return writer != nullptr ? writer->getCurrentFile (deviceID, track) : juce::File();
}

//======================================================================================================================
juce::Result EditPlaybackContext::startRecording (const RecordingSettings& settings)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    // A start during a recording reports success and changes nothing; the new settings are
    // ignored.
    if (writer != nullptr)
        return juce::Result::ok();

    auto folder = edit.getRecordingsFolder();

    // An edit that names no recordings folder records into the temporary directory.
    if (folder == juce::File())
        folder = edit.engine.getTemporaryFileManager().getTempDirectory();

    if (auto created = folder.createDirectory(); created.failed() || !folder.isDirectory())
        return juce::Result::fail ("Zellbox cannot create the recordings folder \"" + folder.getFullPathName() + "\"" +
                                   (created.failed() ? ": " + created.getErrorMessage() : juce::String()) +
                                   ". Choose a folder you can write to.");

    // A loop shorter than 0.0001 s is recorded as a plain take. captureInput uses the same
    // threshold before it wraps, so the two agree on what counts as a loop.
    const auto loopRecording = settings.loopRecording && settings.loopRange.getLength() >= 0.0001;
    // Stays local until all inputs are added. The member writer being non-null is what marks a
    // recording as active, so a failure further down leaves the context idle.
    auto fresh =
        std::make_unique<RecordingWriter> (folder, sampleRate, loopRecording, toSamples (settings.loopRange.start),
                                           &edit.engine.getRecordingThumbnailManager());
    auto list = std::make_shared<CaptureList>();

    for (auto* instance : getAllInputs())
    {
        const auto& wave = instance->getWaveInputDevice();
        const auto targets = instance->getRecordableTargets();

        // MIDI inputs have no wave device and are passed over here; they are started further down,
        // once the writer is in place.
        if (wave == nullptr || targets.isEmpty())
            continue;

        std::vector<RecordingWriter::Target> writerTargets;

        // A target whose track can no longer be found gets no file.
        for (auto id : targets)
            if (auto* track = edit.findTrackForID (id))
                writerTargets.push_back ({id, makeRecordingBaseName (track->getName(), track->getDefaultName())});

        auto fifo = std::make_shared<RecordingFifo> (wave->getNumChannels(), (int)std::ceil (fifoSeconds * sampleRate));

        // One failing input cancels the whole start: the files opened so far are deleted and the
        // FIFOs already handed to earlier instances are taken back, since getAllInputs treats a
        // set recordingFifo as a running recording.
        if (auto result = fresh->addSource (fifo, wave->getDeviceID(), std::move (writerTargets)); result.failed())
        {
            fresh->finish (0);

            for (auto& t : fresh->getTakes())
                for (auto& p : t.passes)
                    p.file.deleteFile();

            for (auto* i : inputInstances)
                i->recordingFifo.reset();

            return result;
        }

        // The instance, the writer and the capture list share this FIFO. Setting it also makes
        // getAllInputs keep the instance if its device disappears during the recording.
        instance->recordingFifo = fifo;
        list->push_back ({wave, std::move (fifo)});
    }

    // The capture window in samples, with the end exclusive. At 48000 Hz, recordSeconds 2 with a
    // punch range of 4 to 8 s gives from = max (96000, 192000) = 192000 and to = 384000.
    auto from = toSamples (std::max (0.0, settings.recordSeconds));
    auto to = std::numeric_limits<juce::int64>::max();

    if (settings.punch || loopRecording)
        from = std::max (from, toSamples (settings.loopRange.start));

    // With loop recording the window has no end; captureInput turns the position back at the loop
    // end instead.
    if (settings.punch && !loopRecording)
        to = toSamples (settings.loopRange.end);

    // From here isRecordingActive() is true, and no later step can fail.
    writer = std::move (fresh);

    for (auto* instance : inputInstances)
        if (instance->owner.isMidi() && !instance->getRecordableTargets().isEmpty())
        {
            // The MIDI window is derived from the same rounded sample positions as the audio, so
            // both kinds of take begin at the same point.
            instance->startMidiRecording (
                (double)from / sampleRate,
                loopRecording ? settings.loopRange.end
                              : (to == std::numeric_limits<juce::int64>::max() ? noEnd : (double)to / sampleRate),
                loopRecording, settings.loopRange);
            midiRecordingActive = true;
        }

    // The timer runs only when a MIDI input records; finishMidiRecording stops it.
    if (midiRecordingActive)
        startTimer (midiDrainTimer, 20);

    // Under JACK the input latency is that of what the input is connected to now: a client feeding it directly
    // has none, a sound card's capture port has its own.
    if (const auto latencyNow = edit.engine.getDeviceManager().getInputLatencySamples(); latencyNow >= 0)
        inputLatency.store (latencyNow);

    // Keeps the settings as they took effect, not as requested: loopRecording after the length
    // check and recordSeconds after clamping. collectTake builds the clip range from them, so a
    // MIDI clip starts where capture did.
    midiSettings = settings;
    midiSettings.loopRecording = loopRecording;
    midiSettings.recordSeconds = (double)from / sampleRate;
    loopRecordingActive = loopRecording;
    recordingLoopRange = settings.loopRange;
    captureFrom.store (from);
    captureTo.store (to);
    captures.publish (std::move (list));
    writer->start();
    // Must come last. captureInput reads this flag before the latency, the capture list and the
    // window, so once it sees true, everything stored above is in place.
    capturing.store (true);
    return juce::Result::ok();
}

void EditPlaybackContext::stopRecording (bool discard)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    // Stopping when nothing records does nothing, so a second stop is harmless.
    if (writer == nullptr)
        return;

    // Once the audio thread is out of its capture step it cannot push again.
    capturing.store (false);

    while (insideCapture.load())
        std::this_thread::yield();

    // Runs after the wait above, so no further audio can arrive while the writer empties the FIFOs
    // and closes its files.
    writer->finish (writerTimeoutMs);
    captures.publish (nullptr);

    for (auto* instance : inputInstances)
        instance->recordingFifo.reset();

    // Taking the writer out of the member ends the recording for isRecordingActive before any clip
    // is inserted; done keeps the takes, overrun count and errors available until the end of this
    // method.
    const auto done = std::move (writer);

    auto& um = edit.getUndoManager();

    // Opens the undo step that the audio clips and the MIDI clips below share. A discard changes
    // nothing in the edit and so needs none.
    if (!discard)
        um.beginNewTransaction ("Record");

    if (discard)
    {
        for (auto& take : done->getTakes())
            for (auto& pass : take.passes)
                pass.file.deleteFile();
    }
    else
    {
        createRecordedClips (*done);
    }

    // Called on discard too, because the MIDI inputs must still be stopped and their lost messages
    // counted.
    const auto droppedMidi = finishMidiRecording (discard);

    // Closes the "Record" step, so that the next edit does not become part of it.
    if (!discard)
        um.beginNewTransaction();

    juce::StringArray problems;

    if (droppedMidi > 0)
        problems.add (juce::String (droppedMidi) + (droppedMidi == 1 ? " MIDI message" : " MIDI messages") +
                      " could not be recorded because Zellbox was too busy to take them in time; the take is "
                      "missing them. Record the part again with fewer programs running.");

    if (const auto overruns = done->getNumOverruns(); overruns > 0)
        problems.add (juce::String (overruns) + (overruns == 1 ? " block" : " blocks") +
                      " of input could not be recorded because the disk did not keep up; the take is silent there. "
                      "Close other programs that use the disk, or record onto a faster disk.");

    problems.addArray (done->getErrors());

    if (!problems.isEmpty())
        edit.engine.getUIBehaviour().showWarningAlert ("Recording", problems.joinIntoString ("\n"));
}

// Takes the writer as a parameter because it serves both a running recording, from the member, and
// a finished one, after stopRecording has moved the member away.
std::vector<EditPlaybackContext::RecordedClip> EditPlaybackContext::clipsForTakes (const RecordingWriter& from) const
{
    std::vector<RecordedClip> clips;
    const auto seconds = [this] (juce::int64 samples) { return (double)samples / sampleRate; };

    for (auto& take : from.getTakes())
    {
        // While recording, a pass whose file is open but has nothing in it yet makes no clip.
        std::erase_if (take.passes, [] (const RecordingWriter::Pass& p) { return p.numFrames <= 0; });

        if (take.passes.empty())
            continue;

        // All passes become one clip that plays the last file. Three passes over a loop from 4 to
        // 8 s give one clip of 4 s with three takeFiles; its length is that of the loop even while
        // the last pass is still short.
        if (loopRecordingActive)
        {
            const auto& last = take.passes.back();
            const auto start = seconds (last.startSample);
            RecordedClip clip{take.trackID, last.file, {start, start + recordingLoopRange.getLength()}, {}};

            for (const auto& pass : take.passes)
                clip.takeFiles.add (pass.file);

            clips.push_back (clip);
            continue;
        }

        // Each pass becomes its own clip, as long as its frames: startSample 96000 with 48000
        // frames at 48000 Hz spans 2 to 3 s.
        for (const auto& pass : take.passes)
        {
            const auto start = seconds (pass.startSample);
            clips.push_back ({take.trackID, pass.file, {start, start + seconds (pass.numFrames)}, {}});
        }
    }

    return clips;
}

std::vector<EditPlaybackContext::RecordedClip> EditPlaybackContext::getClipsRecordedSoFar() const
{
    return writer != nullptr ? clipsForTakes (*writer) : std::vector<RecordedClip>();
}

// Builds detached clip states without an undo manager, so the edit's tracks stay untouched. The
// steps mirror finishMidiRecording, but merge and replace modes are not consulted.
std::vector<std::pair<EditItemID, juce::ValueTree>> EditPlaybackContext::getMidiClipsRecordedSoFar()
{
    std::vector<std::pair<EditItemID, juce::ValueTree>> clips;

    if (!midiRecordingActive)
        return clips;

    const auto& settings = midiSettings;
    const auto map = edit.tempoSequence.getTempoMap();

    for (auto* instance : inputInstances)
    {
        if (!instance->owner.isMidi() || !instance->isRecordingMidi())
            continue;

        // A copy, so dropping the earlier passes below does not affect what the instance has
        // recorded.
        auto messages = instance->getRecordedMidi();

        if (settings.loopRecording && !messages.empty())
        {
            // Finds the highest pass number: with messages from passes 0, 0, 1 and 2, those of
            // pass 2 remain. The check for an empty list matters, because the iterator is
            // dereferenced at once.
            const auto latest = std::max_element (messages.begin(), messages.end(),
                                                  [] (const auto& a, const auto& b) { return a.pass < b.pass; })
                                    ->pass;
            std::erase_if (messages, [latest] (const auto& m) { return m.pass != latest; });
        }

        // The audible position stands in for the stop time, so a held note grows from one call to
        // the next.
        const auto take = collectTake (messages, settings, audiblePosition.load());

        if (!take.has_value())
            continue;

        const auto& [notes, events, range] = *take;
        const auto contentStart = map->toBeats (range.start);

        for (auto id : instance->getRecordableTargets())
        {
            auto* track = dynamic_cast<AudioTrack*> (edit.findTrackForID (id));

            if (track == nullptr)
                continue;

            juce::ValueTree clip (IDs::MIDICLIP);
            edit.createNewItemID().writeID (clip, nullptr);
            clip.setProperty (IDs::name,
                              makeRecordingBaseName (track->getName(), track->getDefaultName()) + " " +
                                  juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H%M%S"),
                              nullptr);
            clip.setProperty (IDs::start, range.start, nullptr);
            clip.setProperty (IDs::length, std::max (0.001, range.getLength()), nullptr);
            auto sequence = MidiClip::createSequenceState (1);

            for (const auto& n : notes)
            {
                const auto startBeat = map->toBeats (n.start);
                sequence.appendChild (MidiNote::createState (n.pitch, startBeat - contentStart,
                                                             std::max (1.0e-3, map->toBeats (n.end) - startBeat),
                                                             n.velocity, 0),
                                      nullptr);
            }

            for (const auto& e : events)
                sequence.appendChild (
                    MidiControllerEvent::createState (map->toBeats (e.time) - contentStart, e.type, e.value, e.note),
                    nullptr);

            clip.appendChild (sequence, nullptr);
            clips.emplace_back (id, clip);
        }
    }

    return clips;
}

bool EditPlaybackContext::hasRecordingFailedToWrite() const noexcept
{
    return writer != nullptr && writer->hasFailedToWrite();
}

// Runs inside the undo step stopRecording has opened.
void EditPlaybackContext::createRecordedClips (const RecordingWriter& done)
{
    auto& um = edit.getUndoManager();

    for (const auto& recorded : clipsForTakes (done))
    {
        // A track deleted while recording: its files stay in the recordings folder.
        auto* track = dynamic_cast<AudioTrack*> (edit.findTrackForID (recorded.trackID));

        if (track == nullptr)
            continue;

        auto clip = track->insertWaveClip (recorded.file.getFileNameWithoutExtension(), recorded.file.getFullPathName(),
                                           {recorded.time, 0.0});

        // takeFiles is filled only by loop recording; a plain clip is complete once inserted. If
        // no clip could be inserted, the file is left on disk.
        if (clip == nullptr || recorded.takeFiles.isEmpty())
            continue;

        juce::StringArray sources;

        // Pass order is kept, so the last source is the file the clip plays.
        for (const auto& file : recorded.takeFiles)
            sources.add (edit.makeSourceString (file));

        clip->state.appendChild (WaveAudioClip::createTakesState (edit, sources), &um);
    }
}

int EditPlaybackContext::finishMidiRecording (bool discard)
{
    if (!midiRecordingActive)
        return 0;

    // Cleared first, so getMidiClipsRecordedSoFar returns nothing from here on and a second call
    // ends at the check above.
    midiRecordingActive = false;
    stopTimer (midiDrainTimer);
    int dropped = 0;
    // Read once, so held notes of all instruments end at the same time.
    const auto stopTime = audiblePosition.load();
    const auto map = edit.tempoSequence.getTempoMap();
    auto& um = edit.getUndoManager();
    const auto& settings = midiSettings;

    for (auto* instance : inputInstances)
    {
        if (!instance->owner.isMidi())
            continue;

        // Stops the instance and fetches its messages before the discard test, so that a discarded
        // recording ends properly too.
        const auto messages = instance->stopMidiRecording();
        dropped += instance->getNumDroppedMidiMessages();

        if (discard || messages.empty())
            continue;

        const auto* device = dynamic_cast<MidiInputDevice*> (&instance->owner);
        const auto merging = device != nullptr && device->isMergingRecordings();
        const auto replacing = device != nullptr && device->isReplacingExistingClips();

        const auto take = collectTake (messages, settings, stopTime);

        if (!take.has_value())
            continue;

        const auto& [notes, events, range] = *take;

        for (auto id : instance->getRecordableTargets())
        {
            auto* track = dynamic_cast<AudioTrack*> (edit.findTrackForID (id));

            if (track == nullptr)
                continue;

            const auto name = makeRecordingBaseName (track->getName(), track->getDefaultName()) + " " +
                              juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H%M%S");

            // Must precede adding the new notes, which start inside the same range and would
            // otherwise be removed with the old ones.
            if (replacing)
                removeRecordedIn (*track, range, *map, um);

            // Merging looks only at the start of the take. A clip that covers it is extended to
            // the end of the take if it is shorter; if none does, a new clip is made as without
            // merging.
            MidiClip* clip = merging ? findMidiClipAt (*track, range.start) : nullptr;

            if (clip != nullptr && clip->getPosition().time.end < range.end)
                clip->setEnd (range.end, false);

            MidiClip::Ptr made;

            if (clip == nullptr)
            {
                made = track->insertMIDIClip (range, name);
                clip = made.get();
            }

            if (clip == nullptr)
                continue;

            // One sequence receives everything. When loop recording is merged, the notes of all
            // passes are laid over each other.
            if (!settings.loopRecording || merging)
            {
                addRecorded (*clip, *map, notes, events, um);
                continue;
            }

            // Loop recording without merging: a take per pass, the last one current.
            std::vector<int> passes;

            // Only passes with a note-on or a kept event become takes: with content in passes 0, 2
            // and 3, the list is 0, 2, 3 and pass 1 leaves no empty take.
            for (const auto& m : messages)
                if ((m.message.isNoteOn() || isRecordedEvent (m.message)) &&
                    std::find (passes.begin(), passes.end(), m.pass) == passes.end())
                    passes.push_back (m.pass);

            std::sort (passes.begin(), passes.end());
            // An empty current sequence is used for the first pass instead of being left as a
            // blank take. With one empty take, three passes fill takes 0, 1 and 2; were it not
            // empty, they would start at take 1.
            const auto firstNewTake = clip->getNumTakes() > 0 && clip->getSequence().getNotes().isEmpty() &&
                                              clip->getSequence().getControllerEvents().isEmpty()
                                          ? clip->getNumTakes() - 1
                                          : clip->getNumTakes();

            for (size_t i = 0; i < passes.size(); ++i)
            {
                const auto take = firstNewTake + (int)i;

                if (take >= clip->getNumTakes())
                    clip->state.appendChild (MidiClip::createSequenceState (1), &um);

                // Must come before addRecorded, which writes into the clip's current sequence.
                // After the loop the last pass is therefore the current take.
                clip->setCurrentTake (take);
                std::vector<RecordedNote> notesOfPass;
                std::vector<RecordedEvent> eventsOfPass;
                std::copy_if (notes.begin(), notes.end(), std::back_inserter (notesOfPass),
                              [&] (const RecordedNote& n) { return n.pass == passes[i]; });
                std::copy_if (events.begin(), events.end(), std::back_inserter (eventsOfPass),
                              [&] (const RecordedEvent& e) { return e.pass == passes[i]; });
                addRecorded (*clip, *map, notesOfPass, eventsOfPass, um);
            }
        }
    }

    return dropped;
}

//======================================================================================================================
void EditPlaybackContext::captureInput (int numSamples) noexcept
{
    // Set before capturing is read, the reverse of stopRecording, which clears capturing and then
    // waits for this flag. Either this block sees capturing false, or stopRecording sees the flag
    // and waits for the push to finish.
    insideCapture.store (true);

    const auto* list = capturing.load() ? captures.getForAudioThread() : nullptr;

    // Read after capturing: a recording that has just started brings its latency with it.
    if (const auto latencyNow = inputLatency.load(); latencyNow != appliedInputLatency)
    {
        // Moves the input playhead by the difference only: going from 100 to 256 samples of
        // latency sets it back by 156, as a later arrival belongs to an earlier place in the edit.
        inputPosition -= latencyNow - appliedInputLatency;
        appliedInputLatency = latencyNow;
    }

    const auto from = captureFrom.load(), to = captureTo.load();
    const auto ls = toSamples (loopStart.load()), le = toSamples (loopEnd.load());
    // Besides the minimum length, le > ls is tested after rounding to samples. Bounds falling on
    // one sample would put the position back at le on each wrap, and the loop below could stop
    // advancing.
    const bool wraps = inputMayWrap && looping.load() && loopEnd.load() - loopStart.load() >= 0.0001 && le > ls;

    for (int offset = 0; offset < numSamples;)
    {
        auto len = numSamples - offset;

        // Cuts the block at the loop end: with le = 1000, position 900 and 256 samples, 100 go to
        // this pass and the other 156 follow from the loop start.
        if (wraps && inputPosition < le && inputPosition + len > le)
            len = (int)(le - inputPosition);

        if (list != nullptr)
        {
            // Clips the piece to the capture window. A piece covering 900 to 1156 with from = 1000
            // pushes 156 frames, read 100 samples further into the device block.
            const auto s = std::max (inputPosition, from), e = std::min (inputPosition + len, to);

            if (e > s)
                for (auto& input : *list)
                    input.fifo->push (input.device->getLastBlock(), offset + (int)(s - inputPosition), (int)(e - s), s,
                                      inputPass);
        }

        // Advances whether or not anything was pushed, so the input playhead is already in place
        // when a recording starts or the window opens.
        inputPosition += len;
        offset += len;

        // The increased pass number goes with the following pushes and tells the passes apart,
        // since their sample positions repeat.
        if (wraps && inputPosition == le)
        {
            inputPosition = ls;
            ++inputPass;
        }
    }

    // Must stay after the last push: stopRecording goes on to finish the writer as soon as it
    // reads false.
    insideCapture.store (false);
}

} // namespace engine
