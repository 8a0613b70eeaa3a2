#pragma once

#include "engine/RealtimeSnapshot.h"
#include "engine/devices/AudioBlockRenderer.h"
#include "engine/playback/ClickGenerator.h"
#include "engine/playback/GraphRest.h"
#include "engine/playback/LevelMeasurer.h"
#include "engine/playback/PlaybackGraph.h"
#include "engine/playback/PlayheadSnapshot.h"

#include <juce_events/juce_events.h>

namespace engine
{
class Edit;
class InputDeviceInstance;
class RecordingFifo;
class RecordingWriter;
class TransportControl;
class WaveInputDevice;

/** An edit's live playback: the graph the device plays, the playhead, the click and the count-in.

    The message thread rebuilds the graph (coalesced, at most once per message-loop turn, after any structural change
    of the edit) and publishes it through a RealtimeSnapshot; the audio thread picks it up at its next block start.
    Transport commands go through an SPSC FIFO applied at block start, so the playhead never moves under a block.
    A loop wrap happens inside the block, without a gap. Mute and solo reach the graph through atomics.

    Threads: renderBlock on the audio thread (no lock, no allocation); getPlayheadSnapshot, isPlaying and
    getAudiblePosition on any thread; everything else on the message thread. TransportControl owns it.
*/
class EditPlaybackContext : public AudioBlockRenderer,
                            private juce::AsyncUpdater,
                            private juce::MultiTimer,
                            private juce::ValueTree::Listener
{
public:
    explicit EditPlaybackContext (TransportControl&);
    ~EditPlaybackContext() override;

    Edit& edit;
    TransportControl& transport;

    //==================================================================================================================
    void deviceAboutToStart (double sampleRate, int maxBlockSize, int outputLatencySamples,
                             int inputLatencySamples) override;
    void deviceStopped() override;
    void renderBlock (const DeviceBlock&) noexcept override;

    /** True between deviceAboutToStart and deviceStopped. */
    bool isPrepared() const noexcept { return prepared; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }

    //==================================================================================================================
    /** Compiles and publishes a new graph now (nothing happens before a device has started). */
    void rebuildGraphNow();

    /** Asks for a rebuild on the next message-loop turn; many calls make one rebuild. */
    void triggerRebuild();

    /** How many graphs were compiled, for checks that changes coalesce. */
    int getNumRebuilds() const noexcept { return numRebuilds; }

    /** Recomputes the tracks' audible gains after a mute or solo change. */
    void updateAudibleGains();

    /** The graph published last. */
    std::shared_ptr<const PlaybackGraph> getCurrentGraph() const { return graphs.get(); }

    //==================================================================================================================
    /** [message] Commands the audio thread applies at its next block start. Each returns its sequence number. */
    juce::uint64 postPlay (double startSeconds, bool withCountIn, double recordSeconds);
    juce::uint64 postStop();
    juce::uint64 postSetPosition (double seconds);

    /** [message] The loop and click settings, read by the audio thread each block. */
    void setLoop (bool looping, TimeRange range) noexcept;
    void setClick (bool enabled, float gain) noexcept;
    void setRecording (bool) noexcept;

    /** [message] Asks every wave clip's reader for the blocks playback from a position will want and waits, at
        most timeoutMs in total, for those of the clips due first. */
    void primeReaders (double seconds, int timeoutMs);

    /** [any] The commands the audio thread has applied so far. */
    juce::uint64 getNumCommandsApplied() const noexcept { return commandsApplied.load(); }

    /** [any] Whether the audio thread plays, and where (render position - graph latency - output latency). */
    bool isPlaying() const noexcept { return playingNow.load(); }
    bool isCountingIn() const noexcept { return countingInNow.load(); }
    double getAudiblePosition() const noexcept { return audiblePosition.load(); }

    /** [any] Whether the last block was left silent because the stopped graph had nothing to play (GraphRest). */
    bool isGraphResting() const noexcept { return restingNow.load (std::memory_order_relaxed); }

    /** [any] The playhead after the last block; the last copy read from this context when the writer interferes. */
    PlayheadSnapshot getPlayheadSnapshot() const noexcept;

    /** [any] Live MIDI for a track, heard in the next block. */
    bool injectLiveMidiMessage (AudioTrack&, const juce::MidiMessage&, MPESourceID);

    /** Master levels, after the master fader. */
    LevelMeasurer masterLevels;

    //==================================================================================================================
    /** One instance per enabled input device, wave inputs first, then MIDI; valid until the device list changes. */
    juce::Array<InputDeviceInstance*> getAllInputs();

    /** Whether any wave input would record now: a record-enabled target that is an unfrozen audio track. */
    bool hasArmedInputs();

    /** What a recording captures, in edit seconds: from recordSeconds on; with punch or loop recording only inside
        the loop range, and with loop recording one take per pass. */
    struct RecordingSettings
    {
        double recordSeconds = 0.0;
        bool punch = false, loopRecording = false;
        TimeRange loopRange;
    };

    /** Creates the recordings folder, opens a file for every armed target and starts capturing; fails naming the
        folder when it cannot. Capture lines up with what was heard: an input sample goes where the edit was audible
        when it reached the input (input, output and graph latency taken off). */
    juce::Result startRecording (const RecordingSettings&);

    /** Ends capture, waits at most 2 s for the files and makes the clips in one transaction "Record" (or deletes the
        files with discard). Blocks dropped on the way and write errors are reported through
        UIBehaviour::showWarningAlert. */
    void stopRecording (bool discard);

    bool isRecordingActive() const noexcept { return writer != nullptr; }
    juce::File getRecordingFile (const juce::String& deviceID, EditItemID track) const;

    /** [any] Loop passes heard so far: counts each time the audible position goes back while playing. */
    int getAudiblePass() const noexcept { return audiblePass.load(); }

    /** While recording: the writer, for its overrun figures and, in tests, to hold it back. */
    RecordingWriter* getRecordingWriter() const noexcept { return writer.get(); }

    /** A clip an audio recording makes on its track: one per pass, or with loop recording one over the loop whose
        takes are the passes' files, the last one playing. */
    struct RecordedClip
    {
        EditItemID trackID;
        juce::File file;
        TimeRange time;
        juce::Array<juce::File> takeFiles; // loop recording only
    };

    /** While recording: the clips the audio takes would make if the recording stopped now, as long as what has been
        written so far. Empty when nothing records. */
    std::vector<RecordedClip> getClipsRecordedSoFar() const;

    /** While recording MIDI: per target track, the clip a stop would make now of what was played so far (a new
        clip, whatever the merge and replace modes; with loop recording the latest pass), held notes ending now. */
    std::vector<std::pair<EditItemID, juce::ValueTree>> getMidiClipsRecordedSoFar();

    /** Whether a file of the running recording could no longer be written (a full disk); its take has stopped
        growing and the recording should be stopped. */
    bool hasRecordingFailedToWrite() const noexcept;

    JUCE_DECLARE_WEAK_REFERENCEABLE (EditPlaybackContext)

private:
    struct Command
    {
        enum class Type
        {
            play,
            stop,
            locate
        };

        Type type = Type::stop;
        double seconds = 0.0;
        bool countIn = false;
        ClickGenerator::CountIn countInInfo;
        juce::uint64 sequence = 0;
    };

    static constexpr int commandCapacity = 64;
    juce::AbstractFifo commandFifo{commandCapacity};
    std::array<Command, (size_t)commandCapacity> commands{};
    juce::uint64 nextSequence = 0;
    std::atomic<juce::uint64> commandsApplied{0};

    RealtimeSnapshot<PlaybackGraph> graphs;
    bool prepared = false, streamRunning = false;
    RealtimeSnapshotClock::StreamID stream = RealtimeSnapshotClock::noStream;
    double sampleRate = 44100.0;
    int blockSize = 512, outputLatency = 0;
    int numRebuilds = 0;
    juce::AudioBuffer<float> renderBuffer;
    ClickGenerator click;

    // Settings the message thread writes and the audio thread reads.
    std::atomic<bool> looping{false}, clickEnabled{false}, recording{false};
    std::atomic<double> loopStart{0.0}, loopEnd{0.0};
    std::atomic<float> clickGain{0.6f};

    // The audio thread's own playhead.
    bool playing = false, pendingJump = false, pendingReset = false, pendingNotesOff = false, countingIn = false;
    juce::int64 position = 0; // the next sample to render, at the device rate

    // A stopped graph with nothing to play rests (the audio thread's).
    GraphRest rest;
    const PlaybackGraph* restingGraph = nullptr;
    bool soundedThisBlock = false;
    std::atomic<bool> restingNow{false};
    bool isGraphWanted (const PlaybackGraph&) const noexcept;
    ClickGenerator::CountIn countIn;

    // Recording: the input's own playhead lags the render position by the latencies, so each input sample is
    // placed where the edit was heard when the sample arrived.
    struct CaptureInput
    {
        std::shared_ptr<WaveInputDevice> device;
        std::shared_ptr<RecordingFifo> fifo;
    };
    using CaptureList = std::vector<CaptureInput>;

    RealtimeSnapshot<CaptureList> captures;
    std::atomic<bool> capturing{false}, insideCapture{false};
    std::atomic<juce::int64> captureFrom{0}, captureTo{0};
    // The device's input latency: set when it starts and again when a recording starts, since under JACK it
    // follows the input's connections. The audio thread moves its input playhead when the figure changes.
    std::atomic<int> inputLatency{0};
    int appliedInputLatency = 0, appliedGraphLatency = 0;
    juce::int64 inputPosition = 0;
    int inputPass = 0;
    bool inputMayWrap = false, pendingInputReset = false;
    std::unique_ptr<RecordingWriter> writer;
    bool loopRecordingActive = false;
    TimeRange recordingLoopRange;
    juce::OwnedArray<InputDeviceInstance> inputInstances;
    std::atomic<int> audiblePass{0};
    double lastAudible = 0.0;
    bool playedLastBlock = false, midiRecordingActive = false;
    RecordingSettings midiSettings;

    void captureInput (int numSamples) noexcept;
    std::vector<std::pair<EditItemID, std::shared_ptr<WaveInputDevice>>> getMonitoredInputs();
    void createRecordedClips (const RecordingWriter&);
    std::vector<RecordedClip> clipsForTakes (const RecordingWriter&) const;

    /** Makes the MIDI takes (or drops them with discard); returns the messages lost to a full FIFO. */
    int finishMidiRecording (bool discard);

    enum TimerID
    {
        retireTimer,
        midiDrainTimer
    };

    std::atomic<bool> playingNow{false}, countingInNow{false};
    std::atomic<double> audiblePosition{0.0};
    PlayheadSeqLock playhead;

    juce::int64 toSamples (double seconds) const noexcept;
    juce::uint64 post (Command);
    void applyCommands() noexcept;
    void renderChunk (const DeviceBlock&, int chunkStart, int numSamples, PlaybackGraph&, const TempoMap&) noexcept;
    void releaseGraph();
    bool updateClipValues (const juce::ValueTree& clipState);

    void handleAsyncUpdate() override;
    void timerCallback (int timerID) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditPlaybackContext)
};

} // namespace engine
