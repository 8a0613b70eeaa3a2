// The live callback of a 16-track edit at 48 kHz and 256-sample blocks: each track plays a looped stereo wave clip
// (every other one resampled from 44.1 kHz) through its fader, pan and meter, inside a 10 s transport loop. With the
// argument 1, every track also sends post-fader to one of two buses, returned by a reverb and a delay track. The
// counter budget_share is the callback's cost as a share of the block's real-time period (0.05 = 5 %).
//
// The 32-track case times every callback and reports the median and p99 share of the block beside its peer from the
// same run: a plain loop that applies a gain to 32 stereo buffers and sums them (the least any mixer can do), and
// the ratio of the two medians. Target: median at most 4 % of the block.

#include "Percentile.h"
#include "engine/Engine.h"
#include "engine/EngineBehaviour.h"
#include "engine/model/Edit.h"
#include "engine/model/WaveAudioClip.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "engine/audio/ClipStreamReader.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/PluginCache.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "engine/PluginManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
constexpr int blockSize = 256;
constexpr double sampleRate = 48000.0;

struct NoDevices : public engine::EngineBehaviour
{
    bool autoInitialiseDeviceManager() override { return false; }
};

juce::File writeSine (double rate, double frequency)
{
    auto file =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("zellbox-bench-" + juce::String ((int)rate) + "-" + juce::String ((int)frequency) + ".wav");
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 24, {}, 0));
    juce::AudioBuffer<float> buffer (2, (int)(rate * 4.0));

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i,
                              0.25f * (float)std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));

    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}

using benchsupport::percentile;

/** The peer: 32 stereo buffers, each scaled by a gain and summed into the output, timed block by block. */
std::vector<double> plainGainAndSumBlocks (int numTracks, int numBlocks)
{
    juce::AudioBuffer<float> sources (numTracks * 2, blockSize), output (2, blockSize);
    juce::Random random (1);

    for (int ch = 0; ch < sources.getNumChannels(); ++ch)
        for (int i = 0; i < blockSize; ++i)
            sources.setSample (ch, i, random.nextFloat() - 0.5f);

    std::vector<double> seconds;
    seconds.reserve ((size_t)numBlocks);

    for (int b = 0; b < numBlocks; ++b)
    {
        const auto started = std::chrono::steady_clock::now();
        output.clear();

        for (int t = 0; t < numTracks; ++t)
            for (int ch = 0; ch < 2; ++ch)
                output.addFrom (ch, 0, sources, t * 2 + ch, 0, blockSize, 0.25f + 0.01f * (float)t);

        benchmark::DoNotOptimize (output.getReadPointer (0)[b % blockSize]);
        seconds.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count());
    }

    return seconds;
}

void liveCallback (benchmark::State& state, int numTracks, bool withSends, bool timeBlocks)
{
    juce::MessageManager::getInstance();
    engine::Engine engine (nullptr, nullptr, std::make_unique<NoDevices>());
    engine.getPluginManager().registerEngineBuiltInTypes();

    {
        engine::Edit::Options options{engine, engine::Edit::createEmptyEditState ("0.1.0"), {}};
        auto edit = engine::Edit::createEdit (options);
        const juce::File files[]{writeSine (48000.0, 220.0), writeSine (44100.0, 330.0)};

        for (int t = 0; t < numTracks; ++t)
        {
            auto track = edit->insertNewAudioTrack ({nullptr, edit->getAudioTracks().getLast()});
            auto clip = track->insertWaveClip ("Loop", files[t % 2].getFullPathName(), {{0.0, 2.0}, 0.0});
            clip->setLoopRange ({0.0, 2.0});
            clip->setLength (20.0, false);
            clip->setFadeIn (0.05);
            track->getVolumePlugin()->setVolumeDb (-12.0f);
            track->getVolumePlugin()->setPan (t % 2 == 0 ? -0.3f : 0.3f);

            if (withSends)
            {
                auto send = track->pluginList.insertPlugin (
                    edit->getPluginCache().createNewPlugin (engine::AuxSendPlugin::xmlTypeName, {}), -1);
                dynamic_cast<engine::AuxSendPlugin&> (*send).setBusNumber (t % 2);
            }
        }

        if (withSends)
            for (const auto* type : {"reverb", "delay"})
            {
                const auto bus = edit->getAudioTracks().size() - numTracks;
                auto track = edit->insertNewAudioTrack ({nullptr, edit->getAudioTracks().getLast()});
                auto ret = track->pluginList.insertPlugin (
                    edit->getPluginCache().createNewPlugin (engine::AuxReturnPlugin::xmlTypeName, {}), 0);
                dynamic_cast<engine::AuxReturnPlugin&> (*ret).setBusNumber (bus);
                track->pluginList.insertPlugin (edit->getPluginCache().createNewPlugin (type, {}), 1);
            }

        auto& transport = edit->getTransport();
        transport.setLoopRange ({0.0, 10.0}); // the clips play for as long as the benchmark runs
        transport.setLooping (true);
        transport.ensureContextAllocated();
        auto* context = edit->getCurrentPlaybackContext();
        context->deviceAboutToStart (sampleRate, blockSize, 0, 0);
        transport.play();
        context->primeReaders (0.0, 2000);

        juce::AudioBuffer<float> output (2, blockSize);
        engine::DeviceBlock block;
        block.outputs = output.getArrayOfWritePointers();
        block.numOutputs = 2;
        block.numSamples = blockSize;
        block.sampleRate = sampleRate;

        float peak = 0.0f;
        std::vector<double> blockTimes;
        blockTimes.reserve (timeBlocks ? 1 << 20 : 0);
        const auto started = std::chrono::steady_clock::now();

        for (auto _ : state)
        {
            const auto blockStarted = std::chrono::steady_clock::now();

            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::clear (block.outputs[ch], blockSize);

            context->renderBlock (block);
            ++block.blockCounter;
            peak = std::max (peak, juce::FloatVectorOperations::findMaximum (block.outputs[0], blockSize));

            if (timeBlocks && blockTimes.size() < blockTimes.capacity())
                blockTimes.push_back (
                    std::chrono::duration<double> (std::chrono::steady_clock::now() - blockStarted).count());
        }

        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
        const auto blockSeconds = blockSize / sampleRate;
        state.counters["budget_share"] = elapsed.count() / ((double)state.iterations() * blockSeconds);

        if (timeBlocks)
        {
            const auto peer = plainGainAndSumBlocks (numTracks, (int)std::max<size_t> (1000, blockTimes.size()));
            const auto median = percentile (blockTimes, 0.5) / blockSeconds;
            const auto peerMedian = percentile (peer, 0.5) / blockSeconds;
            state.counters["median_share"] = median;
            state.counters["p99_share"] = percentile (blockTimes, 0.99) / blockSeconds;
            state.counters["peer_median_share"] = peerMedian;
            state.counters["peer_p99_share"] = percentile (peer, 0.99) / blockSeconds;
            state.counters["ratio_to_peer"] = peerMedian > 0.0 ? median / peerMedian : 0.0;
        }

        state.counters["peak"] = peak; // the edit did play
        state.counters["underruns"] = 0;

        for (auto& track : context->getCurrentGraph()->tracks)
            for (auto& clip : track->waveClips)
                state.counters["underruns"] += clip->getReader()->getNumUnderruns();
        context->deviceStopped();
        transport.freePlaybackContext();
    }
}

void liveCallback16Tracks (benchmark::State& state)
{
    liveCallback (state, 16, state.range (0) != 0, false);
}

void liveCallback32Tracks (benchmark::State& state)
{
    liveCallback (state, 32, false, true);
}
} // namespace

BENCHMARK (liveCallback16Tracks)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (liveCallback32Tracks)->Unit (benchmark::kMicrosecond);
