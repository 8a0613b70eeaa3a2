#pragma once

#include "engine/EditItemID.h"
#include "engine/model/TimeRange.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace engine
{
class Edit;
class PlaybackGraph;
class RenderThreadPool;

/** What an offline render plays: which tracks and clips, at what rate and block size, over what time. */
struct OfflineRenderOptions
{
    Edit* edit = nullptr;
    juce::BigInteger tracksToDo;          // bits over Edit::getAllTracks(); empty = every track
    juce::Array<EditItemID> allowedClips; // empty = every clip; otherwise every other clip is muted
    double sampleRate = 44100.0;
    int blockSize = 512;
    TimeRange time;
    bool usePlugins = true, useMasterPlugins = true;
    EditItemID freezeTrack;              // a freeze: only this track, its chain up to its fader, nothing of the master
    bool renderInParallel = true;        // independent tracks render on the render thread pool, with the same result
    RenderThreadPool* threads = nullptr; // that pool; null for the process's own
};

/** Steps the same playback graph the device plays, as fast as it can, for an offline render.

    The graph always runs in blocks of the block size from the start of the range (less its latency), whatever
    sizes renderNext is asked for, so the samples never depend on the caller. Rendering in parallel, each track
    node renders several blocks at a time (a pass) on the pool: one hand-over per pass rather than per block, with
    the same samples as the serial render, block after block.

    create() runs on the message thread (it compiles the graph and initialises the plugins at the render rate);
    renderNext() runs on one render thread; the object is deleted on the message thread. A plugin runs in one graph
    at a time, so create() refuses while the edit's live playback context is allocated.

    The graph reads the edit's tracks and plugins, so the edit stops each of its renders when it is deleted: it
    waits for a renderNext in progress to return, then lets go of the graph. From then on renderNext gives silence
    and wasEditDeleted() is true; the render thread never waits for that, nor takes a lock.
*/
class OfflineGraphRenderer
{
public:
    /** Null, with the reason in error, when the render cannot start (no edit, an empty range, a live context). */
    static std::unique_ptr<OfflineGraphRenderer> create (const OfflineRenderOptions&, juce::String& error);

    ~OfflineGraphRenderer();

    /** Renders the next numSamples (at most the block size) of stereo audio into dest's first two channels from
        sample 0, advancing the edit time. Past the end of the range the output is silent. */
    void renderNext (juce::AudioBuffer<float>& dest, int numSamples);

    /** Samples rendered so far, and in the whole range (round (length × rate)). */
    juce::int64 getSamplesRendered() const noexcept;
    juce::int64 getTotalSamples() const noexcept;

    /** Whether the graph holds any clip or instrument that can make sound. */
    bool hasAudioSource() const noexcept;

    /** The graph's latency in samples; the renderer starts that much earlier so output lines up with the range. */
    int getLatencySamples() const noexcept;

    /** [any] True once the edit was deleted under the render; what it rendered since is silence. */
    bool wasEditDeleted() const noexcept;

    /** How many blocks a pass renders at a time: 1 for a serial render. */
    int getBlocksPerPass() const noexcept;

    /** The samples a parallel render's pass aims at (a whole number of blocks, at least one). */
    static constexpr int samplesPerPass = 65536;

    /** [message] Called by the edit as it is deleted: waits for the render thread to leave renderNext and releases
        the graph. */
    void stopForDeletedEdit();

private:
    struct Pimpl;
    explicit OfflineGraphRenderer (std::unique_ptr<Pimpl>);
    std::unique_ptr<Pimpl> pimpl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OfflineGraphRenderer)
};

} // namespace engine
