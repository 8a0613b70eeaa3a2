// Stretched playback, each figure beside a peer measured in the same run:
//
// - stretchedClipBlock: one stereo wave clip at speed 0.8 keeping its pitch (a real-time stretcher), 512-frame
//   blocks at 48 kHz through WaveClipNode: ms_per_block beside peer_ms_per_block, Rubber Band alone (the same
//   real-time stretcher at the same ratio, fed and emptied for the same 512 frames). Target: under 0.15 ms a block.
// - stretchedCallback32Tracks: the live callback of 32 looped tracks at 48 kHz and 256-sample blocks, eight of them
//   auto-tempo loops at 100 BPM in the 120 BPM edit: median and p99 shares of the block beside the shares of Rubber
//   Band's own work for the same eight stereo streams, block by block.
// - stretchedRender: an offline render of four auto-tempo clips (a 20 s file at 100 BPM in the 120 BPM edit) as a
//   multiple of real time, beside `sox IN OUT tempo 1.2` on the same file, each timed over the same audio length.

#include "Percentile.h"
#include "engine/Engine.h"
#include "engine/EngineBehaviour.h"
#include "engine/PluginManager.h"
#include "engine/audio/AudioFileManager.h"
#include "engine/audio/ClipStreamReader.h"
#include "engine/audio/TimeStretcher.h"
#include "engine/model/Edit.h"
#include "engine/model/WaveAudioClip.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/OfflineGraphRenderer.h"
#include "engine/playback/PlaybackGraph.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
// The tone files, the edits' rendering and the peers' stretchers all use this rate, so block
// lengths in seconds follow from it: 512 frames last 10.67 ms and 256 frames last 5.33 ms.
constexpr double sampleRate = 48000.0;

// The benchmarks push blocks through the engine themselves, so its device manager is not to be
// initialised on its own.
struct NoDevices : public engine::EngineBehaviour
{
    bool autoInitialiseDeviceManager() override { return false; }
};

// Writes a stereo 24-bit file of 220 Hz on the left and 330 Hz on the right and returns its path.
// The fixed random seed makes the clicks the same in every run, so timings are taken on equal
// material. The name must differ between benchmarks that need different lengths, since it alone
// tells the files apart.
juce::File writeTone (double seconds, const juce::String& name)
{
    auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-bench-" + name + ".wav");
    // A FileOutputStream on an existing file appends to it, so a file left by an earlier run has
    // to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, 2, 24, {}, 0));
    juce::AudioBuffer<float> buffer (2, (int)(sampleRate * seconds));
    juce::Random random (3);

    // A tone with a click on every beat at 100 BPM, so the stretcher has transients to keep.
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // A beat at 100 BPM is 60 / 100 = 0.6 s. The click fills the first 5 ms of it, 240 frames,
        // with noise within 0.25 either way; with the 0.2 tone the sum stays below 0.45 and cannot
        // clip.
        const auto inBeat = std::fmod (i / sampleRate, 0.6);
        const auto click = inBeat < 0.005 ? 0.5f * (random.nextFloat() - 0.5f) : 0.0f;

        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i,
                              click + 0.2f * (float)std::sin (juce::MathConstants<double>::twoPi * (220.0 + 110 * ch) *
                                                               i / sampleRate));
    }

    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    // The writer owns the stream, and its destructor on return completes the WAV header and closes
    // the file before a caller opens it.
    return file;
}

using benchsupport::percentile;

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

/** Rubber Band alone: streams of stereo source through real-time stretchers at a ratio, each emptied of block
    frames per call, timed call by call. */
struct RubberBandPeer
{
    // Needs at least one stream, because the input buffer is sized from the first stretcher. That
    // size serves them all, as each is set up with the same rate, block, channels and ratio.
    RubberBandPeer (int numStreams, int block, float ratio)
        : blockSize (block)
    {
        for (int i = 0; i < numStreams; ++i)
        {
            auto s = std::make_unique<engine::TimeStretcher>();
            s->initialise (sampleRate, blockSize, 2, engine::TimeStretcher::rubberband, true, true); // as clips use it
            s->setSpeedAndPitch (ratio, 0.0f);
            stretchers.push_back (std::move (s));
        }

        input.setSize (2, stretchers.front()->getMaxFramesNeeded());
        output.setSize (2, blockSize);
        juce::Random random (5);

        // Quiet noise rather than silence, from a fixed seed. It is filled once here, so making
        // the source costs nothing in the timed calls.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                input.setSample (ch, i, 0.2f * (random.nextFloat() - 0.5f));
    }

    // Runs the streams one after another on the calling thread. Each is fed the number of frames
    // it asks for, from the start of the same noise, until it has given a block's worth. A call
    // may return fewer frames than that, or none, hence the loop; the guard ends it after 16 calls
    // so that a stretcher giving nothing cannot hang the run.
    void processBlock()
    {
        for (auto& s : stretchers)
            for (int got = 0, guard = 0; got < blockSize && guard < 16; ++guard)
            {
                // Each call writes from the start of the output again and overwrites what came
                // before. Only the time counts, so the pieces are not joined.
                float* out[2]{output.getWritePointer (0), output.getWritePointer (1)};
                got += s->processData (input.getArrayOfReadPointers(), s->getFramesNeeded(), out);
            }

        // Uses a result so that the optimiser cannot drop the work.
        benchmark::DoNotOptimize (output.getReadPointer (0)[0]);
    }

    std::vector<double> timeBlocks (int numBlocks)
    {
        std::vector<double> seconds;

        for (int b = 0; b < numBlocks; ++b)
        {
            const auto started = std::chrono::steady_clock::now();
            processBlock();
            // The elapsed time is read before push_back runs, so a growing vector does not add to
            // that block's figure.
            seconds.push_back (secondsSince (started));
        }

        return seconds;
    }

    int blockSize;
    std::vector<std::unique_ptr<engine::TimeStretcher>> stretchers;
    juce::AudioBuffer<float> input, output;
};

engine::Edit::Options makeEditOptions (engine::Engine& e)
{
    return {e, engine::Edit::createEmptyEditState ("0.1.0"), {}};
}

void stretchedClipBlock (benchmark::State& state)
{
    constexpr int block = 512;
    juce::MessageManager::getInstance();
    // Declared before the reader and the node, and so destroyed after them.
    engine::Engine engine (nullptr, nullptr, std::make_unique<NoDevices>());
    const auto file = writeTone (20.0, "stretch-one");

    engine::WaveClipNode::Description d;
    // At 10.67 ms a block, 1000 s holds 93,750 blocks. Keep it beyond what a run can reach, or the
    // later blocks would lie past the clip's end and no longer measure stretching.
    d.endSeconds = 1000.0;
    d.speedRatio = 0.8;
    d.loopLengthSeconds = 20.0;
    d.stretchMode = engine::TimeStretcher::rubberband;
    auto reader = std::make_shared<engine::ClipStreamReader> (engine.getAudioFileManager(), file, true);
    engine::WaveClipNode node (d, reader, sampleRate, block);

    juce::AudioBuffer<float> buffer (2, block);
    engine::GraphSegment seg;
    seg.numSamples = block;
    seg.playing = true;
    std::vector<double> times;
    // Room for 1,048,576 readings is taken up front so that no allocation happens between blocks.
    // Once it is full the loop goes on but records nothing more, and the percentiles describe the
    // blocks up to there.
    times.reserve (1 << 20);

    for (auto _ : state)
    {
        const auto started = std::chrono::steady_clock::now();
        buffer.clear();
        node.process (buffer, seg);
        // Moves the segment on by exactly one block and marks it as continuous, so the next call
        // carries on from this one instead of being treated as a jump.
        seg.editSample += block;
        seg.jumped = false;
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);

        if (times.size() < times.capacity())
            times.push_back (secondsSince (started));
    }

    RubberBandPeer peer (1, block, (float)(1.0 / d.speedRatio));
    // Measured after the benchmark loop, so it stays out of the library's own time. At least 2000
    // blocks are taken, which leaves about 20 readings above the p99 even when the loop ran only
    // briefly.
    const auto peerTimes = peer.timeBlocks ((int)std::max<size_t> (2000, times.size()));
    state.counters["ms_per_block"] = percentile (times, 0.5) * 1000.0;
    state.counters["p99_ms"] = percentile (times, 0.99) * 1000.0;
    state.counters["peer_ms_per_block"] = percentile (peerTimes, 0.5) * 1000.0;
    state.counters["peer_p99_ms"] = percentile (peerTimes, 0.99) * 1000.0;
    // Zero here means the node had no stretcher, and its times are then not comparable with the
    // peer's.
    state.counters["stretched"] = node.hasStretcher() ? 1 : 0;
}

void stretchedCallback32Tracks (benchmark::State& state)
{
    constexpr int block = 256, numTracks = 32, numStretched = 8;
    juce::MessageManager::getInstance();
    engine::Engine engine (nullptr, nullptr, std::make_unique<NoDevices>());
    // Done before the edit is created, since the tracks' volume plugins are used below without a
    // null check.
    engine.getPluginManager().registerEngineBuiltInTypes();

    {
        auto edit = engine::Edit::createEdit (makeEditOptions (engine)); // 120 BPM
        const auto file = writeTone (4.8, "stretch-loop"); // 8 beats at 100 BPM

        for (int t = 0; t < numTracks; ++t)
        {
            auto track = edit->insertNewAudioTrack ({nullptr, edit->getAudioTracks().getLast()});
            auto clip = track->insertWaveClip ("Loop", file.getFullPathName(), {{0.0, 4.0}, 0.0});
            // -18 dB is a gain of about 0.126, so by volume alone 32 tones of 0.2 add up to at
            // most about 0.81.
            track->getVolumePlugin()->setVolumeDb (-18.0f);

            if (t < numStretched)
            {
                clip->getLoopInfo().setBpm (100.0);
                clip->setTimeStretchMode (engine::TimeStretcher::rubberband);
                clip->setAutoTempo (true);
                // Eight beats are the whole 4.8 s file at 100 BPM and last 4 s in the 120 BPM
                // edit, so the 20 s clip plays the loop five times.
                clip->setLoopRangeBeats ({0.0, 8.0});
            }
            else
            {
                clip->setLoopRange ({0.0, 4.8});
            }

            // Longer than the transport's 10 s loop, so all 32 tracks sound in every block,
            // however long the run.
            clip->setLength (20.0, false);
        }

        auto& transport = edit->getTransport();
        transport.setLoopRange ({0.0, 10.0});
        transport.setLooping (true);
        // The context has to exist before it is fetched, and it must know the rate and block size
        // before playback starts. Priming the readers comes last, ahead of the timed loop.
        transport.ensureContextAllocated();
        auto* context = edit->getCurrentPlaybackContext();
        context->deviceAboutToStart (sampleRate, block, 0, 0);
        transport.play();
        context->primeReaders (0.0, 2000);

        juce::AudioBuffer<float> output (2, block);
        engine::DeviceBlock deviceBlock;
        deviceBlock.outputs = output.getArrayOfWritePointers();
        deviceBlock.numOutputs = 2;
        deviceBlock.numSamples = block;
        deviceBlock.sampleRate = sampleRate;
        std::vector<double> times;
        times.reserve (1 << 20);

        for (auto _ : state)
        {
            const auto started = std::chrono::steady_clock::now();
            output.clear();
            context->renderBlock (deviceBlock);
            ++deviceBlock.blockCounter;

            if (times.size() < times.capacity())
                times.push_back (secondsSince (started));
        }

        RubberBandPeer peer (numStretched, block, 1.2f);
        const auto peerTimes = peer.timeBlocks ((int)std::max<size_t> (2000, times.size()));
        // One block lasts 256 / 48000 s = 5.33 ms, the time a live callback has. A median of 1.6
        // ms would give a share of 0.3; a share above 1 would miss the deadline.
        const auto blockSeconds = block / sampleRate;
        state.counters["median_share"] = percentile (times, 0.5) / blockSeconds;
        state.counters["p99_share"] = percentile (times, 0.99) / blockSeconds;
        state.counters["peer_median_share"] = percentile (peerTimes, 0.5) / blockSeconds;
        state.counters["peer_p99_share"] = percentile (peerTimes, 0.99) / blockSeconds;
        // The context is stopped while its pointer is still valid; it must not be used after
        // freePlaybackContext.
        context->deviceStopped();
        transport.freePlaybackContext();
    }
}

void stretchedRender (benchmark::State& state)
{
    juce::MessageManager::getInstance();
    engine::Engine engine (nullptr, nullptr, std::make_unique<NoDevices>());
    engine.getPluginManager().registerEngineBuiltInTypes();
    const auto file = writeTone (20.0, "stretch-render");
    auto edit = engine::Edit::createEdit (makeEditOptions (engine));
    constexpr int numClips = 4;

    for (int t = 0; t < numClips; ++t)
    {
        auto track = edit->insertNewAudioTrack ({nullptr, edit->getAudioTracks().getLast()});
        auto clip = track->insertWaveClip ("Loop", file.getFullPathName(), {{0.0, 1.0}, 0.0});
        clip->getLoopInfo().setBpm (100.0);
        clip->setTimeStretchMode (engine::TimeStretcher::rubberband);
        clip->setAutoTempo (true);
        // Comes after the tempo settings, so the maximum length is asked for with them in place.
        clip->setLength (clip->getMaximumLength(), false);
    }

    // The 20 s file holds 33.3 beats at 100 BPM, which take 16.67 s at 120 BPM.
    const auto length = 20.0 * 100.0 / 120.0;
    double renderSeconds = 0.0;
    int renders = 0;

    for (auto _ : state)
    {
        engine::OfflineRenderOptions options;
        options.edit = edit.get();
        options.time = {0.0, length};
        options.sampleRate = sampleRate;
        options.renderInParallel = false;
        juce::String error;
        // Started before the renderer is created, so building it counts as part of each render.
        const auto started = std::chrono::steady_clock::now();
        auto renderer = engine::OfflineGraphRenderer::create (options, error);

        if (renderer == nullptr)
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }

        juce::AudioBuffer<float> out (2, 512);

        // The last block may be short: 800,000 samples make 1562 full blocks and one of 256.
        for (juce::int64 done = 0; done < renderer->getTotalSamples(); done += 512)
            renderer->renderNext (out, (int)std::min<juce::int64> (512, renderer->getTotalSamples() - done));

        renderSeconds += secondsSince (started);
        ++renders;
    }

    // The peer: sox's own tempo change of the same file, once per clip, over the same audio.
    const auto soxOut = file.getSiblingFile ("zellbox-bench-stretch-sox.wav");
    const auto started = std::chrono::steady_clock::now();
    bool soxRan = true;

    // The runs go one after another and overwrite one output file. The time includes starting sox
    // and its file reading and writing. A failed start, a run over 60 s or a non-zero exit code
    // ends the loop, and the peer's counter is then 0.
    for (int i = 0; i < numClips && soxRan; ++i)
    {
        juce::ChildProcess sox;
        soxRan = sox.start (juce::StringArray{"sox", file.getFullPathName(), soxOut.getFullPathName(), "tempo", "1.2"}) &&
                 sox.waitForProcessToFinish (60000) && sox.getExitCode() == 0;
    }

    const auto soxSeconds = secondsSince (started);
    // Audio length over time spent: three renders in 0.5 s together would give 16.67 * 3 / 0.5 =
    // 100.
    state.counters["times_real_time"] = renders > 0 ? length * renders / renderSeconds : 0.0;
    state.counters["peer_sox_times_real_time"] = soxRan ? length / soxSeconds : 0.0; // the same four streams
    state.counters["clips"] = numClips;
}
} // namespace

// With no fixed iteration count the library may call the function several times with growing
// counts, and each call repeats the set-up and the peer's run.
BENCHMARK (stretchedClipBlock)->Unit (benchmark::kMicrosecond);
BENCHMARK (stretchedCallback32Tracks)->Unit (benchmark::kMicrosecond);
BENCHMARK (stretchedRender)->Unit (benchmark::kMillisecond)->Iterations (3);
