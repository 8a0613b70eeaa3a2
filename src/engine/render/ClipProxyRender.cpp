/*
 * Renders a clip's source file into a WAV file step by step, either backwards or through a plugin
 * chain. The constructor checks the source and opens the output; each runJob call then reads one
 * step, transforms it in the shared buffer, writes it and advances framesDone, which serves as
 * both read position and progress. The last step commits the file. A failure or cancellation sets
 * the error, discards the output and marks the job finished, so further calls do nothing.
 */
#include "engine/render/ClipProxyRender.h"

#include "engine/plugins/MidiMessageArray.h"
#include "engine/render/CheckedAudioFileWriter.h"

namespace engine
{
namespace
{
constexpr int pluginBlockSize = 512;
}

ClipProxyRender::ClipProxyRender (const juce::String& jobName, Kind kindToMake,
                                  std::unique_ptr<juce::AudioFormatReader> source, const juce::File& dest,
                                  std::vector<Plugin::Ptr> effects)
    : ThreadPoolJobWithProgress (jobName)
    , kind (kindToMake)
    , reader (std::move (source))
    , destination (dest)
    , plugins (std::move (effects))
{
    // With an unreadable source, output stays null, and the first runJob call ends the job with
    // this error.
    if (reader == nullptr || reader->sampleRate <= 0.0 || reader->lengthInSamples <= 0)
    {
        error = "The clip's audio file cannot be read.";
        return;
    }

    output = std::make_unique<CheckedAudioFileWriter> (destination);
    juce::WavAudioFormat wav;
    const auto channels = (int)juce::jmax (1u, reader->numChannels);

    if (!output->openFile() || !output->startWriter (wav, reader->sampleRate, channels, 32))
    {
        // A refusal by startWriter leaves the writer's error empty, hence the substitute sentence.
        error = output->getError().isNotEmpty() ? output->getError() : juce::String ("The WAV writer refused.");
        output.reset();
        return;
    }

    // Effects see at least two channels, as they do on a track.
    buffer.setSize (juce::jmax (2, channels), framesPerStep);
}

ClipProxyRender::~ClipProxyRender()
{
    output.reset(); // a render that did not finish takes its partial file with it

    // A reversing or early-failed render has not initialised its plugins, so these are skipped.
    for (auto& plugin : plugins)
        if (plugin != nullptr && plugin->isInitialised())
            plugin->deinitialise();
}

juce::ThreadPoolJob::JobStatus ClipProxyRender::runJob()
{
    if (finished)
        return jobHasFinished;

    // Ends the job for failures and cancellation; the success path at the end of the step sets its
    // flags itself.
    const auto finish = [this] (const juce::String& reason)
    {
        error = reason;
        finished = true;

        if (output != nullptr && !done)
            output->discard();

        return jobHasFinished;
    };

    if (output == nullptr)
        return finish (error);

    if (shouldExit())
        return finish ("The proxy render was cancelled.");

    // Done in the first step rather than the constructor, and only once: a reset in every step
    // would cut off echoes and other state carried across the step boundary.
    if (kind == Kind::effects && !pluginsReady)
    {
        for (auto& plugin : plugins)
        {
            plugin->initialise ({reader->sampleRate, pluginBlockSize, 0.0});
            plugin->reset();
        }

        pluginsReady = true;
    }

    const auto total = reader->lengthInSamples;
    // For 100000 frames the steps are 65536 and then 34464.
    const auto frames = (int)std::min<juce::int64> (framesPerStep, total - framesDone);
    const auto channels = (int)juce::jmax (1u, reader->numChannels);
    buffer.clear();

    if (kind == Kind::reverse)
    {
        // Reads from the end towards the start. With 100000 frames, the first step reads from
        // 34464 and the second reads 34464 frames from 0; reversing each piece then yields the
        // whole file backwards.
        reader->read (&buffer, 0, frames, total - framesDone - frames, true, channels > 1);

        for (int c = 0; c < channels; ++c)
            std::reverse (buffer.getWritePointer (c), buffer.getWritePointer (c) + frames);
    }
    else
    {
        reader->read (&buffer, 0, frames, framesDone, true, channels > 1);

        // Gives the effects the mono signal on both sides. The file has one channel, so only the
        // first is written back.
        if (channels == 1)
            buffer.copyFrom (1, 0, buffer, 0, 0, frames);

        processEffects (frames);
    }

    if (!output->write (buffer, 0, frames))
        return finish (output->getError());

    framesDone += frames;
    progress = (float)((double)framesDone / (double)total);

    if (framesDone < total)
        return jobNeedsRunningAgain;

    if (!output->commit())
        return finish (output->getError());

    done = true;
    finished = true;
    return jobHasFinished;
}

void ClipProxyRender::processEffects (int numFrames)
{
    MidiMessageArray midi;

    for (int start = 0; start < numFrames; start += pluginBlockSize)
    {
        const auto n = std::min (pluginBlockSize, numFrames - start);
        // framesDone has not yet advanced for this step, so adding the block's offset gives its
        // position from the start of the source.
        const auto seconds = (double)(framesDone + start) / reader->sampleRate;
        PluginRenderContext context;
        context.destBuffer = &buffer;
        context.bufferStartSample = start;
        context.bufferNumSamples = n;
        context.bufferForMidiMessages = &midi;
        context.editTime = {seconds, seconds + n / reader->sampleRate};
        context.isPlaying = true;
        context.isRendering = true;

        for (auto& plugin : plugins)
            if (plugin->isEnabled())
                plugin->applyToBuffer (context);

        // The plugins of one block share this list; clearing it keeps their messages from being
        // repeated in the next block.
        midi.clear();
    }
}

bool ClipProxyRender::renderNow()
{
    while (runJob() == jobNeedsRunningAgain)
    {
    }

    return done;
}

} // namespace engine
