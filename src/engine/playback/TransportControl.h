#pragma once

#include "engine/model/TimeRange.h"
#include "engine/playback/PlayheadSnapshot.h"

#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>

namespace engine
{
class Edit;
class Engine;
class EditPlaybackContext;

/** An edit's transport: play, stop, record, the position, the loop range, punch and the click.

    Commands are synchronous on the message thread: after stop(); setPosition (p); play(); isPlaying() is true and
    getPosition() returns p at once, and the audio thread follows at its next block start. While playing,
    getPosition() is the audible position. The settings live in the edit's TRANSPORT tree, written without undo.
    A change message goes out when play, stop or record state changes. Message thread only. Owned by its Edit.
*/
class TransportControl : public juce::ChangeBroadcaster
{
public:
    explicit TransportControl (Edit&);
    ~TransportControl() override;

    Edit& edit;

    /** Allocates the playback context if needed, primes the clip readers and starts. MMC is not built; the flag is
        accepted and ignored. */
    void play (bool justSendMMCIfEnabled = false);

    /** Starts recording: refused while no input is record-enabled onto an audio track unless
        allowRecordingIfNoInputsArmed, and when the recordings folder or a file in it cannot be made (the message
        names the folder). From a stop it counts in Engine::getCountInMode() bars first (the playhead starts that much
        earlier, below zero if need be) and capture starts exactly at the record point. */
    juce::Result record (bool justSendMMCIfEnabled = false, bool allowRecordingIfNoInputsArmed = false);

    /** Stops, sends note-offs to every instrument and writes the position; clearDevices also empties the tracks'
        live MIDI FIFOs. A recording ends here: its clips are on their tracks (one transaction "Record") when this
        returns, or its files are deleted with discardRecordings. */
    void stop (bool discardRecordings = false, bool clearDevices = false, bool canSendMMCStop = true);

    bool isPlaying() const noexcept { return playing; }
    bool isRecording() const noexcept { return recording; }
    bool isCountingIn() const;

    /** Where the playhead stood when playback last started (a recording's record point, not the count-in before
        it); 0 before the first start. Set by play() and record() at once, before any change message. */
    double getLastPlayStart() const noexcept { return lastPlayStart; }

    /** Seconds; the audible position while playing (below zero during a count-in). */
    double getPosition() const;

    /** Clamped to 0..172800 s; while playing, a jump. */
    void setPosition (double seconds);

    /** Writes the position into TRANSPORT (the edit's flush calls it); nothing while playing. */
    void writePositionToState();

    /** Stored ordered, clamped to 0..172800 s. */
    TimeRange getLoopRange() const;
    void setLoopRange (TimeRange);

    /** Looping takes effect only when the loop range is at least 0.1 ms long. */
    bool isLooping() const;
    void setLooping (bool);

    /** Punch in and out at the loop range. */
    bool isPunchEnabled() const;
    void setPunchEnabled (bool);

    bool isClickEnabled() const;
    void setClickEnabled (bool);
    float getClickGain() const;
    void setClickGain (float);

    /** The live playback context: made here, freed for renders and freezing. Allocating it cancels a freeze of the
        edit that is still running, and waits for it to stop. */
    void ensureContextAllocated (bool alwaysReallocate = false);
    void freePlaybackContext();
    EditPlaybackContext* getCurrentPlaybackContext() const noexcept { return context.get(); }

    /** [any] The audio thread's playhead after its last block (a stopped default when there is no context). */
    PlayheadSnapshot getPlayheadSnapshot() const noexcept;

    static void stopAllTransports (Engine&, bool discardRecordings, bool clearDevices);

    static constexpr double maxPosition = 172800.0;

private:
    juce::ValueTree state;
    juce::CachedValue<double> storedPosition, loopStart, loopEnd;
    juce::CachedValue<bool> looping, punch, clickEnabled;
    juce::CachedValue<float> clickGain;

    std::unique_ptr<EditPlaybackContext> context;
    bool playing = false, recording = false, countInRequested = false;
    double position = 0.0;        // where the message thread last put the playhead
    juce::uint64 lastCommand = 0; // until the audio thread has applied it, position is the answer
    double lastPlayStart = 0.0;

    void pushSettingsToContext();
    void playFrom (double startSeconds, bool countIn, double recordSeconds);
    bool contextHasCaughtUp() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportControl)
};

} // namespace engine
