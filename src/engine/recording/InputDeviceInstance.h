#pragma once

#include "engine/EditItemID.h"
#include "engine/devices/InputDevice.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/model/AudioTrack.h"
#include "engine/recording/LiveMidiRing.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace engine
{
class EditPlaybackContext;
class RecordingFifo;
class WaveInputDevice;

/** One input device as an edit sees it: the tracks it feeds and which of them it records onto.

    The routing lives in the edit's INPUTDEVICES tree (INPUTDEVICEINSTANCE deviceID > INPUTDEVICEDESTINATION
    targetID recordEnabled index), session state the dirty rule ignores. Every mutator takes the undo manager to
    use; the recorder passes nullptr, since undoing routing would leave the arm buttons wrong. A wave instance also
    owns the FIFO its audio reaches the "Recording" thread through while it records.

    A MIDI instance listens to its device: with monitoring on each message goes into every target track's live
    FIFO (heard on the next block), into the live view of each target a reader has attached to (the newest 4096
    short messages, in a ring made at attachment), and while recording into the take, stamped with the edit time
    that was audible when it arrived (the playhead's wall-clock pair). A recorded message goes through a
    preallocated FIFO, which the playback context drains every 20 ms into the take's pending messages, so the MIDI
    thread never allocates for a take or the live view, and the notes are there to see while recording.

    Threads: message thread, except readLiveMidi and attachLiveMidiReader [any]. Made by
    EditPlaybackContext::getAllInputs.
*/
class InputDeviceInstance : private MidiInputDevice::Listener
{
public:
    struct Destination
    {
        EditItemID targetID;
        bool recordEnabled = false;
        int index = 0;
    };

    /** waveDevice keeps a wave input alive while an audio thread may still read it, midiDevice a MIDI input while
        this instance listens to it; the one that is not this instance's device is null. */
    InputDeviceInstance (EditPlaybackContext&, InputDevice&, std::shared_ptr<WaveInputDevice> waveDevice,
                         std::shared_ptr<MidiInputDevice> midiDevice = {});
    ~InputDeviceInstance() override;

    InputDevice& owner;
    EditPlaybackContext& context;

    juce::Array<Destination> getDestinations() const;

    /** Feeds this input into an audio track; with moveFromOtherTracks it stops feeding every other track. Refuses
        tracks that are not audio tracks and frozen tracks. */
    juce::Result setTarget (EditItemID track, bool moveFromOtherTracks, juce::UndoManager*, int index = 0);

    /** False when the track was not a target. */
    bool removeTarget (EditItemID, juce::UndoManager*);

    /** Arms or disarms recording onto a target (nothing happens for a track that is not one). */
    void setRecordingEnabled (EditItemID, bool, juce::UndoManager* = nullptr);
    bool isRecordingEnabled (EditItemID) const;

    /** Whether a recording is running through this input. */
    bool isRecording() const;

    /** The file being written for a target while recording, else {}. */
    juce::File getRecordingFile (EditItemID) const;

    /** While recording, the files of a target's loop passes so far, oldest first (the one file without loop
        recording); else none. */
    juce::Array<juce::File> getRecordingPassFiles (EditItemID) const;

    /** The wave input behind a wave instance, null for MIDI. */
    const std::shared_ptr<WaveInputDevice>& getWaveInputDevice() const noexcept { return waveDevice; }

    /** The tracks this instance would record onto now: record-enabled targets that are unfrozen audio tracks. */
    juce::Array<EditItemID> getRecordableTargets() const;

    /** This instance's node in INPUTDEVICES, invalid until it is first routed. */
    juce::ValueTree getState() const;

    /** [any] From now on keeps the MIDI that reaches a target of this input for readLiveMidi; until a reader
        attaches, nothing is kept. Does nothing for a track that is not a target. */
    void attachLiveMidiReader (EditItemID target);

    /** [any] Moves the MIDI that reached a target since the last call into out (each message is given once) and
        attaches a reader to it, so a first read gives nothing unless one was attached before. */
    void readLiveMidi (EditItemID target, juce::Array<TimedMidiMessage>& out);

    /** A recorded MIDI message: its edit time and the loop pass it came in. */
    struct RecordedMidi
    {
        juce::MidiMessage message;
        double editTime = 0.0;
        int pass = 0;
    };

    /** While a MIDI take is recorded: what it holds so far (up to the last 20 ms drain), in arrival order. */
    const std::vector<RecordedMidi>& getRecordedMidi() const noexcept { return pendingMidi; }

    /** Messages of the take that found the FIFO full (nothing drained it for a long time) and were lost. */
    int getNumDroppedMidiMessages() const noexcept { return droppedMidi.load(); }

private:
    friend class EditPlaybackContext;

    struct LiveTarget
    {
        EditItemID id;
        AudioTrack::Ptr track;
        std::unique_ptr<LiveMidiRing> liveView; // null until a reader attaches
    };

    static constexpr int liveViewCapacity = 4096;

    /** A channel message as the MIDI thread hands it to the drain. */
    struct CapturedMidi
    {
        juce::uint8 data[3]{};
        juce::uint8 size = 0;
        double editTime = 0.0;
        int pass = 0;
    };

    /** Far more than 20 ms of the densest playing; it also rides out a message thread held up for seconds. */
    static constexpr int capturedMidiCapacity = 32768;

    std::shared_ptr<WaveInputDevice> waveDevice;
    std::shared_ptr<MidiInputDevice> midiDevice;
    std::shared_ptr<RecordingFifo> recordingFifo; // while recording

    // MIDI: read and written on the MIDI thread under the lock (never the audio thread).
    juce::CriticalSection midiLock;
    std::vector<LiveTarget> liveTargets;
    bool recordingMidi = false, loopRecordingMidi = false;
    double midiFrom = 0.0, midiTo = 0.0;
    TimeRange midiLoop;

    // The take's messages: pushed on the MIDI thread (producers kept apart by midiLock), drained on the message
    // thread without the lock.
    juce::AbstractFifo capturedFifo{1};
    std::vector<CapturedMidi> capturedStore;
    std::atomic<int> droppedMidi{0};
    std::vector<RecordedMidi> pendingMidi; // message thread

    /** Brings the MIDI thread's target list up to date with the destinations. */
    void updateLiveTargets();
    void startMidiRecording (double fromSeconds, double toSeconds, bool loopRecording, TimeRange loop);
    bool isRecordingMidi();

    /** [message] Moves what the MIDI thread recorded since the last call into the pending messages. */
    void drainRecordedMidi();
    std::vector<RecordedMidi> stopMidiRecording();
    void handleIncomingMidiMessage (MidiInputDevice&, const juce::MidiMessage&) override;

    juce::ValueTree getOrCreateState (juce::UndoManager*);
    juce::ValueTree findDestination (EditItemID) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputDeviceInstance)
};

} // namespace engine
