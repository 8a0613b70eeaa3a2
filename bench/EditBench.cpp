// Edit build, save and load for an edit of 200 tracks holding 2,000 clips (half MIDI with 16 notes each, half
// wave clips). Run with --benchmark_repetitions and read the medians.

#include "EditBenchProject.h"
#include "engine/model/EditFileOperations.h"

#include <benchmark/benchmark.h>

namespace
{
using editbench::fill;
using editbench::getEngine;
using editbench::numTracks;

std::unique_ptr<engine::Edit> createEmptyEdit()
{
    engine::Edit::Options options{getEngine(), engine::Edit::createEmptyEditState ("0.1.0"), {}};
    return engine::Edit::createEdit (options);
}

// The static keeps one temporary path for the whole process, so what a save writes is what the
// size counter and the loads read back.
juce::File getBenchFile()
{
    static const auto file = juce::File::createTempFile (".zellbox");
    return file;
}

// Each iteration starts from an empty edit and adds 200 * 5 * 16 = 16,000 notes besides the 1,000
// wave clips.
void buildEdit (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto edit = createEmptyEdit();
        fill (*edit);
        benchmark::DoNotOptimize (edit->getLength());

        // Teardown stays off the clock; the edit goes before the deleter is emptied.
        state.PauseTiming();
        edit.reset();
        getEngine().getPluginDeleter().deleteAllNow();
        state.ResumeTiming();
    }
}

void saveEdit (benchmark::State& state)
{
    // Built once before the loop, so only the writing is timed, over the same file each time.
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

// Writes its own file first, so it can run without saveEdit; the inner scope destroys that edit
// before timing starts.
void loadEdit (benchmark::State& state)
{
    {
        auto edit = createEmptyEdit();
        fill (*edit);
        engine::EditFileOperations::saveEdit (*edit, getBenchFile());
    }

    for (auto _ : state)
    {
        // Both steps are timed: reading the file into a state and making the edit from it.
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

// Repetitions set here give medians without the command-line flag.
BENCHMARK (buildEdit)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (saveEdit)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (loadEdit)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
