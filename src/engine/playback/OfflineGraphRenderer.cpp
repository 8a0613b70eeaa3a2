/*
 * Pulls an edit's audio out of a playback graph, block by block, without a device. create checks
 * the request, builds the graph and starts a snapshot stream; the constructor then registers the
 * renderer with the edit. Each renderNext copies what is left in the Pimpl's buffer and calls pull
 * for another pass when that runs out, so the caller's block size and the graph's pass size are
 * independent. stopForDeletedEdit and renderNext settle through two atomic flags who may touch the
 * graph.
 */
#include "engine/playback/OfflineGraphRenderer.h"

#include "engine/Engine.h"
#include "engine/EngineAssert.h"
#include "engine/RealtimeSnapshot.h"
#include "engine/model/Edit.h"
#include "engine/playback/GraphBuilder.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/playback/TransportControl.h"

#include <thread>

namespace engine
{

struct OfflineGraphRenderer::Pimpl
{
    OfflineRenderOptions options;
    std::unique_ptr<PlaybackGraph> graph;
    std::shared_ptr<const TempoMap> tempoMap; // one map for the whole render
    juce::AudioBuffer<float> buffer;          // the last pass; [aheadStart, aheadEnd) not yet handed out
    int blocksPerPass = 1, aheadStart = 0, aheadEnd = 0;
    juce::int64 startSample = 0, totalSamples = 0, rendered = 0, pulled = 0;
    bool streamStarted = false;
    RealtimeSnapshotClock::StreamID stream = RealtimeSnapshotClock::noStream;
    OfflineGraphRenderer* owner = nullptr;

    // The render thread raises `rendering` around its use of the graph and then looks at `editDeleted`; the edit
    // raises `editDeleted` and then waits for `rendering` to fall. Sequentially consistent, so one of them always
    // sees the other.
    std::atomic<bool> rendering{false}, editDeleted{false};

    ~Pimpl()
    {
        releaseGraph();

        // Once the edit is deleted its pointer dangles, so it must not be called. The owner is
        // still null if creation ended before the constructor ran, when nothing was registered.
        if (!editDeleted.load() && owner != nullptr)
            options.edit->removeOfflineRender (*owner);
    }

    void releaseGraph()
    {
        graph.reset(); // deinitialises the plugins no other graph holds
        tempoMap.reset();

        // stopForDeletedEdit may have released everything before the destructor calls this again;
        // the flag keeps the stream from being stopped twice.
        if (streamStarted)
            RealtimeSnapshotClock::getInstance().streamStopped (stream);

        streamStarted = false;
    }

    /** Renders the graph's next pass into buffer, leaving out what comes before the latency. */
    void pull()
    {
        RealtimeSnapshotClock::getInstance().blockStarted (stream);

        GraphSegment seg;
        seg.numSamples = graph->maxSegmentSamples;
        seg.editSample = startSample + pulled;
        seg.playing = true;
        // The first pass alone counts as a jump; the passes after it are contiguous, and resetting
        // plugins there would cut their tails.
        seg.jumped = seg.resetPlugins = pulled == 0;
        seg.tempoMap = tempoMap.get();
        graph->process (buffer, seg);

        const auto latency = (juce::int64)graph->latencySamples;
        // With a latency of 700 and passes of 512, the first pass gives aheadStart 512, so nothing
        // is kept; the second gives 188 and keeps 324 samples; from the third on whole passes are
        // kept.
        aheadStart = (int)juce::jlimit<juce::int64> (0, seg.numSamples, latency - pulled);
        aheadEnd = seg.numSamples;
        pulled += seg.numSamples;
    }
};

std::unique_ptr<OfflineGraphRenderer> OfflineGraphRenderer::create (const OfflineRenderOptions& options,
                                                                    juce::String& error)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    if (options.edit == nullptr)
    {
        error = "There is no edit to render.";
        return {};
    }

    if (!std::isfinite (options.time.start) || !std::isfinite (options.time.end) || options.time.isEmpty())
    {
        error = "The range to render is empty.";
        return {};
    }

    // Written as a negated range so that a NaN sample rate, which fails every comparison, is
    // refused as well.
    if (!(options.sampleRate >= 8000.0 && options.sampleRate <= 384000.0) || options.blockSize <= 0 ||
        options.blockSize > 65536)
    {
        error = "The render's sample rate or block size is out of range.";
        return {};
    }

    if (options.edit->getCurrentPlaybackContext() != nullptr)
    {
        error = "The edit is still connected to the audio device. Free its playback context before rendering.";
        return {};
    }

    if (const auto job = options.edit->engine.getBackgroundJobs().findJobRunningPlugins (*options.edit);
        job.isNotEmpty())
    {
        error = job + " is still playing this edit's plugins. Wait for it to finish, or cancel it.";
        return {};
    }

    auto pimpl = std::make_unique<Pimpl>();
    pimpl->options = options;

    GraphOptions graphOptions;
    graphOptions.sampleRate = options.sampleRate;
    graphOptions.blockSize = options.blockSize;
    graphOptions.isRendering = true;
    graphOptions.tracksToDo = options.tracksToDo;
    graphOptions.allowedClips = options.allowedClips;
    graphOptions.usePlugins = options.usePlugins;
    graphOptions.useMasterPlugins = options.useMasterPlugins;
    graphOptions.freezeTrack = options.freezeTrack;
    graphOptions.renderInParallel = options.renderInParallel;
    graphOptions.threads = options.threads;
    // At a block size of 512 this is 128 blocks per pass; a block of 65536 gives 1.
    graphOptions.blocksPerPass = options.renderInParallel ? std::max (1, samplesPerPass / options.blockSize) : 1;

    // A render never starts dry: every external plugin it may play has loaded or failed first.
    ExternalPlugin::finishLoadingPlugins (*options.edit);
    pimpl->graph = GraphBuilder::build (*options.edit, graphOptions);
    pimpl->tempoMap = options.edit->tempoSequence.getTempoMap();
    pimpl->blocksPerPass = graphOptions.blocksPerPass;
    pimpl->buffer.setSize (2, pimpl->graph->maxSegmentSamples);
    pimpl->startSample = (juce::int64)std::llround (options.time.start * options.sampleRate);
    pimpl->totalSamples = (juce::int64)std::llround (options.time.getLength() * options.sampleRate);

    pimpl->stream = RealtimeSnapshotClock::getInstance().streamStarted();
    pimpl->streamStarted = true;

    return std::unique_ptr<OfflineGraphRenderer> (new OfflineGraphRenderer (std::move (pimpl)));
}

OfflineGraphRenderer::OfflineGraphRenderer (std::unique_ptr<Pimpl> p)
    : pimpl (std::move (p))
{
    // Registering here, after every check in create has passed, means that a refused render never
    // reaches the edit's list.
    pimpl->owner = this;
    pimpl->options.edit->addOfflineRender (*this);
}

void OfflineGraphRenderer::stopForDeletedEdit()
{
    ENGINE_ASSERT_MESSAGE_THREAD;
    auto& p = *pimpl;
    p.editDeleted.store (true);

    // Waits for at most the renderNext under way: a later one raises rendering, sees editDeleted
    // and leaves without using the graph.
    while (p.rendering.load())
        std::this_thread::yield();

    p.releaseGraph();
}

bool OfflineGraphRenderer::wasEditDeleted() const noexcept
{
    return pimpl->editDeleted.load();
}

OfflineGraphRenderer::~OfflineGraphRenderer() = default;

void OfflineGraphRenderer::renderNext (juce::AudioBuffer<float>& dest, int numSamples)
{
    auto& p = *pimpl;
    numSamples = juce::jlimit (0, std::min (p.options.blockSize, dest.getNumSamples()), numSamples);
    const auto channels = std::min (2, dest.getNumChannels());
    p.rendering.store (true);

    if (p.editDeleted.load())
    {
        for (int ch = 0; ch < channels; ++ch)
            dest.clear (ch, 0, numSamples);

        p.rendering.store (false);
        // The count still advances, so a caller that loops until getSamplesRendered reaches the
        // total comes to an end.
        p.rendered += numSamples;
        return;
    }

    // The rendered part is copied over whole; only what lies past the end is cleared.
    const auto n = (int)juce::jlimit<juce::int64> (0, numSamples, p.totalSamples - p.rendered);

    for (int ch = 0; ch < channels; ++ch)
        dest.clear (ch, n, numSamples - n);

    for (int done = 0; done < n;)
    {
        // A pass that lies wholly within the latency leaves both ends equal, so the loop pulls
        // again until there is something to copy.
        if (p.aheadStart == p.aheadEnd)
        {
            p.pull();
            continue;
        }

        const auto take = std::min (n - done, p.aheadEnd - p.aheadStart);

        for (int ch = 0; ch < std::min (2, dest.getNumChannels()); ++ch)
            dest.copyFrom (ch, done, p.buffer, ch, p.aheadStart, take);

        p.aheadStart += take;
        done += take;
    }

    p.rendered += numSamples;
    p.rendering.store (false);
}

juce::int64 OfflineGraphRenderer::getSamplesRendered() const noexcept
{
    // rendered also counts the silence asked for past the end, hence the cap.
    return std::min (pimpl->rendered, pimpl->totalSamples);
}

juce::int64 OfflineGraphRenderer::getTotalSamples() const noexcept
{
    return pimpl->totalSamples;
}

bool OfflineGraphRenderer::hasAudioSource() const noexcept
{
    // The graph is null after stopForDeletedEdit, so the getters that read it need the check.
    return pimpl->graph != nullptr && pimpl->graph->hasAudioSource;
}

int OfflineGraphRenderer::getBlocksPerPass() const noexcept
{
    return pimpl->blocksPerPass;
}

int OfflineGraphRenderer::getLatencySamples() const noexcept
{
    return pimpl->graph != nullptr ? pimpl->graph->latencySamples : 0;
}

} // namespace engine
