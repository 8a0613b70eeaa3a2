// MidiFileDrop: the band file of a 64-bar song (as zellbox-render-song writes it: six lanes of dense parts) dropped
// on a new song, as the timeline's drop imports it: the engine's checked reader, the chord and tempo reading, a
// track per part with its clip. Each iteration starts from a new song, made outside the timing. Its peer is
// python3-mido reading the same file into messages, timed inside python, in the same run. Run with
// --benchmark_repetitions and read the medians.

#include "EditBenchProject.h"
#include "MidoPeer.h"
#include "SixtyFourBarSong.h"

#include "riffmill/engine/SongRenderer.h"
#include "timeline/MidiFileImport.h"

#include <benchmark/benchmark.h>

namespace
{
const juce::File& bandFile()
{
    static const auto file = []
    {
        const auto bed = riffmill::renderSong (benchsupport::sixtyFourBarSong());
        auto made = juce::File::createTempFile (".mid");
        made.replaceWithData (bed.midiData.getData(), bed.midiData.getSize());
        return made;
    }();

    return file;
}

void midiFileDrop (benchmark::State& state)
{
    const auto& file = bandFile();
    int tracks = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        engine::Edit::Options options{editbench::getEngine(), engine::Edit::createEmptyEditState ("0.1.0"), {}};
        auto edit = engine::Edit::createEdit (options);
        edit->getUndoManager().beginNewTransaction ("Drop band.mid");
        state.ResumeTiming();

        zell::MidiImportRequest request;
        const auto made = zell::importMidiFile (*edit, file, request);
        tracks = made.newTracks.size();

        state.PauseTiming();
        edit.reset();
        state.ResumeTiming();
    }

    state.counters["tracks"] = tracks;
    state.counters["bytes"] = (double)file.getSize();
}

void midiFileDropMidoPeer (benchmark::State& state)
{
    benchsupport::timeMidoReading (state, bandFile());
}
} // namespace

BENCHMARK (midiFileDrop)->Name ("MidiFileDrop")->Unit (benchmark::kMillisecond);
BENCHMARK (midiFileDropMidoPeer)->Name ("MidiFileDropMidoPeer")->UseManualTime()->Iterations (5)->Unit (benchmark::kMillisecond);
