// One tick of the equaliser editor's 33 ms timer with audio passing: the newest 2048 samples of the analyser ring
// Hann-windowed through a 2048-point FFT, the 1023 displayed bins moved, and the editor painted at 540 x 320
// ("tickShare" is its share of the 33 ms period). Its peer is numpy's FFT of the same 2048 Hann-windowed samples,
// timed inside python3 in the same run, so its start-up is left out. Run with --benchmark_repetitions and read the
// medians.

#include "engine/Engine.h"
#include "engine/EngineBehaviour.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/plugins/EqualiserPlugin.h"
#include "engine/plugins/PluginCache.h"
#include "engine/PluginManager.h"
#include "mixer/EQEditor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double rate = 44100.0;
constexpr int samplesPerTick = 1455; // 33 ms at 44.1 kHz

struct NoDevices : public engine::EngineBehaviour
{
    bool autoInitialiseDeviceManager() override { return false; }
};

struct EqOnBench
{
    juce::ScopedJuceInitialiser_GUI gui;
    engine::Engine engine{nullptr, nullptr, std::make_unique<NoDevices>()};
    std::unique_ptr<engine::Edit> edit;
    juce::ReferenceCountedObjectPtr<engine::EqualiserPlugin> eq;
    std::unique_ptr<EQEditor> editor;
    juce::Image image{juce::Image::ARGB, 540, 320, true};
    double phase = 0.0;

    EqOnBench()
    {
        engine.getPluginManager().registerEngineBuiltInTypes();
        juce::String error;
        edit = engine::Edit::createEdit ({engine, engine::Edit::createEmptyEditState ("0.1.0"), {}}, &error);
        auto track = edit->insertNewAudioTrack ({});
        auto plugin = edit->getPluginCache().createNewPlugin (engine::EqualiserPlugin::xmlTypeName, {});
        track->pluginList.insertPlugin (plugin, 0);
        eq = dynamic_cast<engine::EqualiserPlugin*> (plugin.get());
        eq->midGain1Param->setParameter (6.0f, juce::sendNotification);
        editor = std::make_unique<EQEditor> (*eq);
        editor->stopTimer();
    }

    ~EqOnBench()
    {
        editor.reset();
        eq = nullptr;
        edit.reset();
        engine.getPluginDeleter().deleteAllNow();
    }

    /** What one tick's worth of audio leaves in the ring, as the equaliser's processing writes it. */
    void feed()
    {
        auto position = eq->analyserWritePos.load();

        for (int i = 0; i < samplesPerTick; ++i, ++position)
        {
            phase += 2.0 * juce::MathConstants<double>::pi * 997.0 / rate;
            eq->analyserRing[position & (engine::EqualiserPlugin::analyserRingSize - 1)] =
                (float)(0.4 * std::sin (phase) + 0.05 * std::sin (phase * 7.3));
        }

        eq->analyserWritePos.store (position);
    }

    /** The 2048 samples the next tick reads, as raw floats for numpy. */
    juce::File frameFile()
    {
        feed();
        const auto position = eq->analyserWritePos.load();
        std::vector<float> frame (2048);

        for (int i = 0; i < 2048; ++i)
            frame[(size_t)i] =
                eq->analyserRing[(position - 2048 + i) & (engine::EqualiserPlugin::analyserRingSize - 1)];

        auto file = juce::File::createTempFile (".f32");
        file.replaceWithData (frame.data(), frame.size() * sizeof (float));
        return file;
    }
};

EqOnBench& bench()
{
    static EqOnBench b;
    return b;
}

void eqEditorTick (benchmark::State& state)
{
    auto& b = bench();

    for (auto _ : state)
    {
        state.PauseTiming();
        b.feed();
        state.ResumeTiming();

        b.editor->timerCallback();
        juce::Graphics g (b.image);
        b.editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (b.editor->getShownSpectrum()[46]);
    }

    // Seconds per tick over the 33 ms period.
    state.counters["tickShare"] = benchmark::Counter ((double)state.iterations() * 0.033,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** The spectrum's part of the tick alone (FFT and bins), beside numpy's FFT. */
void eqEditorSpectrum (benchmark::State& state)
{
    auto& b = bench();

    for (auto _ : state)
    {
        state.PauseTiming();
        b.feed();
        state.ResumeTiming();
        b.editor->timerCallback();
        benchmark::DoNotOptimize (b.editor->getShownSpectrum()[46]);
    }
}

void eqEditorNumpyPeer (benchmark::State& state)
{
    const auto frame = bench().frameFile();
    auto script = juce::File::createTempFile (".py");
    script.replaceWithText (R"(
import sys, time, numpy as np
x = np.fromfile(sys.argv[1], dtype=np.float32)
w = ((1 - np.cos(2 * np.pi * np.arange(2048) / 2047)) / 2).astype(np.float32)
times = []
for _ in range(200):
    start = time.perf_counter()
    m = np.abs(np.fft.rfft(x * w))[:1024]
    times.append(time.perf_counter() - start)
print(sorted(times)[len(times) // 2] if len(x) == 2048 else -1)
)");

    for (auto _ : state)
    {
        juce::ChildProcess python;

        if (!python.start (juce::StringArray{"/usr/bin/python3", script.getFullPathName(), frame.getFullPathName()}))
        {
            state.SkipWithError ("python3 did not start");
            break;
        }

        const auto seconds = python.readAllProcessOutput().trim().getDoubleValue();

        if (seconds <= 0.0)
        {
            state.SkipWithError ("numpy read another frame");
            break;
        }

        state.SetIterationTime (seconds);
    }

    script.deleteFile();
    frame.deleteFile();
}
} // namespace

BENCHMARK (eqEditorTick)->Name ("EqEditorTick")->Unit (benchmark::kMicrosecond);
BENCHMARK (eqEditorSpectrum)->Name ("EqEditorTickSpectrumOnly")->Unit (benchmark::kMicrosecond);
BENCHMARK (eqEditorNumpyPeer)
    ->Name ("EqEditorTickNumpyFftPeer")
    ->UseManualTime()
    ->Iterations (5)
    ->Unit (benchmark::kMicrosecond);
