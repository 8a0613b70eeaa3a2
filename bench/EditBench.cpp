// Edit build, save and load for an edit of 200 tracks holding 2,000 clips (half MIDI with 16 notes each, half
// wave clips). Run with --benchmark_repetitions and read the medians.

#include "engine/Engine.h"
#include "engine/EngineBehaviour.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/MidiClip.h"
#include "engine/model/WaveAudioClip.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int numTracks = 200, clipsPerTrack = 10, notesPerClip = 16;

struct NoDevices : public engine::EngineBehaviour
{
    bool autoInitialiseDeviceManager() override { return false; }
};

engine::Engine& getEngine()
{
    static auto* instance = []
    {
        juce::MessageManager::getInstance();
        return new engine::Engine (nullptr, nullptr, std::make_unique<NoDevices>());
    }();

    return *instance;
}

std::unique_ptr<engine::Edit> createEmptyEdit()
{
    engine::Edit::Options options{getEngine(), engine::Edit::createEmptyEditState ("0.1.0"), {}};
    return engine::Edit::createEdit (options);
}

void fill (engine::Edit& edit)
{
    auto* um = &edit.getUndoManager();

    for (int t = 0; t < numTracks; ++t)
    {
        auto track = edit.insertNewAudioTrack ({nullptr, edit.getAudioTracks().getLast()});

        for (int c = 0; c < clipsPerTrack; ++c)
        {
            const engine::TimeRange range{c * 4.0, c * 4.0 + 3.5};

            if (c % 2 == 0)
            {
                auto clip = track->insertMIDIClip (range);

                for (int n = 0; n < notesPerClip; ++n)
                    clip->getSequence().addNote (48 + n, n * 0.5, 0.5, 100, 0, um);
            }
            else
            {
                track->insertWaveClip ("Take", "audio/take" + juce::String (c) + ".wav", {range, 0.0});
            }
        }
    }

    um->clearUndoHistory();
}

juce::File getBenchFile()
{
    static const auto file = juce::File::createTempFile (".zellbox");
    return file;
}

void buildEdit (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto edit = createEmptyEdit();
        fill (*edit);
        benchmark::DoNotOptimize (edit->getLength());

        state.PauseTiming();
        edit.reset();
        getEngine().getPluginDeleter().deleteAllNow();
        state.ResumeTiming();
    }
}

void saveEdit (benchmark::State& state)
{
    auto edit = createEmptyEdit();
    fill (*edit);

    for (auto _ : state)
    {
        const auto result = engine::EditFileOperations::saveEdit (*edit, getBenchFile());

        if (result.failed())
            state.SkipWithError (result.getErrorMessage().toRawUTF8());
    }

    state.counters["bytes"] = (double)getBenchFile().getSize();
}

void loadEdit (benchmark::State& state)
{
    {
        auto edit = createEmptyEdit();
        fill (*edit);
        engine::EditFileOperations::saveEdit (*edit, getBenchFile());
    }

    for (auto _ : state)
    {
        juce::String error;
        engine::Edit::Options options{
            getEngine(), engine::EditFileOperations::loadEditState (getBenchFile(), error), {}};
        auto edit = engine::Edit::createEdit (options, &error);

        if (edit == nullptr || edit->getAudioTracks().size() != numTracks)
            state.SkipWithError ("load failed");

        state.PauseTiming();
        edit.reset();
        getEngine().getPluginDeleter().deleteAllNow();
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK (buildEdit)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (saveEdit)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (loadEdit)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
