#pragma once

#include "engine/EditItemID.h"
#include "engine/devices/InputDevice.h"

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

    Threads: message thread. Made by EditPlaybackContext::getAllInputs.
*/
class InputDeviceInstance
{
public:
    struct Destination
    {
        EditItemID targetID;
        bool recordEnabled = false;
        int index = 0;
    };

    /** waveDevice keeps a wave input alive while an audio thread may still read it; null for MIDI. */
    InputDeviceInstance (EditPlaybackContext&, InputDevice&, std::shared_ptr<WaveInputDevice> waveDevice);
    ~InputDeviceInstance();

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

    /** The wave input behind a wave instance, null for MIDI. */
    const std::shared_ptr<WaveInputDevice>& getWaveInputDevice() const noexcept { return waveDevice; }

    /** The tracks this instance would record onto now: record-enabled targets that are unfrozen audio tracks. */
    juce::Array<EditItemID> getRecordableTargets() const;

    /** This instance's node in INPUTDEVICES, invalid until it is first routed. */
    juce::ValueTree getState() const;

private:
    friend class EditPlaybackContext;

    std::shared_ptr<WaveInputDevice> waveDevice;
    std::shared_ptr<RecordingFifo> recordingFifo; // while recording

    juce::ValueTree getOrCreateState (juce::UndoManager*);
    juce::ValueTree findDestination (EditItemID) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputDeviceInstance)
};

} // namespace engine
