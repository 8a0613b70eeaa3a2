/*
 * Renders a range of an edit to an audio file, with checks that refuse a hopeless render before it
 * starts. RenderTask's constructor validates the parameters, opens the output, builds the graph on
 * the message thread and starts a StepWriter. Each runJob call then renders about a second into
 * one of two buffers and hands it to the StepWriter's thread, which encodes it while the next step
 * is rendered. finish waits for the last write before committing. Every failure goes through fail,
 * which keeps the first reason and discards the output.
 */
#include "engine/render/Renderer.h"

#include "engine/Engine.h"
#include "engine/model/Clip.h"
#include "engine/model/Edit.h"
#include "engine/playback/OfflineGraphRenderer.h"
#include "engine/render/CheckedAudioFileWriter.h"
#include "platform/CallSlot.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

namespace engine
{
namespace
{
/** Runs fn on the message thread and waits for it; false when the message thread would not take it. */
bool callOnMessageThread (const std::function<void()>& fn)
{
    auto* messageManager = juce::MessageManager::getInstance();

    if (messageManager->isThisTheMessageThread())
    {
        fn();
        return true;
    }

    // Stays false if the message manager returns without running the call. Capturing locals by
    // reference works because this thread is blocked until the call is over.
    bool ran = false;
    std::function<void()> call = [&]
    {
        fn();
        ran = true;
    };

    messageManager->callFunctionOnMessageThread (
        [] (void* data) -> void*
        {
            (*static_cast<std::function<void()>*> (data))();
            return nullptr;
        },
        &call);

    return ran;
}

bool isExecutableFile (const juce::File& file)
{
    // access asks whether this user may run the file, so a file lacking that permission is passed
    // over.
    return file.existsAsFile() && ::access (file.getFullPathName().toRawUTF8(), X_OK) == 0;
}

juce::String describeFile (const juce::File& file)
{
    return "\"" + file.getFullPathName() + "\"";
}

juce::String describeMegabytes (juce::int64 bytes)
{
    return juce::String ((double)bytes / (1024.0 * 1024.0), 1) + " MB";
}

/** The lame format encodes from a 16-bit WAV file it writes in the temporary folder first. */
bool encodesThroughTemporaryWav (const juce::AudioFormat& format)
{
    return dynamic_cast<const juce::LAMEEncoderAudioFormat*> (&format) != nullptr;
}
} // namespace

//======================================================================================================================
Renderer::LameLocations Renderer::LameLocations::standard()
{
    return {juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("lame"),
            juce::File ("/usr/bin/lame")};
}

juce::File Renderer::findLameEncoder (const LameLocations& locations)
{
    // The program beside the executable takes precedence over the system's. Returns an empty File
    // when neither can be run.
    for (const auto& candidate : {locations.besideExecutable, locations.system})
        if (candidate != juce::File() && isExecutableFile (candidate))
            return candidate;

    return {};
}

juce::String Renderer::bareExtension (const juce::String& extension)
{
    // Turns " .WAV " into "wav" and "..mp3" into "mp3", so callers may pass an extension with or
    // without its dot.
    auto name = extension.trim().toLowerCase();

    while (name.startsWithChar ('.'))
        name = name.substring (1);

    return name;
}

// Returns null for an unknown extension or when the MP3 encoder is absent, with the reason in
// error if the caller gave one.
std::unique_ptr<juce::AudioFormat> Renderer::createFormatForExtension (const juce::String& extension,
                                                                       juce::String* error, const LameLocations& lame)
{
    const auto name = bareExtension (extension);

    if (name == "wav")
        return std::make_unique<juce::WavAudioFormat>();

    if (name == "flac")
        return std::make_unique<juce::FlacAudioFormat>();

    if (name == "ogg")
        return std::make_unique<juce::OggVorbisAudioFormat>();

    if (name == "mp3")
    {
        const auto encoder = findLameEncoder (lame);

        if (encoder != juce::File())
            return std::make_unique<juce::LAMEEncoderAudioFormat> (encoder);

        if (error != nullptr)
            *error = "MP3 files are made by the LAME encoder, and no \"lame\" program was found beside Zellbox or "
                     "at /usr/bin/lame. Install the lame package, or render to WAV, FLAC or Ogg instead.";
        return {};
    }

    if (error != nullptr)
        *error = (name.isEmpty() ? juce::String ("A file without an extension") : "A \"." + name + "\" file") +
                 " cannot be rendered: choose a name ending in .wav, .flac, .ogg or .mp3.";
    return {};
}

// Picks the wanted depth if the format has it, else the deepest one below it, else the shallowest
// there is. With 16 and 24 on offer, 20 gives 16, 32 gives 24 and 8 gives 16. A format that lists
// no depths gets the wanted value unchanged.
int Renderer::chooseBitDepth (juce::AudioFormat& format, int wantedBitDepth)
{
    const auto depths = format.getPossibleBitDepths();

    if (depths.isEmpty() || depths.contains (wantedBitDepth))
        return wantedBitDepth;

    int best = 0;

    for (auto depth : depths)
        if (depth < wantedBitDepth)
            best = std::max (best, depth);

    if (best > 0)
        return best;

    int shallowest = depths.getFirst();

    for (auto depth : depths)
        shallowest = std::min (shallowest, depth);

    return shallowest;
}

// An estimate meant to err on the large side: sample data plus one percent plus 1 MiB. One second
// of 48000 Hz stereo at 24 bits is 288000 bytes, so the result is 288000 + 2880 + 1048576 =
// 1339456.
juce::int64 Renderer::bytesNeededFor (juce::AudioFormat& format, juce::int64 frames, int numChannels, int bitDepth)
{
    // FLAC counts as compressed in the framework, but noisy material may hardly shrink, so it is
    // budgeted like uncompressed audio. Other compressed formats are counted at one byte per
    // sample.
    const auto lossless = !format.isCompressed() || dynamic_cast<const juce::FlacAudioFormat*> (&format) != nullptr;
    // Rounds bits up to whole bytes: 24 gives 31 / 8 = 3. Depths below 8 count as 8.
    const auto bytesPerSample = lossless ? (juce::int64) (std::max (8, bitDepth) + 7) / 8 : (juce::int64)1;
    const auto samples = std::max<juce::int64> (0, frames) * std::max (1, numChannels) * bytesPerSample;
    constexpr juce::int64 fixedMargin = 1 << 20;
    return samples + samples / 100 + fixedMargin;
}

juce::String Renderer::describeLackOfSpace (const juce::File& folder, juce::int64 neededBytes, juce::int64 freeBytes)
{
    // A negative free size means it could not be determined, and then the render is allowed to
    // try. An empty string means there is no objection.
    if (freeBytes < 0 || freeBytes >= neededBytes)
        return {};

    return "The render needs about " + describeMegabytes (neededBytes) + " free, and the disk holding " +
           describeFile (folder) + " has " + describeMegabytes (freeBytes) +
           ": free some space there or choose a shorter range, then render again.";
}

juce::int64 Renderer::freeBytesIn (const juce::File& folder)
{
    struct statvfs info;

    if (::statvfs (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return -1;

    // f_bavail counts the blocks open to ordinary users, leaving out those reserved for root. Both
    // factors are widened first so the product does not overflow where the fields are 32 bits
    // wide.
    return (juce::int64)info.f_bavail * (juce::int64)info.f_frsize;
}

bool Renderer::renderToFile (const Parameters& parameters, juce::String* error)
{
    RenderTask task ("Render", parameters);

    // The task has already prepared itself in its constructor. If that failed, no progress bar is
    // shown; this also keeps a null edit from being dereferenced below, since prepare refuses it.
    if (task.errorMessage.isEmpty())
    {
        auto* engine = parameters.engine != nullptr ? parameters.engine : &parameters.edit->engine;
        engine->getUIBehaviour().runTaskWithProgressBar (task);
    }

    // Completion is set only after a successful commit, so a run that was stopped early returns
    // false even when it left no message.
    if (task.isComplete())
        return true;

    if (error != nullptr)
        *error = task.errorMessage.isNotEmpty() ? task.errorMessage
                                                : juce::String ("The render stopped before it was finished.");
    return false;
}

//======================================================================================================================
/** Writes a render's steps on a thread of its own, one at a time, so encoding and writing the file overlap the
    rendering of the next step. The render thread hands a step over and renders the next into its other buffer;
    the output is touched by this thread alone from the first hand-over until this object is deleted, which waits
    for a write in progress. */
struct Renderer::RenderTask::StepWriter
{
    explicit StepWriter (CheckedAudioFileWriter& writer)
        : output (writer)
    {
        // Started in the constructor's body, when the mutex, conditions and flags that run uses
        // have all been initialised.
        thread = std::thread ([this] { run(); });
    }

    ~StepWriter()
    {
        {
            const std::lock_guard<std::mutex> sl (lock);
            // A step still pending is handled before the thread ends, because run returns only
            // when nothing is pending. The join then guarantees that the output is no longer in
            // use.
            quitting = true;
        }

        wake.notify_all();
        thread.join();
    }

    /** Waits until the step handed over last is written; false once any write failed (the output says why). */
    bool waitUntilWritten()
    {
        std::unique_lock<std::mutex> sl (lock);
        // The predicate covers both a write that ended before this call and a spurious wake-up.
        written.wait (sl, [this] { return pending == nullptr; });
        return ok;
    }

    /** Starts writing the buffer's first numSamples; the buffer must stay as it is until waitUntilWritten. */
    void write (const juce::AudioBuffer<float>& buffer, int numSamples)
    {
        {
            const std::lock_guard<std::mutex> sl (lock);
            // Only the pointer is stored, and there is one slot: call waitUntilWritten first, or a
            // step not yet taken would be replaced and lost.
            pending = &buffer;
            pendingSamples = numSamples;
        }

        wake.notify_one();
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> sl (lock);

        for (;;)
        {
            wake.wait (sl, [this] { return quitting || pending != nullptr; });

            // Reached with nothing pending only when quitting, so a step handed over just before
            // the end is not skipped.
            if (pending == nullptr)
                return;

            const auto* buffer = pending;
            const auto numSamples = pendingSamples;
            const auto writeIt = ok;
            // Unlocked during the slow write so that the render thread can take the lock
            // meanwhile. pending stays set, which tells waitUntilWritten that the buffer is still
            // being read.
            sl.unlock();
            const auto wrote = writeIt && output.write (*buffer, 0, numSamples);
            sl.lock();
            // A failure sticks: once ok is false, writeIt is false for later steps, so they are
            // not written and ok stays false.
            ok = wrote;
            pending = nullptr;
            written.notify_all();
        }
    }

    CheckedAudioFileWriter& output;
    std::mutex lock;
    std::condition_variable wake, written;
    const juce::AudioBuffer<float>* pending = nullptr; // guarded by lock, as are the two below
    int pendingSamples = 0;
    bool ok = true, quitting = false;
    std::thread thread;
};

//======================================================================================================================
Renderer::RenderTask::RenderTask (const juce::String& name, const Renderer::Parameters& parameters,
                                  std::atomic<float>* progressToUpdateIn)
    : ThreadPoolJobWithProgress (name)
    , params (parameters)
    , progressToUpdate (progressToUpdateIn)
{
    setProgress (0.0f);
    prepare();

    if (errorMessage.isNotEmpty())
        discardOutput();
}

Renderer::RenderTask::~RenderTask()
{
    discardOutput();

    // The graph was created on the message thread and is released there too. The output is
    // discarded first, which also stops the writing thread.
    if (graph != nullptr)
        callOnMessageThread ([this] { graph.reset(); });
}

// Runs the checks that need only the parameters first, then those that touch the disk, and makes
// the part file only after all of them. Each failure returns through fail, leaving its reason in
// errorMessage for the constructor's caller.
void Renderer::RenderTask::prepare()
{
    if (params.edit == nullptr)
        return fail ("There is no edit to render.");

    if (params.engine == nullptr)
        params.engine = &params.edit->engine;

    if (params.audioFormat == nullptr)
        return fail ("No audio file format was chosen for the render.");

    // An allowance that is negative, infinite or not a number counts as none; createGraph applies
    // the same rule so both see the same length.
    const auto endAllowance = std::isfinite (params.endAllowance) ? std::max (0.0, params.endAllowance) : 0.0;
    const auto rate = params.sampleRateForAudio;

    if (!(std::isfinite (params.time.start) && std::isfinite (params.time.end)) || params.time.isEmpty())
        return fail ("The time range to render is empty: choose a range that ends after it starts.");

    // Written as a negated range so that NaN, for which every comparison is false, is refused as
    // well.
    if (!(rate >= minSampleRate && rate <= maxSampleRate))
        return fail ("A sample rate of " + juce::String (rate) + " Hz cannot be rendered: choose one from " +
                     juce::String (minSampleRate) + " to " + juce::String (maxSampleRate) + " Hz.");

    // Rounds to the nearest sample: at 48000 Hz, 0.00001 s is 0.48 samples and is refused, while
    // 0.00002 s is 0.96 and counts as one.
    if (std::llround ((params.time.getLength() + endAllowance) * rate) <= 0)
        return fail ("The time range to render is shorter than one sample.");

    auto& format = *params.audioFormat;
    numChannels = params.mustRenderInMono ? 1 : 2;

    if ((numChannels == 1 && !format.canDoMono()) || (numChannels == 2 && !format.canDoStereo()))
        return fail (format.getFormatName() + " files cannot hold " +
                     (numChannels == 1 ? juce::String ("mono") : juce::String ("stereo")) + " audio.");

    bitDepth = chooseBitDepth (format, params.bitDepth);
    blockSize = juce::jlimit (16, 16384, params.blockSizeForAudio);
    // About one second, but at least one block. At 44100 Hz with blocks of 512, a step is 86 full
    // blocks and a last one of 68 samples.
    samplesPerStep = std::max (blockSize, (int)std::ceil (rate));

    const auto& dest = params.destFile;

    if (dest == juce::File())
        return fail ("No file was chosen to render into.");

    if (dest.isDirectory())
        return fail (describeFile (dest) + " is a folder; choose a file name to render into.");

    const auto folder = dest.getParentDirectory();

    if (!folder.isDirectory() && !folder.createDirectory().wasOk())
        return fail ("The folder " + describeFile (folder) + " cannot be made, so nothing can be rendered into it.");

    // Checked before the file exists, so a render that cannot fit never fills the disk on its way to failing. The
    // part is written beside the file a link leads to, so that file's disk is the one asked.
    const auto frames = std::llround ((params.time.getLength() + endAllowance) * rate);
    const auto needed = bytesNeededFor (format, frames, numChannels, bitDepth);
    const auto writtenIn = zell::platform::PartFile::followLinks (dest).getParentDirectory();

    if (const auto refusal = describeLackOfSpace (writtenIn, needed, freeBytesIn (writtenIn)); refusal.isNotEmpty())
        return fail (refusal);

    // This format also needs room for its intermediate 16-bit WAV, which may lie on another disk
    // than the destination, so the temporary folder is checked separately.
    if (encodesThroughTemporaryWav (format))
    {
        const auto temporary = juce::File::getSpecialLocation (juce::File::tempDirectory);
        juce::WavAudioFormat wav;
        const auto wavBytes = bytesNeededFor (wav, frames, numChannels, 16);

        if (const auto refusal = describeLackOfSpace (temporary, wavBytes, freeBytesIn (temporary));
            refusal.isNotEmpty())
            return fail (refusal);
    }

    output = std::make_unique<CheckedAudioFileWriter> (dest);

    if (!output->openFile())
        return fail (output->getError());

    createGraph();

    // createGraph returns nothing and reports through errorMessage. By then fail has discarded the
    // output, so going on would only hide the real cause.
    if (errorMessage.isNotEmpty())
        return;

    if (!output->startWriter (format, rate, numChannels, bitDepth, params.metadata, params.quality))
        return fail ("The " + format.getFormatName() + " writer cannot write " + juce::String (numChannels) +
                     (numChannels == 1 ? " channel" : " channels") + " at " + juce::String (rate) + " Hz and " +
                     juce::String (bitDepth) + " bits.");

    // Two channels even for a mono file, because the graph renders stereo here and runJob mixes it
    // down.
    blockBuffer.setSize (2, blockSize);

    for (auto& step : stepBuffers)
        step.setSize (numChannels, samplesPerStep);

    // Comes last: from here on the writing thread may use output, so this thread must wait for it
    // before touching the writer again.
    stepWriter = std::make_unique<StepWriter> (*output);
}

void Renderer::RenderTask::createGraph()
{
    OfflineRenderOptions options;
    options.edit = params.edit;
    options.tracksToDo = params.tracksToDo;
    options.sampleRate = params.sampleRateForAudio;
    options.blockSize = blockSize;
    options.time = {params.time.start,
                    params.time.end +
                        (std::isfinite (params.endAllowance) ? std::max (0.0, params.endAllowance) : 0.0)};
    options.usePlugins = params.usePlugins;
    options.useMasterPlugins = params.useMasterPlugins;
    options.renderInParallel = params.renderInParallel;

    juce::String error;

    // Clip pointers are turned into IDs and the graph is built within one call on the message
    // thread, so the edit is not read from the render thread here.
    const auto ran = callOnMessageThread (
        [&]
        {
            for (auto* clip : params.allowedClips)
                if (clip != nullptr)
                    options.allowedClips.add (clip->itemID);

            graph = OfflineGraphRenderer::create (options, error);
        });

    if (!ran)
        return fail ("The render could not start because the program is shutting down.");

    if (graph == nullptr)
        return fail (error.isNotEmpty() ? error : juce::String ("The edit could not be prepared for rendering."));

    if (params.checkNodesForAudio && !graph->hasAudioSource())
        return fail (Renderer::nothingToRenderMessage);

    // The graph's own count decides when the render ends; the frame count in prepare serves only
    // for the space estimate.
    totalSamples = graph->getTotalSamples();

    if (totalSamples <= 0)
        return fail ("The time range to render is shorter than one sample.");
}

juce::ThreadPoolJob::JobStatus Renderer::RenderTask::runJob()
{
    if (finished || output == nullptr)
        return jobHasFinished;

    // Cancellation is looked at once per step, so it takes effect after at most about a second of
    // audio.
    if (shouldExit() || zell::askSlot (params.shouldStop, false))
    {
        cancelled = true;
        fail ("The render was cancelled.");
        return jobHasFinished;
    }

    const auto stepLength = (int)std::min<juce::int64> (samplesPerStep, totalSamples - samplesWritten);
    auto& stepBuffer = stepBuffers[stepIndex];
    auto* left = blockBuffer.getReadPointer (0);
    auto* right = blockBuffer.getReadPointer (1);

    for (int filled = 0; filled < stepLength;)
    {
        const auto numSamples = std::min (blockSize, stepLength - filled);

        if (numChannels == 2)
        {
            // Straight into the step: the block need not be copied again.
            juce::AudioBuffer<float> block (stepBuffer.getArrayOfWritePointers(), 2, filled, numSamples);
            // The block refers to the step buffer's memory from filled onwards, so the graph's
            // output lands in its final place.
            graph->renderNext (block, numSamples);
        }
        else
        {
            graph->renderNext (blockBuffer, numSamples);
        }

        // Checked after every block, so audio rendered from an edit that has gone is not handed to
        // the writer.
        if (graph->wasEditDeleted())
        {
            cancelled = true;
            fail ("The edit was closed while it was being rendered; nothing was saved.");
            return jobHasFinished;
        }

        if (numChannels == 1)
        {
            auto* mono = stepBuffer.getWritePointer (0, filled);
            // Mono is the average of both sides: 0.8 and 0.4 give 0.6. Halving keeps two
            // full-scale channels at full scale instead of doubling them.
            juce::FloatVectorOperations::copyWithMultiply (mono, left, 0.5f, numSamples);
            juce::FloatVectorOperations::addWithMultiply (mono, right, 0.5f, numSamples);
        }

        filled += numSamples;
    }

    // Waits for the previous step, which lives in the other buffer. Its end frees both the
    // writer's single slot and the buffer that the next call will fill. A write error therefore
    // surfaces one step late.
    if (!stepWriter->waitUntilWritten())
    {
        fail (output->getError());
        return jobHasFinished;
    }

    stepWriter->write (stepBuffer, stepLength);
    // Alternates between 0 and 1, so the next step does not overwrite the buffer being written.
    stepIndex = 1 - stepIndex;
    samplesWritten += stepLength;

    if (samplesWritten < totalSamples)
    {
        // Counts samples handed over, the last step of which may still be being written. The full
        // 1.0 is left to finish.
        setProgress ((float)((double)samplesWritten / (double)totalSamples));
        return jobNeedsRunningAgain;
    }

    finish();
    return jobHasFinished;
}

void Renderer::RenderTask::finish()
{
    finished = true;
    // The last step's result must be read before the StepWriter is deleted, and its thread must
    // have ended before commit closes the writer it was using.
    const auto allWritten = stepWriter->waitUntilWritten();
    stepWriter.reset();

    if (!allWritten)
        return fail (output->getError());

    if (!output->commit())
        return fail (output->getError());

    // Set after commit alone, so a complete task means that the file is in place.
    complete = true;
    setProgress (1.0f);
}

void Renderer::RenderTask::fail (const juce::String& reason)
{
    // A later failure does not replace the first. The reason is copied before the output is
    // discarded.
    if (errorMessage.isEmpty())
        errorMessage = reason;

    finished = true;
    discardOutput();
}

void Renderer::RenderTask::discardOutput()
{
    // Joining the thread first matters: discard deletes the writer that a write in progress is
    // still using. Calling this again finds nothing left to do, and a committed file is kept.
    stepWriter.reset(); // after the write in progress, if any

    if (output != nullptr)
        output->discard();
}

float Renderer::RenderTask::getCurrentTaskProgress()
{
    return progress.load();
}

void Renderer::RenderTask::setProgress (float newProgress)
{
    progress = newProgress;

    // Mirrors the value into the caller's atomic, which must outlive the task's last progress
    // update.
    if (progressToUpdate != nullptr)
        *progressToUpdate = newProgress;
}

} // namespace engine
