#pragma once

#include "engine/EditItemID.h"
#include "engine/audio/ClipStreamReader.h"
#include "engine/audio/TimeStretcher.h"
#include "engine/audio/WarpTimeManager.h"
#include "engine/model/AudioClipBase.h"
#include "engine/model/AudioTrack.h"
#include "engine/playback/LevelMeasurer.h"
#include "engine/plugins/MidiMessageArray.h"

#include <array>
#include <limits>
#include <memory>
#include <vector>

namespace engine
{
class Edit;
class PlaybackGraph;
class RenderThreadPool;
class TempoMap;
class WaveInputDevice;

/** One stretch of a block the graph renders: contiguous edit time from editSample on. A loop wrap splits a block in
    two. Timestamps of MIDI are offsets from startSample. */
struct GraphSegment
{
    int startSample = 0, numSamples = 0;
    int inputStart = 0;         // where startSample sits in the device's input block (live input monitoring)
    juce::int64 editSample = 0; // the edit position of startSample, in samples at the graph's rate (may be < 0)
    bool playing = false;       // clips play only while the transport plays
    bool jumped = false;        // first segment after a start, a relocation or a loop wrap
    bool drainLiveMidi = false; // the block's first segment takes the tracks' live MIDI
    bool allNotesOff = false;   // stop: every instrument gets CC123 and CC64 = 0
    bool resetPlugins = false;  // play start or relocation: plugins reset before they run
    juce::int64 loopStartSample = 0, loopEndSample = 0; // the transport loop while it is on, else both 0
    const TempoMap* tempoMap = nullptr;
};

//======================================================================================================================
/** A fixed delay of a stereo signal, in place: delay compensation at summing points and for bypassed plugins.
    prepare and continueFrom on the message thread; process and clear on the audio thread.

    What the delay holds lives apart from the line, so the graph that replaces a playing one can go on from the
    previous line's samples instead of starting silent (continueFrom): the old graph's last block and the new
    graph's first follow each other on the one audio thread, so the two never run at once. */
class DelayLine
{
public:
    void prepare (int delaySamples);
    int getDelay() const noexcept { return delay; }

    /** [message] Takes over what a line of the same length in the graph being replaced holds. */
    void continueFrom (const DelayLine& previous) noexcept;

    void process (juce::AudioBuffer<float>&, int start, int numSamples) noexcept;
    void clear() noexcept;

private:
    struct State
    {
        juce::AudioBuffer<float> ring;
        int writePos = 0;
    };

    std::shared_ptr<State> state;
    int delay = 0;
};

/** A fixed delay of a track's MIDI: an instrument's notes wait as long as the audio routed into its track does.
    Events keep their order and their sub-block timing. The store is allocated by prepare; events beyond its
    capacity are dropped. Threads and continueFrom as DelayLine. */
class MidiDelayLine
{
public:
    void prepare (int delaySamples, int capacity = 16384);
    int getDelay() const noexcept { return delay; }

    void continueFrom (const MidiDelayLine& previous) noexcept;

    /** [audio] Replaces the segment's MIDI (offsets from its start) with what is due in it. */
    void process (MidiMessageArray&, int numSamples) noexcept;
    void clear() noexcept;

private:
    struct Pending
    {
        double due = 0.0; // on the line's own sample clock
        MidiMessageArray::Event event;
    };

    struct State
    {
        std::vector<Pending> ring;
        size_t head = 0, count = 0;
        double clock = 0.0;
    };

    std::shared_ptr<State> state;
    int delay = 0;
};

//======================================================================================================================
/** A band-limited interpolator for a clip played at another rate than its file: windowed-sinc taps whose cut-off
    follows the ratio, so a clip played faster does not alias. The tap table is made once for the process. Any
    thread, no allocation. */
class SincResampler
{
public:
    /** How many source frames each side of an output sample a step (source frames per output frame) reads. */
    static int getHalfWidth (double step) noexcept;

    /** The stereo output sample at source position x (relative to the arrays' start) for a step; the arrays must
        hold the half-width on each side of x. */
    static void interpolate (const float* left, const float* right, double x, double step, float& outLeft,
                             float& outRight) noexcept;

    static constexpr int zeroCrossings = 8;
};

/** The taps of SincResampler for one step, laid out by phase in float so that an output sample costs one pass of
    multiply-adds over the source: the taps of the two phases around the position are blended, then summed with
    each channel. Made for a clip on the message thread (it allocates); interpolate from any thread. */
class PolyphaseSincTable
{
public:
    explicit PolyphaseSincTable (double step);

    /** The stereo output sample at source position x (relative to the arrays' start), as SincResampler gives it
        for this table's step; the arrays must hold SincResampler::getHalfWidth (step) frames each side of x. */
    void interpolate (const float* left, const float* right, double x, float& outLeft, float& outRight) const noexcept;

    /** Phases between two source frames (the table holds one more row, the next frame's phase 0). */
    static constexpr int numPhases = 256;

private:
    int tapsEachSide = 1;
    std::vector<float> rows; // (numPhases + 1) rows of 2 * tapsEachSide taps
};

//======================================================================================================================
/** Plays one wave clip into a track buffer: offset, speed ratio, auto-tempo (the clip's beats on the edit's),
    warp markers, time and beat loops, gain and fades. Gain and fade lengths are atomics, so a change reaches the
    running graph without a rebuild. Audio thread only after construction, except the setters [message].

    Content time (seconds on the clip's own axis) is followed either by a plain read, band-limited resampling or a
    copy when the source lines up with the output, or, when the clip keeps its pitch apart from its speed, through a
    TimeStretcher followed by the same resampler. The stretcher only ever changes length: a pitch shift is a longer
    stretch read back faster, so no new shift asks Rubber Band for the filter it makes on the heap, and a loop wrap
    or a jump resets it without allocating. */
class WaveClipNode
{
public:
    struct Description
    {
        EditItemID clipID;
        double startSeconds = 0.0, endSeconds = 0.0, offsetSeconds = 0.0;
        double speedRatio = 1.0;
        double loopStartSeconds = 0.0, loopLengthSeconds = 0.0; // looping when the length > 0
        float gain = 1.0f;
        double fadeInSeconds = 0.0, fadeOutSeconds = 0.0;
        AudioFadeCurve fadeInType = AudioFadeCurve::linear, fadeOutType = AudioFadeCurve::linear;
        // A speed-ramp fade changes the read speed (0 to 1 in, 1 to 0 out, like tape) instead of the gain.
        FadeBehaviour fadeInBehaviour = FadeBehaviour::gainFade, fadeOutBehaviour = FadeBehaviour::gainFade;

        TimeStretcher::Mode stretchMode = TimeStretcher::disabled;

        // Auto-tempo: the edit's beats drive the content through the source's tempo, and loops are in beats.
        bool autoTempo = false;
        double sourceBeatsPerSecond = 0.0, contentStartBeat = 0.0;
        double loopStartBeats = 0.0, loopLengthBeats = 0.0;
        std::shared_ptr<const TempoMap> tempoMap; // the edit's tempo when the graph was made

        // Warp: content time is warp time, mapped to source time by these markers (in order); empty for none.
        std::vector<WarpMarker> warpMarkers;

        float semitones = 0.0f; // the clip's own pitch change plus its transpose

        // Auto-pitch: the shift added from each time on, in time order (before the first, the first's).
        struct PitchChange
        {
            double startSeconds = 0.0;
            float semitones = 0.0f;
        };
        std::vector<PitchChange> autoPitch;
    };

    WaveClipNode (const Description&, std::shared_ptr<ClipStreamReader>, double sampleRate, int blockSize);
    ~WaveClipNode();

    /** [audio] Adds the clip's part of the segment into the first outputChannels (1 or 2) of buffer; a mono file
        goes into each of them. With replace, writes it over what is there instead: only for a segment the clip
        fills whole (fillsWhole). */
    void process (juce::AudioBuffer<float>& buffer, const GraphSegment&, int outputChannels = 2,
                  bool replace = false) noexcept;

    /** [audio] Whether process writes every sample of the segment, so the buffer need not be cleared for it. */
    bool fillsWhole (const GraphSegment&) const noexcept;

    /** 1 for a mono file, else 2. */
    int getNumSourceChannels() const noexcept { return sourceChannels; }

    /** [any] The source frames the read-ahead window wants with the playhead at an edit sample: the part of the clip
        within 10 s ahead (continued from the start of the transport loop, when one is given) and 2 s behind. */
    ClipStreamReader::Window getWindowAt (juce::int64 editSample, juce::int64 loopStartSample = 0,
                                          juce::int64 loopEndSample = 0) const noexcept;

    /** [message] Continuous values, heard from the next block (gain ramps over it). */
    void setGain (float linearGain) noexcept { gainTarget.store (linearGain); }
    void setFades (double fadeInSeconds, double fadeOutSeconds) noexcept;

    const Description& getDescription() const noexcept { return desc; }
    const std::shared_ptr<ClipStreamReader>& getReader() const noexcept { return reader; }

    /** Whether the clip can go through the stretcher (made for it at construction). */
    bool hasStretcher() const noexcept { return stretcher != nullptr; }

    /** The gain of a fade shape at x in 0..1. */
    static float fadeGain (AudioFadeCurve, double x) noexcept;

    /** The shortest and longest output over input duration the stretcher is asked for; beyond them a clip plays at
        the limit. */
    static constexpr double minTimeRatio = 0.25, maxTimeRatio = 4.0;

    /** [any] The clip's content time, in seconds and not folded into its loop, at an edit time. */
    double contentTimeAt (double editSeconds) const noexcept;
    /** [any] The source time a content time plays: folded into the loop, then through the warp markers. */
    double sourceTimeOfContent (double contentSeconds) const noexcept;

private:
    Description desc;
    std::shared_ptr<ClipStreamReader> reader;
    const double sampleRate;
    double fileRate = 0.0, step = 1.0, loopStartFrame = 0.0, loopLengthFrames = 0.0;
    juce::int64 clipStartSample = 0, clipEndSample = 0;
    int maxChunk = 0, halfWidth = 1, sourceChannels = 2, outputChannels = 2;
    static constexpr juce::int64 noWindow = std::numeric_limits<juce::int64>::min();
    juce::int64 windowInterval = 1, windowAt = noWindow; // where the last window was published
    juce::int64 windowLoopStart = 0, windowLoopEnd = 0;
    juce::AudioBuffer<float> scratch;
    PolyphaseSincTable sinc;
    std::atomic<float> gainTarget{1.0f};
    std::atomic<double> fadeIn{0.0}, fadeOut{0.0};
    float gainNow = 1.0f;

    // Content that is not a straight line of the edit time (auto-tempo or warp) is followed piece by piece.
    bool linearContent = true;
    double contentLoopStart = 0.0, contentLoopLength = 0.0; // the loop on the content axis, seconds

    // The stretched path: source frames go in at feedContent, the stretcher's output collects in stretched (with
    // the resampler's history in front) and is read at stretchedPos, step by step per output frame.
    std::unique_ptr<TimeStretcher> stretcher;
    juce::AudioBuffer<float> feed, stretched;
    int stretchedCount = 0, stretchedHistory = 0;
    double stretchedPos = 0.0;
    double feedContent = 0.0, heardContent = 0.0;
    juce::int64 nextStretchedSample = noWindow;
    bool stretching = false;
    int stretchLookahead = 0; // source frames the stretcher may hold beyond what is heard
    int stretchHalfWidth = 1;
    bool pitched = false; // some shift is not 0: the stretcher plays the whole clip
    bool rampsIn = false, rampsOut = false;
    std::vector<double> stretchSteps; // the resampler steps the clip's pitches need, each with its table
    std::vector<PolyphaseSincTable> stretchTables;

    double sourceFrameAt (juce::int64 editSample) const noexcept;
    double foldContent (double contentSeconds) const noexcept;
    double rampedTime (double editSeconds) const noexcept;
    int samplesInRampPiece (juce::int64 editSample, int num) const noexcept;
    double warpSlopeAt (double foldedContent) const noexcept;
    double sourceOfFolded (double foldedContent) const noexcept;
    double nextContentBoundary (double foldedContent) const noexcept;
    double pitchFactorAt (float semitones, double sourceSpeed) const noexcept;
    float semitonesAt (juce::int64 editSample) const noexcept;
    int samplesToPitchChange (juce::int64 editSample, int num) const noexcept;
    const PolyphaseSincTable& tableFor (double resampleStep) const noexcept;
    double contentSpeedAt (juce::int64 editSample, int num) const noexcept;
    void addEditRange (ClipStreamReader::Window&, juce::int64 from, juce::int64 to, double leadSeconds) const noexcept;
    void addContentRange (ClipStreamReader::Window&, double from, double to, double leadSeconds,
                          double secondsPerContent) const noexcept;
    bool wantsStretcher (juce::int64 editSample, int num) const noexcept;
    int samplesToLoopEnd (juce::int64 editSample, int num) const noexcept;
    void renderChunk (juce::AudioBuffer<float>&, int destStart, int num, juce::int64 editSample, float gainFrom,
                      float gainTo, bool replace) noexcept;
    void renderStretchedChunk (juce::AudioBuffer<float>&, int destStart, int num, juce::int64 editSample,
                               float gainFrom, float gainTo, bool replace) noexcept;
    void restartStretcher (juce::int64 editSample) noexcept;
    void feedStretcher (double contentSpeed, float semitones) noexcept;
    void addWithGainAndFades (juce::AudioBuffer<float>&, int destStart, int num, juce::int64 editSample,
                              float gainFrom, float gainTo, float* const* out, bool replace) noexcept;
};

//======================================================================================================================
/** What a start, a jump or a loop wrap brings back on each channel: the last bank, program, pitch wheel and
    controllers 0..119 before the play position. The clips of a track fill it in the order they start, so a later
    clip's value wins; it is then sent bank first, because a program change picks its sound from the bank selected
    before it. Fixed storage: clear, set and addTo never allocate (audio thread). */
class ControllerChase
{
public:
    static constexpr int numControllers = 120; // 120..127 are channel modes, never chased

    void clear() noexcept;

    /** [audio] Keeps a message if it is one the chase brings back. */
    void set (const juce::uint8* data) noexcept;

    /** [audio] Per channel: CC0 and CC32 (bank), program, pitch wheel, then the other controllers in order. */
    void addTo (MidiMessageArray&, double sampleOffset) const noexcept;

    /** Whether a message is one the chase brings back. */
    static bool isChased (const juce::uint8* data) noexcept;

private:
    std::array<std::array<juce::int8, numControllers>, 16> controllers{};
    std::array<juce::int8, 16> program{};
    std::array<juce::int16, 16> pitchWheel{};
    juce::uint16 channels = 0;
};

/** Plays one MIDI clip's events, compiled to edit beats, into a track's MIDI. Audio thread only after
    construction. */
class MidiClipNode
{
public:
    struct Event
    {
        double beat = 0.0;
        juce::uint8 data[3]{};
        juce::uint8 size = 3;
    };

    MidiClipNode (EditItemID clipID, double startBeat, std::vector<Event> sortedEvents, juce::uint16 channelsUsed);

    /** [audio] Adds the events of the segment. */
    void process (MidiMessageArray&, const GraphSegment&, double sampleRate) noexcept;

    /** [audio] Puts the clip's last chased values before a beat into the chase. */
    void chase (ControllerChase&, double beforeBeat) const noexcept;

    const std::vector<Event>& getEvents() const noexcept { return events; }
    EditItemID getClipID() const noexcept { return clipID; }
    double getStartBeat() const noexcept { return startBeat; }

private:
    const EditItemID clipID;
    const double startBeat;
    const std::vector<Event> events;
    std::vector<Event> chasedEvents; // the controllers, programs and pitch wheel among events, made once
    const juce::uint16 channels;
};

//======================================================================================================================
/** One plugin of a chain as the graph runs it. Aux sends and returns are run by the graph itself: a send adds the
    signal at its place into its bus, a return adds its bus. */
struct GraphPlugin
{
    Plugin::Ptr plugin;
    bool enabled = true;
    bool clearsInput = false;         // an instrument: MIDI in, no audio in
    int latencySamples = 0;           // kept as a delay when bypassed
    int sendBus = -1, returnBus = -1; // an active aux send or return
    AutomatableParameter* sendGain = nullptr;
    float lastSendGain = -1.0f;
    std::unique_ptr<DelayLine> delay;    // bypass latency, a send's alignment to its bus, or a return's bus alignment
    std::unique_ptr<DelayLine> ownDelay; // a return whose bus comes later than the track's own signal

    /** A plugin whose width is not the graph's two channels runs in a buffer of its own width, made when the graph
        is built: a mono plugin gets the two sides mixed and its one channel goes back to both; a wider one gets
        silence on its extra inputs and its extra outputs are dropped. */
    std::unique_ptr<juce::AudioBuffer<float>> ownBuffer;

    /** [message] Gives the plugin its own buffer when its width asks for one. */
    void prepareWidth (int blockSize);

    /** [audio] Runs the plugin on the context's stereo buffer, through its own buffer when it has one. */
    void apply (const PluginRenderContext&) noexcept;
};

/** The aux buses of a graph: one stereo buffer per bus that something returns. */
struct GraphBuses
{
    std::array<juce::AudioBuffer<float>, 32> buffers;
    std::array<int, 32> latency{};
    std::array<bool, 32> used{};
};

/** One audio track or submix folder: its clips (or freeze file), what other nodes route into it, its chain and its
    audible gain (mute and solo, ramped over 5 ms), summed into its destination or the master. A segment may be
    longer than the graph's block size (an offline render's pass): it is rendered in pieces of at most a block, each
    with the node's curves read at its end, exactly as the same blocks one after another would be. */
class TrackNode
{
public:
    /** Buffers for segments of up to blockSize × blocksPerPass samples. */
    TrackNode (Track::Ptr, int blockSize, int blocksPerPass = 1);

    Track::Ptr track;
    AudioTrack* audioTrack = nullptr; // null for a submix folder
    std::vector<std::unique_ptr<WaveClipNode>> waveClips;
    std::vector<std::unique_ptr<MidiClipNode>> midiClips;
    std::vector<GraphPlugin> plugins;
    TrackNode* destination = nullptr; // null: the master
    bool hasInstrument = false, playsFreezeFile = false;
    bool monoContent = false; // every clip (or the freeze file) is mono: rendered once, then copied to both sides
    bool inRender = true;     // false for a node a render of chosen tracks leaves out
    bool sendsOnly = false;   // in a render only for its sends: its own output is not summed
    bool fed = true;          // some node is routed into this one's input (else the input stays silent)
    std::vector<std::shared_ptr<WaveInputDevice>> monitoredInputs; // heard through the chain, live only

    /** The chain's parameters with curves, read at each piece's end while reading is on. */
    std::vector<AutomatableParameter::Ptr> automatedParameters;

    int latencySamples = 0; // of the chain alone
    int inputLatency = 0;   // what arrives from the nodes routed here (the own content is delayed to it)
    int outputLatency = 0;  // at the node's output, before the alignment to its destination
    DelayLine contentDelay, outputDelay;
    MidiDelayLine midiDelay; // an instrument's notes, by the input latency
    ControllerChase chase;   // sent after every jump; the MIDI clips are in the order they start

    /** [any] 0 or 1; the audio thread ramps towards it. */
    std::atomic<float> audibleTarget{1.0f};

    /** [audio] Clears the input the feeding nodes add into. */
    void clearInput (int start, int numSamples) noexcept
    {
        if (fed)
            input.clear (start, numSamples);
    }

    /** [audio] Renders the track's segment and adds it into its destination's input, or into master. */
    void process (juce::AudioBuffer<float>& master, PlaybackGraph&, const GraphSegment&) noexcept;

    /** [audio] process in two halves: render touches only the node's own buffers (and the buses, when its chain
        sends or returns), sumInto adds the result into the destination's input or into master. */
    void render (PlaybackGraph&, const GraphSegment&) noexcept;
    void sumInto (juce::AudioBuffer<float>& master, const GraphSegment&) noexcept;

    /** [audio] sumInto for the pieces [firstPiece, endPiece) of the segment alone (a piece is a block). */
    void sumPiecesInto (juce::AudioBuffer<float>& master, const GraphSegment&, int firstPiece, int endPiece) noexcept;

    /** Whether the chain sends into or returns from an aux bus, which ties the node to the order of the others. */
    bool usesBuses() const noexcept;

    /** [audio] The track's own signal of the last segment (before the audible gain). */
    const juce::AudioBuffer<float>& getBuffer() const noexcept { return buffer; }

    void jumpToTarget() noexcept { audibleCurrent = audibleTarget.load(); }

private:
    friend class PlaybackGraph;

    const int blockSize;
    juce::AudioBuffer<float> buffer, input, scratch;
    MidiMessageArray midi;
    float audibleCurrent = 1.0f;
    std::vector<std::pair<float, float>> pieceGains; // the audible ramp of each piece, from render to sumInto

    // An offline render's pass on a pool: the earlier nodes this one waits for (those routed into it, then those
    // sharing an aux bus with it), the ones it sums into its input itself, and the last pass it has finished.
    std::vector<int> waitsFor;
    std::vector<TrackNode*> feeders;
    std::atomic<juce::uint64> passesDone{0};

    void renderPiece (GraphBuses&, const GraphSegment&, double sampleRate, bool isRendering, float& audibleTo) noexcept;
    void runChain (GraphBuses&, const PluginRenderContext&, bool resetPlugins, float audibleFrom,
                   float audibleTo) noexcept;
};

//======================================================================================================================
/** A compiled edit: the ordered list of track nodes, the master chain and the master fader. Built by GraphBuilder on
    the message thread, then run by one audio (or render) thread at a time; a render may share each pass out to the
    render thread pool's threads.

    Nothing in it touches a value tree, a file or the heap while it runs. It holds Plugin::Ptrs, so a plugin lives as
    long as any graph that uses it.
*/
class PlaybackGraph
{
public:
    /** An offline render may process up to blocksPerPass blocks in one segment. */
    PlaybackGraph (double sampleRate, int blockSize, bool isRendering, int blocksPerPass = 1);
    ~PlaybackGraph();

    const double sampleRate;
    const int blockSize;
    const bool isRendering;
    const int maxSegmentSamples; // blockSize × blocksPerPass

    std::vector<std::unique_ptr<TrackNode>> tracks;
    std::vector<GraphPlugin> masterPlugins;
    Plugin::Ptr masterVolume;
    GraphBuses buses;
    int latencySamples = 0;
    bool hasAudioSource = false;

    /** The master chain's parameters with curves, evaluated at each piece's end while reading is on (a track's
        are its node's). */
    std::vector<AutomatableParameter::Ptr> automatedParameters;
    const std::atomic<bool>* readAutomation = nullptr;

    /** [message] Takes the graph's share of its plugins: a plugin is deinitialised when the last graph holding it
        is destroyed. Called once the plugin lists are complete. */
    void acquirePlugins();

    /** Where master levels go (post master volume); may be null. Set before the graph is published. */
    LevelMeasurer* masterLevels = nullptr;

    /** For a live graph at rest while stopped (GraphRest): whether some track hears a monitored input, and how long
        its output must stay quiet before it rests. Set before the graph is published. */
    bool hearsInputs = false;
    double quietSecondsBeforeRest = 1.0;

    /** [audio] Renders one segment (at most maxSegmentSamples) into output, replacing what is there. */
    void process (juce::AudioBuffer<float>& output, const GraphSegment&) noexcept;

    /** [message] For a render: shares each segment's track nodes out to a pool's threads (null: one thread). A node
        starts once the nodes routed into it have finished, and after every earlier node that shares an aux bus with
        it; it adds what is routed into it itself, in graph order, and the master's inputs are added in graph order
        once all are done, so every sum keeps the serial order and the result is the same sample for sample as
        rendering the nodes one by one, at any thread count. */
    void renderInParallel (RenderThreadPool*);

    /** [audio] Reads the curves of a list of parameters at an edit time, or lets go of them while reading is off. */
    void applyAutomation (const std::vector<AutomatableParameter::Ptr>&, double editTime) const noexcept;

    /** [message] Every plugin the graph runs, in order (tracks first, then master). */
    std::vector<Plugin::Ptr> getPlugins() const;

    /** [message] The live reader of a clip's file, for the next graph to keep. */
    std::shared_ptr<ClipStreamReader> findReader (EditItemID clip, const juce::File&) const;

    /** [message] The node of an audio track or submix folder, or null. */
    TrackNode* findTrackNode (const Track&) const;

    /** [message] The node playing a clip, or null. */
    WaveClipNode* findWaveClip (EditItemID) const;

private:
    MidiMessageArray masterMidi;
    bool pluginsAcquired = false;

    RenderThreadPool* pool = nullptr;
    juce::uint64 passes = 0;
    static constexpr int samplesPerSumRun = 4096;

    void processTracks (juce::AudioBuffer<float>& output, const GraphSegment&) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaybackGraph)
};

} // namespace engine
