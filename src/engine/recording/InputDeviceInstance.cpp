/*
 * Ties one input device to the tracks of an edit. The links are child nodes of the edit's state;
 * setTarget and removeTarget change them and then refresh liveTargets, a copy for the MIDI thread
 * guarded by midiLock. handleIncomingMidiMessage gives each message an edit time, stores it in a
 * preallocated fifo while recording, and passes it to monitored tracks and live views.
 * startMidiRecording opens the capture, drainRecordedMidi moves it into pendingMidi, and
 * stopMidiRecording closes it, drains the rest and hands it all over.
 */
#include "engine/recording/InputDeviceInstance.h"

#include "engine/EngineAssert.h"
#include "engine/Identifiers.h"
#include "engine/devices/WaveInputDevice.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/recording/RecordingWriter.h"

namespace engine
{

InputDeviceInstance::InputDeviceInstance (EditPlaybackContext& c, InputDevice& device,
                                          std::shared_ptr<WaveInputDevice> wave, std::shared_ptr<MidiInputDevice> midi)
    : owner (device)
    , context (c)
    , waveDevice (std::move (wave))
    , midiDevice (std::move (midi))
{
    if (auto* midi = dynamic_cast<MidiInputDevice*> (&owner))
    {
        // Before addListener, so the first message already finds its tracks.
        updateLiveTargets();
        midi->addListener (this);
    }
}

InputDeviceInstance::~InputDeviceInstance()
{
    // Removal waits for a delivery in progress, so the MIDI thread is out of this object afterwards.
    if (auto* midi = dynamic_cast<MidiInputDevice*> (&owner))
        midi->removeListener (this);
}

juce::ValueTree InputDeviceInstance::getState() const
{
    // With no matching node the result is an invalid tree, which callers can iterate as if it were
    // empty.
    const auto devices = context.edit.state.getChildWithName (IDs::INPUTDEVICES);
    return devices.getChildWithProperty (IDs::deviceID, owner.getDeviceID());
}

juce::ValueTree InputDeviceInstance::getOrCreateState (juce::UndoManager* um)
{
    if (auto existing = getState(); existing.isValid())
        return existing;

    auto devices = context.edit.state.getChildWithName (IDs::INPUTDEVICES);

    if (!devices.isValid())
    {
        devices = juce::ValueTree (IDs::INPUTDEVICES);
        context.edit.state.appendChild (devices, um);
    }

    // The ID goes in without undo while the node is still detached; the append is the undoable
    // step, so undoing it takes the whole node away.
    juce::ValueTree instance (IDs::INPUTDEVICEINSTANCE);
    instance.setProperty (IDs::deviceID, owner.getDeviceID(), nullptr);
    devices.appendChild (instance, um);
    return instance;
}

juce::ValueTree InputDeviceInstance::findDestination (EditItemID track) const
{
    for (const auto& child : getState())
        if (child.hasType (IDs::INPUTDEVICEDESTINATION) && EditItemID::fromProperty (child, IDs::targetID) == track)
            return child;

    return {};
}

juce::Array<InputDeviceInstance::Destination> InputDeviceInstance::getDestinations() const
{
    juce::Array<Destination> result;

    // The result is a copy, which lets setTarget remove destinations while it loops over them.
    // Nodes without a valid target ID are skipped.
    for (const auto& child : getState())
        if (child.hasType (IDs::INPUTDEVICEDESTINATION))
            if (const auto id = EditItemID::fromProperty (child, IDs::targetID); id.isValid())
                result.add (
                    {id, (bool)child.getProperty (IDs::recordEnabled, false), (int)child.getProperty (IDs::index, 0)});

    return result;
}

juce::Result InputDeviceInstance::setTarget (EditItemID trackID, bool moveFromOtherTracks, juce::UndoManager* um,
                                             int index)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    auto* track = dynamic_cast<AudioTrack*> (context.edit.findTrackForID (trackID));

    if (track == nullptr)
        return juce::Result::fail ("Only audio tracks can take an input.");

    if (track->isFrozen (FreezeType::individual))
        return juce::Result::fail ("\"" + track->getName() + "\" is frozen. Unfreeze it to record onto it.");

    // Only after both checks, so a refused call leaves the other tracks' links alone.
    if (moveFromOtherTracks)
        for (const auto& d : getDestinations())
            if (d.targetID != trackID)
                removeTarget (d.targetID, um);

    auto destination = findDestination (trackID);

    if (!destination.isValid())
    {
        destination = juce::ValueTree (IDs::INPUTDEVICEDESTINATION);
        destination.setProperty (IDs::targetID, trackID.toVar(), nullptr);
        destination.setProperty (IDs::recordEnabled, false, nullptr);
        destination.setProperty (IDs::index, index, nullptr);
        getOrCreateState (um).appendChild (destination, um);
    }
    else if ((int)destination.getProperty (IDs::index, 0) != index)
    {
        // A destination that is already there keeps its recordEnabled flag.
        destination.setProperty (IDs::index, index, um);
    }

    updateLiveTargets();
    context.triggerRebuild(); // a monitored input is part of its tracks' graphs
    return juce::Result::ok();
}

bool InputDeviceInstance::removeTarget (EditItemID trackID, juce::UndoManager* um)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    auto destination = findDestination (trackID);

    if (!destination.isValid())
        return false;

    destination.getParent().removeChild (destination, um);
    updateLiveTargets();
    context.triggerRebuild();
    return true;
}

void InputDeviceInstance::setRecordingEnabled (EditItemID trackID, bool enabled, juce::UndoManager* um)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    // Arming does not alter which tracks are linked, so liveTargets needs no refresh; a track
    // without a link is ignored.
    if (auto destination = findDestination (trackID); destination.isValid())
        if ((bool)destination.getProperty (IDs::recordEnabled, false) != enabled)
            destination.setProperty (IDs::recordEnabled, enabled, um);
}

bool InputDeviceInstance::isRecordingEnabled (EditItemID trackID) const
{
    const auto destination = findDestination (trackID);
    return destination.isValid() && (bool)destination.getProperty (IDs::recordEnabled, false);
}

juce::Array<EditItemID> InputDeviceInstance::getRecordableTargets() const
{
    juce::Array<EditItemID> result;

    // Freezing is checked at the time of asking: a track frozen after it was armed drops out here
    // while its flag stays set.
    for (const auto& d : getDestinations())
        if (d.recordEnabled)
            if (auto* track = dynamic_cast<AudioTrack*> (context.edit.findTrackForID (d.targetID)))
                if (!track->isFrozen (FreezeType::individual))
                    result.addIfNotAlreadyThere (d.targetID);

    return result;
}

bool InputDeviceInstance::isRecording() const
{
    return recordingFifo != nullptr && context.isRecordingActive();
}

juce::File InputDeviceInstance::getRecordingFile (EditItemID trackID) const
{
    return isRecording() ? context.getRecordingFile (owner.getDeviceID(), trackID) : juce::File();
}

juce::Array<juce::File> InputDeviceInstance::getRecordingPassFiles (EditItemID trackID) const
{
    auto* writer = isRecording() ? context.getRecordingWriter() : nullptr;
    return writer != nullptr ? writer->getPassFiles (owner.getDeviceID(), trackID) : juce::Array<juce::File>();
}

//======================================================================================================================
void InputDeviceInstance::updateLiveTargets()
{
    if (!owner.isMidi())
        return;

    // Collected before locking, so the MIDI thread does not wait for tree lookups or allocation.
    // The lock is declared after fresh and is therefore released before the old list is destroyed.
    std::vector<LiveTarget> fresh;

    for (const auto& d : getDestinations())
        if (auto* track = dynamic_cast<AudioTrack*> (context.edit.findTrackForID (d.targetID)))
            fresh.push_back ({d.targetID, track, {}});

    const juce::ScopedLock sl (midiLock);

    // Views move over by track ID, so messages not read yet survive a change of targets.
    for (auto& t : fresh)
        for (auto& old : liveTargets)
            if (old.id == t.id)
                t.liveView = std::move (old.liveView);

    std::swap (liveTargets, fresh);
    // fresh (the old list) lets go of its tracks here, on the message thread
}

void InputDeviceInstance::attachLiveMidiReader (EditItemID target)
{
    // Call with midiLock held. False means either that the view exists or that the target is not
    // linked.
    const auto needsView = [this, target]
    {
        for (const auto& t : liveTargets)
            if (t.id == target)
                return t.liveView == nullptr;

        return false;
    };

    {
        const juce::ScopedLock sl (midiLock);

        if (!needsView())
            return;
    }

    // Made outside the lock, so the MIDI thread never waits on the heap.
    auto view = std::make_unique<LiveMidiRing> (liveViewCapacity);
    const juce::ScopedLock sl (midiLock);

    // Asked again because the lock was free in between: a view may have been attached or the
    // target may be gone, and then the new ring is dropped.
    if (needsView())
        for (auto& t : liveTargets)
            if (t.id == target)
                t.liveView = std::move (view);
}

void InputDeviceInstance::readLiveMidi (EditItemID target, juce::Array<TimedMidiMessage>& out)
{
    // The ring is made on the first read, so that read cannot return what came before it, and a
    // track nobody reads has no ring to fill.
    attachLiveMidiReader (target);
    const juce::ScopedLock sl (midiLock);

    for (auto& t : liveTargets)
        if (t.id == target && t.liveView != nullptr)
            t.liveView->moveInto (out);
}

void InputDeviceInstance::startMidiRecording (double fromSeconds, double toSeconds, bool loopRecording, TimeRange loop)
{
    // Touched outside the lock because the MIDI callback writes to the fifo and its store, not to
    // pendingMidi.
    pendingMidi.clear();
    pendingMidi.reserve (4096);
    droppedMidi.store (0);

    const juce::ScopedLock sl (midiLock);

    if ((int)capturedStore.size() != capturedMidiCapacity)
    {
        capturedStore.assign ((size_t)capturedMidiCapacity, {});
        capturedFifo.setTotalSize (capturedMidiCapacity);
    }

    capturedFifo.reset();
    midiFrom = fromSeconds;
    midiTo = toSeconds;
    loopRecordingMidi = loopRecording;
    midiLoop = loop;
    recordingMidi = true;
}

bool InputDeviceInstance::isRecordingMidi()
{
    const juce::ScopedLock sl (midiLock);
    return recordingMidi;
}

void InputDeviceInstance::drainRecordedMidi()
{
    // Runs without midiLock: the fifo allows one reader beside one writer, so drain from a single
    // thread at a time. The slots are freed when scope ends, after the copies are made.
    const auto scope = capturedFifo.read (capturedFifo.getNumReady());

    scope.forEach (
        [this] (int index)
        {
            const auto& c = capturedStore[(size_t)index];
            pendingMidi.push_back ({juce::MidiMessage (c.data, c.size, 0.0), c.editTime, c.pass});
        });
}

std::vector<InputDeviceInstance::RecordedMidi> InputDeviceInstance::stopMidiRecording()
{
    {
        // Once out of here the MIDI thread records nothing more, so the drain below takes the last of it.
        const juce::ScopedLock sl (midiLock);
        recordingMidi = false;
    }

    drainRecordedMidi();
    return std::exchange (pendingMidi, {});
}

void InputDeviceInstance::handleIncomingMidiMessage (MidiInputDevice& device, const juce::MidiMessage& message)
{
    // The edit time that was audible when the message arrived: the last block's pair, moved on by the wall clock.
    const auto playhead = context.getPlayheadSnapshot();
    auto editTime = playhead.audibleTime;
    auto pass = context.getAudiblePass();

    // For example, 10.0 s audible at wall clock 500.0 puts a message stamped 500.003 at 10.003 s.
    // When stopped, the time stays at the audible one.
    if (playhead.playing)
        editTime += message.getTimeStamp() - playhead.wallClockSeconds;

    const auto monitor = device.getMonitorMode() == MonitorMode::on;
    const juce::ScopedLock sl (midiLock);

    if (recordingMidi && playhead.playing)
    {
        // Heard after a wrap the last block did not reach yet: it belongs to the next pass.
        if (loopRecordingMidi && editTime >= midiLoop.end && midiLoop.getLength() > 0.0)
        {
            // With a loop from 4 to 8 s, 8.01 becomes 4.01 in the next pass. A single length is
            // taken off, however late the message.
            editTime -= midiLoop.getLength();
            ++pass;
        }

        const auto size = message.getRawDataSize();

        // The range is half open, so a message exactly at midiTo is left out. SysEx and anything
        // over 3 bytes is not recorded but still goes to the live targets below.
        if (editTime >= midiFrom && editTime < midiTo && size > 0 && size <= 3 && !message.isSysEx())
        {
            const auto scope = capturedFifo.write (1);

            if (scope.blockSize1 + scope.blockSize2 == 0)
            {
                // A full fifo drops the message and counts it; growing it here would make the MIDI
                // thread allocate.
                droppedMidi.fetch_add (1);
            }
            else
            {
                // A single slot lands in just one of the two blocks. It becomes readable when
                // scope ends, after its fields are filled in.
                auto& c = capturedStore[(size_t)(scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
                std::copy_n (message.getRawData(), size, c.data);
                c.size = (juce::uint8)size;
                c.editTime = editTime;
                c.pass = pass;
            }
        }
    }

    // Runs whether recording or not. midiLock is still held, so updateLiveTargets cannot swap the
    // list during the loop, and views get the edit time after any loop wrap above.
    for (auto& t : liveTargets)
    {
        if (monitor)
            t.track->injectLiveMidiMessage (message, {});

        if (t.liveView != nullptr)
            t.liveView->push (message, editTime);
    }
}

} // namespace engine
