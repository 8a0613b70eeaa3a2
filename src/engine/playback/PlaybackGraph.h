#pragma once

#include "engine/EditItemID.h"
#include "engine/model/AudioClipBase.h"
#include "engine/model/AudioTrack.h"
#include "engine/playback/LevelMeasurer.h"
#include "engine/plugins/MidiMessageArray.h"

#include <memory>
#include <vector>

namespace engine
{
class ClipStreamReader;
class Edit;
class TempoMap;

/** One stretch of a block the graph renders: contiguous edit time from editSample on. A loop wrap splits a block in
    two. Timestamps of MIDI are offsets from startSample. */
struct GraphSegment
{
    int startSample = 0, numSamples = 0;
    juce::int64 editSample = 0; // the edit position of startSample, in samples at the graph's rate (may be < 0)
    bool playing = false;       // clips play only while the transport plays
    bool jumped = false;        // first segment after a start, a relocation or a loop wrap
    bool drainLiveMidi = false; // the block's first segment takes the tracks' live MIDI
    bool allNotesOff = false;   // stop: every instrument gets CC123 and CC64 = 0
    bool resetPlugins = false;  // play start or relocation: plugins reset before they run
    const TempoMap* tempoMap = nullptr;
};

//======================================================================================================================
/** Plays one wave clip into a track buffer: offset, speed ratio (resampled by 4-point interpolation, or copied when
    the source lines up with the output), time loops, gain and fades. Audio thread only after construction. */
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
    };

    WaveClipNode (const Description&, std::shared_ptr<ClipStreamReader>, double sampleRate, int blockSize);

    /** [audio] Adds the clip's part of the segment into buffer. */
    void process (juce::AudioBuffer<float>& buffer, const GraphSegment&) noexcept;

    /** [message] Where the reader should be loaded for a transport position. */
    juce::int64 getSourceFrameFor (double editSeconds) const noexcept;

    const Description& getDescription() const noexcept { return desc; }
    const std::shared_ptr<ClipStreamReader>& getReader() const noexcept { return reader; }

    /** The gain of a fade shape at x in 0..1. */
    static float fadeGain (AudioFadeCurve, double x) noexcept;

private:
    Description desc;
    std::shared_ptr<ClipStreamReader> reader;
    const double sampleRate;
    double fileRate = 0.0, step = 1.0, loopStartFrame = 0.0, loopLengthFrames = 0.0;
    juce::int64 clipStartSample = 0, clipEndSample = 0;
    int maxChunk = 0;
    juce::AudioBuffer<float> scratch;

    double sourceFrameAt (juce::int64 editSample) const noexcept;
    void renderChunk (juce::AudioBuffer<float>&, int destStart, int num, juce::int64 editSample) noexcept;
};

//======================================================================================================================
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

    MidiClipNode (EditItemID clipID, std::vector<Event> sortedEvents, juce::uint16 channelsUsed);

    /** [audio] Adds the events of the segment; after a jump, CC123 on each channel the clip uses first. */
    void process (MidiMessageArray&, const GraphSegment&, double sampleRate) noexcept;

    const std::vector<Event>& getEvents() const noexcept { return events; }
    EditItemID getClipID() const noexcept { return clipID; }

private:
    const EditItemID clipID;
    const std::vector<Event> events;
    const juce::uint16 channels;
};

//======================================================================================================================
/** One plugin of a chain as the graph runs it. */
struct GraphPlugin
{
    Plugin::Ptr plugin;
    bool enabled = true;
    bool clearsInput = false; // an instrument: MIDI in, no audio in
};

/** One audio track: its clips, its chain and its audible gain (mute and solo, ramped over 5 ms). */
class TrackNode
{
public:
    TrackNode (AudioTrack::Ptr, int blockSize);

    AudioTrack::Ptr track;
    std::vector<std::unique_ptr<WaveClipNode>> waveClips;
    std::vector<std::unique_ptr<MidiClipNode>> midiClips;
    std::vector<GraphPlugin> plugins;
    int latencySamples = 0;

    /** [any] 0 or 1; the audio thread ramps towards it. */
    std::atomic<float> audibleTarget{1.0f};

    /** [audio] Renders the track's segment into its buffer and adds it into dest. */
    void process (juce::AudioBuffer<float>& dest, const GraphSegment&, double sampleRate, bool isRendering) noexcept;

    /** [audio] The track's own signal of the last segment (before the audible gain). */
    const juce::AudioBuffer<float>& getBuffer() const noexcept { return buffer; }

    void jumpToTarget() noexcept { audibleCurrent = audibleTarget.load(); }

private:
    juce::AudioBuffer<float> buffer;
    MidiMessageArray midi;
    float audibleCurrent = 1.0f;
};

//======================================================================================================================
/** A compiled edit: the ordered list of track nodes, the master chain and the master fader. Built by GraphBuilder on
    the message thread, then run by one audio (or render) thread at a time.

    Nothing in it touches a value tree, a file or the heap while it runs. It holds Plugin::Ptrs, so a plugin lives as
    long as any graph that uses it.
*/
class PlaybackGraph
{
public:
    PlaybackGraph (double sampleRate, int blockSize, bool isRendering);
    ~PlaybackGraph();

    const double sampleRate;
    const int blockSize;
    const bool isRendering;

    std::vector<std::unique_ptr<TrackNode>> tracks;
    std::vector<GraphPlugin> masterPlugins;
    Plugin::Ptr masterVolume;
    int latencySamples = 0;
    bool hasAudioSource = false;

    /** Where master levels go (post master volume); may be null. Set before the graph is published. */
    LevelMeasurer* masterLevels = nullptr;

    /** [audio] Renders one segment of the block into output (replacing what is there). */
    void process (juce::AudioBuffer<float>& output, const GraphSegment&) noexcept;

    /** [message] Every plugin the graph runs, in order (tracks first, then master). */
    std::vector<Plugin::Ptr> getPlugins() const;

    /** [message] The live reader of a clip's file, for the next graph to keep. */
    std::shared_ptr<ClipStreamReader> findReader (EditItemID clip, const juce::File&) const;

    /** [message] The track node of an audio track, or null. */
    TrackNode* findTrackNode (const AudioTrack&) const;

private:
    MidiMessageArray masterMidi;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaybackGraph)
};

} // namespace engine
