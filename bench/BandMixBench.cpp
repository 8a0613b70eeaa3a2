// The band mix's cost on the audio thread: the dense six-lane band (32 bars, 64 s at 120 BPM) through
// SongPreviewPlayer on the Null device, one 256-frame callback at a time on the calling thread as live, with every
// lane strip flat and the master chain off (argument 0) or with every strip, the bass ducking, the band reverb and the
// whole master chain on (argument 1). Counters: the callback's median and 99th percentile in microseconds and as a
// share of the 256-frame budget at 48 kHz (5.33 ms); beside them, in the same run, sox running a like chain
// (highpass, equalizer, compand, reverb, echo) over the same band, rendered flat, 256 frames a buffer: its time per
// 256 frames (sox_us_per_block) and share (sox_share).

#include "NullBandEngine.h"
#include "Percentile.h"

#include "plugins/SixLaneBand.h"
#include "riffmill/band/SongPreviewPlayer.h"
#include "riffmill/model/Song.h"

#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <numeric>

namespace
{
using benchsupport::bandBenchFolder;
using benchsupport::bandEngine;

constexpr double budgetMicroseconds = 256.0 / 48000.0 * 1.0e6;

void everythingOn (SongPreviewPlayer& player)
{
    riffmill::BandMix mix;

    for (auto& lane : mix.lanes)
        lane = {80, 3, -2, 2, 50, 30};

    mix.duckBass = true;
    mix.reverbType = 1;
    player.applyBandMix (mix);
    auto& fx = player.masterFx;
    fx.setEqOn (true);
    fx.setEqLow (2);
    fx.setEqHigh (-1);
    fx.setCompOn (true);
    fx.setDelayOn (true);
    fx.setReverbOn (true);
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    file.deleteFile();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 24, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

void bandMixCallback (benchmark::State& state)
{
    const auto midi = zell::test::makeSixLaneBand (32);
    juce::MemoryBlock bytes;

    {
        juce::MemoryOutputStream out (bytes, false);
        midi.writeTo (out, 1);
    }

    auto& e = bandEngine();
    auto* device = e.getDeviceManager().getNullDevice();

    if (device == nullptr)
    {
        state.SkipWithError ("the Null device did not open");
        return;
    }

    const auto blocks = (int)(64.0 * 48000.0 / 256.0);
    const auto on = state.range (0) == 1;
    std::vector<double> times;
    juce::AudioBuffer<float> rendered (2, blocks * 256);

    for (auto _ : state)
    {
        SongPreviewPlayer player (e);
        player.setOfflineParallel (false); // as live: one callback at a time, sources on the calling thread

        if (!player.ensureStarted())
        {
            state.SkipWithError ("no SoundFont loads");
            return;
        }

        if (on)
            everythingOn (player);

        player.measureCallbacks (blocks + 16);
        player.playLoop (bytes, 2.0);
        for (int b = 0; b < blocks; ++b)
            device->processBlocks (1);

        for (const auto t : player.getCallbackTimes())
            times.push_back (t);

        player.stopBand();
        state.SetIterationTime (std::accumulate (times.end() - blocks, times.end(), 0.0) * 1.0e-6);
    }

    // The peer: sox with a like chain over the band rendered flat, 256 stereo frames (2048 bytes of samples) a
    // buffer.
    double soxSeconds = 0;
    const auto input = bandBenchFolder().getChildFile ("band-mix-in.wav");
    const auto output = bandBenchFolder().getChildFile ("band-mix-sox.wav");

    {
        SongPreviewPlayer player (e);
        player.ensureStarted();
        player.playLoop (bytes, 2.0);
        int done = 0;
        device->processBlocks (blocks,
                               [&] (const juce::AudioBuffer<float>& last)
                               {
                                   for (int ch = 0; ch < 2; ++ch)
                                       rendered.copyFrom (ch, done, last, ch, 0, 256);

                                   done += 256;
                               });
        player.stopBand();
    }

    if (!writeWav (input, rendered))
    {
        state.SkipWithError ("the band could not be written for sox");
        return;
    }

    const auto start = std::chrono::steady_clock::now();
    juce::ChildProcess sox;

    if (!sox.start ({"sox",
                     "--buffer",
                     "2048",
                     input.getFullPathName(),
                     output.getFullPathName(),
                     "highpass",
                     "80",
                     "equalizer",
                     "800",
                     "0.7q",
                     "-2",
                     "compand",
                     "0.008,0.12",
                     "6:-34,-34,0,-22",
                     "reverb",
                     "45",
                     "echo",
                     "0.8",
                     "0.9",
                     "300",
                     "0.25"}))
    {
        state.SkipWithError ("sox could not be started");
        return;
    }

    const auto said = sox.readAllProcessOutput();
    sox.waitForProcessToFinish (600000);
    soxSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

    if (sox.getExitCode() != 0 || !output.existsAsFile())
    {
        state.SkipWithError (("sox failed: " + said).toRawUTF8());
        return;
    }

    const auto median = benchsupport::percentile (times, 0.5), p99 = benchsupport::percentile (times, 0.99);
    const auto soxPerBlock = soxSeconds * 1.0e6 / blocks;
    state.counters["median_us"] = median;
    state.counters["p99_us"] = p99;
    state.counters["median_share"] = median / budgetMicroseconds;
    state.counters["p99_share"] = p99 / budgetMicroseconds;
    state.counters["sox_us_per_block"] = soxPerBlock;
    state.counters["sox_share"] = soxPerBlock / budgetMicroseconds;
}
} // namespace

BENCHMARK (bandMixCallback)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (1);
