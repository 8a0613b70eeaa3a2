#include "engine/playback/TrackFreezer.h"

#include "engine/Engine.h"
#include "engine/EngineAssert.h"
#include "engine/devices/DeviceManager.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/playback/OfflineGraphRenderer.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace engine
{

juce::File TrackFreezer::getFreezeFile (const AudioTrack& track)
{
    return track.edit.engine.getTemporaryFileManager()
        .getTempFolderForEdit (track.edit)
        .getChildFile ("freeze_" + track.itemID.toString() + ".wav");
}

juce::Result TrackFreezer::render (AudioTrack& track)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    auto& edit = track.edit;
    double end = 0.0;

    for (auto* clip : track.getClips())
        end = std::max (end, clip->getEnd());

    double tail = 0.0;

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
    options.time = {0.0, end + std::min (tail, maxTailSeconds)};
    options.useMasterPlugins = false;

    juce::String error;
    auto renderer = OfflineGraphRenderer::create (options, error);

    if (renderer == nullptr)
        return juce::Result::fail ("Could not freeze \"" + track.getName() + "\": " + error);

    if (!renderer->hasAudioSource())
        return juce::Result::fail ("\"" + track.getName() + "\" has nothing to freeze.");

    const auto target = getFreezeFile (track);
    juce::TemporaryFile temp (target);

    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer;

        if (auto stream = temp.getFile().createOutputStream())
        {
            writer.reset (wav.createWriterFor (stream.get(), options.sampleRate, 2, 32, {}, 0));

            if (writer != nullptr)
                stream.release(); // the writer owns it now
        }

        if (writer == nullptr)
            return juce::Result::fail ("Could not write the freeze file " + target.getFullPathName() +
                                       ". Check that the disk has space and the folder can be written.");

        juce::AudioBuffer<float> block (2, options.blockSize);

        while (renderer->getSamplesRendered() < renderer->getTotalSamples())
        {
            const auto n = (int)std::min<juce::int64> (options.blockSize,
                                                       renderer->getTotalSamples() - renderer->getSamplesRendered());
            renderer->renderNext (block, n);

            if (!writer->writeFromAudioSampleBuffer (block, 0, n))
                return juce::Result::fail ("Could not write the freeze file " + target.getFullPathName() +
                                           ". Check that the disk has space.");
        }
    }

    renderer.reset();

    if (!temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("Could not put the freeze file in place at " + target.getFullPathName() + ".");

    return juce::Result::ok();
}

} // namespace engine
