/*
 * Renders one track offline, from time zero to the end of its last clip plus a limited plugin
 * tail, into a stereo 32-bit WAV. start() does the work that can be refused early, which is
 * measuring the length, building the graph and opening the file, and then hands graph and writer
 * to a background job. The job renders in short steps, commits the file once the last sample is
 * written and leaves its outcome in result, from which the completion callback builds the answer
 * for the caller.
 */
#include "engine/playback/TrackFreezer.h"

#include "engine/Engine.h"
#include "engine/EngineAssert.h"
#include "engine/devices/DeviceManager.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/playback/OfflineGraphRenderer.h"
#include "engine/render/CheckedAudioFileWriter.h"
#include "platform/CallSlot.h"

namespace engine
{
namespace
{
/** Renders the freeze graph into the checked writer, a few blocks per step. Made and deleted on the message thread
    (the graph holds the track's plugins); its steps run on a pool thread. */
class FreezeJob : public ThreadPoolJobWithProgress
{
public:
    FreezeJob (const juce::String& trackNameIn, std::unique_ptr<OfflineGraphRenderer> graphIn,
               std::unique_ptr<CheckedAudioFileWriter> outputIn, int blockSizeIn)
        : ThreadPoolJobWithProgress ("Freezing \"" + trackNameIn + "\"")
        , trackName (trackNameIn)
        , graph (std::move (graphIn))
        , output (std::move (outputIn))
        , block (2, blockSizeIn)
        , blockSize (blockSizeIn)
    {
    }

    ~FreezeJob() override
    {
        output.reset(); // removes the temporary file of a freeze that did not finish
        graph.reset();
    }

    // One call renders at most 16 blocks, with 512 frames each 8192 samples or about 0.17 s of
    // audio at 48 kHz, and then asks to be run again. The graph keeps the count of samples
    // rendered, so the next call carries on where this one ended.
    JobStatus runJob() override
    {
        // Looked at once per step, before rendering. A cancel that arrives during the last step
        // therefore does not stop the commit, and result stays ok.
        if (shouldExit())
        {
            output->discard();
            result = juce::Result::fail ("The freeze of \"" + trackName + "\" was cancelled.");
            return jobHasFinished;
        }

        const auto total = graph->getTotalSamples();

        for (int i = 0; i < TrackFreezer::blocksPerStep && graph->getSamplesRendered() < total; ++i)
        {
            // The last block is cut to what is left: 1000 samples in blocks of 512 give 512 and
            // then 488.
            const auto n = (int)std::min<juce::int64> (blockSize, total - graph->getSamplesRendered());
            graph->renderNext (block, n);

            if (!output->write (block, 0, n))
                return failWith (output->getError());
        }

        if (graph->getSamplesRendered() < total)
        {
            progress = (float)((double)graph->getSamplesRendered() / (double)total);
            return jobNeedsRunningAgain;
        }

        if (!output->commit())
            return failWith (output->getError());

        progress = 1.0f;
        result = juce::Result::ok();
        return jobHasFinished;
    }

    float getCurrentTaskProgress() override { return progress.load(); }
    bool canCancel() const override { return true; }

    /** What the freeze came to; read on the message thread once the job has finished. */
    juce::Result result = juce::Result::fail ("The freeze stopped before it began.");

private:
    // A failure ends the job with the same status as success, so result is the one place that
    // tells them apart.
    JobStatus failWith (const juce::String& reason)
    {
        result = juce::Result::fail ("Could not freeze \"" + trackName + "\". " + reason +
                                     " Check that the disk has space.");
        return jobHasFinished;
    }

    juce::String trackName;
    std::unique_ptr<OfflineGraphRenderer> graph;
    std::unique_ptr<CheckedAudioFileWriter> output;
    juce::AudioBuffer<float> block;
    int blockSize;
    // Atomic because the pool thread sets it in runJob() while another thread may ask for the
    // progress.
    std::atomic<float> progress{0.0f};
};
} // namespace

juce::File TrackFreezer::getFreezeFile (const AudioTrack& track)
{
    // The name depends on the track's ID alone, so freezing a track again targets the same file
    // within the edit's folder.
    return track.edit.engine.getTemporaryFileManager()
        .getTempFolderForEdit (track.edit)
        .getChildFile ("freeze_" + track.itemID.toString() + ".wav");
}

// An ok result says only that the job was queued. A failure returned from here does not reach
// onDone and leaves startedJob untouched.
juce::Result TrackFreezer::start (AudioTrack& track, Callback onDone, BackgroundJobManager::JobID* startedJob)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    auto& edit = track.edit;
    double end = 0.0;

    for (auto* clip : track.getClips())
        end = std::max (end, clip->getEnd());

    double tail = 0.0;

    // Tails are added up, as for plugins that feed one another: 3 s and 4 s allow 7 s of ringing.
    // A negative tail counts as none.
    for (auto* plugin : track.pluginList.getPlugins())
        tail += std::max (0.0, plugin->getTailLengthSeconds());

    if (end <= 0.0)
        return juce::Result::fail ("\"" + track.getName() + "\" has nothing to freeze.");

    const auto deviceRate = edit.engine.getDeviceManager().getSampleRate();

    OfflineRenderOptions options;
    options.edit = &edit;
    options.freezeTrack = track.itemID;
    options.sampleRate = deviceRate > 0.0 ? deviceRate : 44100.0;
    options.blockSize = 512;
    // Clips ending at 30 s with 14 s of tails render up to 40 s. The limit also keeps an infinite
    // tail from making the render endless.
    options.time = {0.0, end + std::min (tail, maxTailSeconds)};
    options.useMasterPlugins = false;
    // One track gains nothing from parallel passes, and block by block its progress and a cancel stay prompt.
    options.renderInParallel = false;

    juce::String error;
    auto graph = OfflineGraphRenderer::create (options, error);

    if (graph == nullptr)
        return juce::Result::fail ("Could not freeze \"" + track.getName() + "\": " + error);

    // Asked before the writer is made, so a track without a source is refused before a file is
    // opened.
    if (!graph->hasAudioSource())
        return juce::Result::fail ("\"" + track.getName() + "\" has nothing to freeze.");

    auto output = std::make_unique<CheckedAudioFileWriter> (getFreezeFile (track));
    juce::WavAudioFormat wav;

    if (!output->openFile() || !output->startWriter (wav, options.sampleRate, 2, 32))
        return juce::Result::fail (
            "Could not freeze \"" + track.getName() + "\". " +
            (output->getError().isNotEmpty() ? output->getError() : juce::String ("The WAV writer refused.")));

    // The job gets the block size the graph was created with, so renderNext() is not asked for
    // more frames than the options named.
    auto job = std::make_unique<FreezeJob> (track.getName(), std::move (graph), std::move (output), options.blockSize);

    const auto id = edit.engine.getBackgroundJobs().addJob (
        std::move (job),
        [onDone = std::move (onDone), name = track.getName()] (ThreadPoolJobWithProgress& finished, bool wasCancelled)
        {
            // A freeze cancelled after its file was in place still counts; one stopped before its first step says
            // it was cancelled.
            auto result = static_cast<FreezeJob&> (finished).result;
            wasCancelled = wasCancelled && result.failed();

            // result is a copy, so a job stopped before its first step can have its initial
            // failure text replaced here.
            if (wasCancelled)
                result = juce::Result::fail ("The freeze of \"" + name + "\" was cancelled.");

            zell::callSlot (onDone, result, wasCancelled);
        },
        {&edit, true});

    if (startedJob != nullptr)
        *startedJob = id;

    return juce::Result::ok();
}

} // namespace engine
