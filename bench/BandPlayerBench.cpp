// The band player's offline cost: the dense six-lane band of the SoundFont benchmark (64 bars, 128 s at 120 BPM)
// played through SongPreviewPlayer on the Null device run by hand (48 kHz, 256-frame blocks asked for in one run), its
// seven sources one after another (argument 0, as live) or in stretches side by side on the render pool (argument
// 1, the pad's notes spread over several synthesisers; argument 2 likewise with every lane strip, the bass ducking,
// the band reverb and the master chain on; argument 3 as 1 with the pad kept on one synthesiser), in the
// same run as FluidSynth's own renderer (`fluidsynth -F`) on the same MIDI file and font at the same rate
// and gain. Counters: both wall times (ours_s, fluidsynth_s), both CPU times (ours_cpu_s, fluidsynth_cpu_s: its user
// and system time as a child), fluidsynth's wall time over ours (speedup) and our CPU over its (cpu_ratio). A second
// benchmark gives what the seven synthesisers of a started player cost in memory.

#include "NullBandEngine.h"

#include "plugins/SixLaneBand.h"
#include "riffmill/band/SongPreviewPlayer.h"
#include "riffmill/model/Song.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <sys/resource.h>

namespace
{
using benchsupport::bandBenchFolder;
using benchsupport::bandEngine;

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

/** The user and system time of the children that have ended and been waited for. */
double childrenCpuSeconds()
{
    rusage usage{};
    getrusage (RUSAGE_CHILDREN, &usage);
    return (double)usage.ru_utime.tv_sec + 1.0e-6 * (double)usage.ru_utime.tv_usec + (double)usage.ru_stime.tv_sec +
           1.0e-6 * (double)usage.ru_stime.tv_usec;
}

long residentKilobytes()
{
    juce::StringArray fields;
    fields.addTokens (juce::File ("/proc/self/statm").loadFileAsString(), " ", "");
    return fields[1].getLargeIntValue() * 4;
}

void bandPlayerAgainstFluidSynth (benchmark::State& state)
{
    const auto midi = zell::test::makeSixLaneBand (64);
    const auto midiFile = bandBenchFolder().getChildFile ("band.mid");
    const auto wavFile = bandBenchFolder().getChildFile ("band-fluidsynth.wav");
    juce::MemoryBlock bytes;

    {
        juce::MemoryOutputStream out (bytes, false);
        midi.writeTo (out, 1);
    }

    midiFile.replaceWithData (bytes.getData(), bytes.getSize());
    auto& e = bandEngine();
    auto* device = e.getDeviceManager().getNullDevice();

    if (device == nullptr)
    {
        state.SkipWithError ("the Null device did not open");
        return;
    }

    const auto font = zell::SoundFontCache::getInstance().getDefaultFontFile().getFullPathName();
    const double seconds = 128.0;
    const auto blocks = (int)std::ceil (seconds * 48000.0 / 256.0);
    double ours = 0, oursCpu = 0, theirs = 0, theirsCpu = 0;
    float peak = 0;

    for (auto _ : state)
    {
        SongPreviewPlayer player (e);
        player.setOfflineParallel (state.range (0) >= 1);
        player.setPadSynths (state.range (0) == 3 ? 1 : 0);

        if (!player.ensureStarted())
        {
            state.SkipWithError ("no SoundFont loads");
            return;
        }

        if (state.range (0) == 2)
        {
            riffmill::BandMix mix;

            for (auto& lane : mix.lanes)
                lane = {80, 3, -2, 2, 50, 30};

            mix.duckBass = true;
            player.applyBandMix (mix);
            player.masterFx.setEqOn (true);
            player.masterFx.setCompOn (true);
            player.masterFx.setDelayOn (true);
            player.masterFx.setReverbOn (true);
        }

        player.playLoop (bytes, 2.0);
        player.setLooping (false);
        const auto cpu = std::clock();
        auto start = std::chrono::steady_clock::now();

        // Asked for all at once, as an offline render does: the player renders ahead in stretches.
        device->processBlocks (blocks, [&peak] (const juce::AudioBuffer<float>& last)
                               { peak = std::max (peak, last.getMagnitude (0, 0, 256)); });

        const auto oursThisTime = secondsSince (start);
        ours += oursThisTime;
        oursCpu += (double)(std::clock() - cpu) / CLOCKS_PER_SEC;

        start = std::chrono::steady_clock::now();
        const auto childCpu = childrenCpuSeconds();
        juce::ChildProcess fluidsynth;

        if (!fluidsynth.start ({"fluidsynth", "-n", "-i", "-q", "-R", "0", "-C", "0", "-r", "48000", "-g",
                                juce::String (zell::SoundFontSynth::outputGain), "-F", wavFile.getFullPathName(), font,
                                midiFile.getFullPathName()}))
        {
            state.SkipWithError ("fluidsynth could not be started");
            return;
        }

        fluidsynth.readAllProcessOutput();
        fluidsynth.waitForProcessToFinish (600000);
        theirs += secondsSince (start);
        theirsCpu += childrenCpuSeconds() - childCpu;
        state.SetIterationTime (oursThisTime);
    }

    const auto n = (double)state.iterations();
    state.counters["audio_s"] = seconds;
    state.counters["ours_s"] = ours / n;
    state.counters["ours_cpu_s"] = oursCpu / n;
    state.counters["fluidsynth_s"] = theirs / n;
    state.counters["fluidsynth_cpu_s"] = theirsCpu / n;
    state.counters["speedup"] = theirs / ours;
    state.counters["cpu_ratio"] = oursCpu / std::max (1.0e-9, theirsCpu);
    state.counters["peak"] = peak;
}

void bandPlayerSynthMemory (benchmark::State& state)
{
    auto& e = bandEngine();
    long grown = 0;

    for (auto _ : state)
    {
        zell::SoundFontCache::getInstance().getDefaultFont(); // the font's own memory is counted apart
        const auto before = residentKilobytes();
        SongPreviewPlayer player (e);
        player.ensureStarted();
        grown = residentKilobytes() - before;
    }

    state.counters["seven_synths_kB"] = (double)grown;
    state.counters["font_file_kB"] =
        (double)(zell::SoundFontCache::getInstance().getDefaultFontFile().getSize() / 1024);
}
} // namespace

BENCHMARK (bandPlayerAgainstFluidSynth)
    ->Arg (0)
    ->Arg (1)
    ->Arg (2)
    ->Arg (3)
    ->Unit (benchmark::kSecond)
    ->UseManualTime()
    ->Iterations (3);
BENCHMARK (bandPlayerSynthMemory)->Iterations (1)->Unit (benchmark::kMillisecond);
