// Whole-song edits on a song of 64 tracks with 1,280 clips and 64 automated parameters: SongSectionCopy copies bars
// 5-8 right after themselves, InsertBars puts 2 bars in at bar 9, each as the timeline does it (one undo step) and
// taken back by undo outside the timing. Their peers read the same project with python3's xml.etree and move every
// clip start after the bar (the least a tool that edits the file must do), timed inside python, in the same run.
// Run with --benchmark_repetitions and read the medians.

#include "EditBenchProject.h"
#include "engine/model/EditFileOperations.h"
#include "engine/plugins/AutomatableParameter.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "timeline/SongSections.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int songTracks = 64, clipsPerSongTrack = 20;

struct SongOnBench
{
    SongOnBench()
    {
        engine::Edit::Options options{editbench::getEngine(), engine::Edit::createEmptyEditState ("0.1.0"), {}};
        edit = engine::Edit::createEdit (options);
        edit->tempoSequence.getTempo (0)->set (0.0, 120.0, 1.0f, false);

        for (int t = 0; t < songTracks; ++t)
        {
            auto track = edit->insertNewAudioTrack ({nullptr, edit->getAudioTracks().getLast()});

            // One-bar clips, a bar apart (a bar is 2 s).
            for (int c = 0; c < clipsPerSongTrack; ++c)
                track->insertMIDIClip ({c * 2.0, c * 2.0 + 1.5});

            auto& curve = track->getVolumePlugin()->volParam->getCurve();

            for (int p = 0; p < 16; ++p)
                curve.addPoint (p * 2.5, (p % 4) * 0.25f, 0.0f, nullptr);
        }

        edit->getUndoManager().clearUndoHistory();
        project = juce::File::createTempFile (".zellbox");
        engine::EditFileOperations::saveEdit (*edit, project);
    }

    ~SongOnBench() { project.deleteFile(); }

    std::unique_ptr<engine::Edit> edit;
    juce::File project;
};

SongOnBench& song()
{
    static auto* shared = new SongOnBench(); // left to the end of the process, as the engine is
    return *shared;
}

template <typename Edit>
void timeEdit (benchmark::State& state, Edit&& change)
{
    auto& edit = *song().edit;

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (change (edit));
        state.PauseTiming();
        edit.getUndoManager().undo();
        state.ResumeTiming();
    }

    state.counters["clips"] = songTracks * clipsPerSongTrack;
}

void songSectionCopy (benchmark::State& state)
{
    timeEdit (state, [] (engine::Edit& edit) {
        return zell::section::runSectionAction (edit, zell::section::SectionAction::duplicateAfter, 5, 9, 9).ok;
    });
}

void insertBars (benchmark::State& state)
{
    timeEdit (state, [] (engine::Edit& edit) {
        edit.getUndoManager().beginNewTransaction ("Insert bars");
        return zell::section::insertBars (edit, 9, 2, {});
    });
}

/** python3 reads the project and moves every clip start at or after `fromSeconds` later by `bySeconds`; the
    seconds it took, measured inside python so its start-up is left out. */
void pythonPeer (benchmark::State& state, double fromSeconds, double bySeconds)
{
    const auto script = juce::File::createTempFile (".py");
    script.replaceWithText (R"(
import sys, time, xml.etree.ElementTree as ET
start = time.perf_counter()
edit = ET.parse(sys.argv[1]).getroot()
at, by = float(sys.argv[2]), float(sys.argv[3])
for clip in edit.iter('MIDICLIP'):
    s = float(clip.get('start', '0'))
    if s >= at - 0.001:
        clip.set('start', repr(s + by))
print(time.perf_counter() - start)
)");

    for (auto _ : state)
    {
        juce::ChildProcess python;

        if (!python.start (juce::StringArray{"/usr/bin/python3", script.getFullPathName(), song().project.getFullPathName(),
                                             juce::String (fromSeconds), juce::String (bySeconds)}))
        {
            state.SkipWithError ("python3 did not start");
            break;
        }

        state.SetIterationTime (python.readAllProcessOutput().trim().getDoubleValue());
    }

    script.deleteFile();
}

void songSectionCopyPythonPeer (benchmark::State& state)
{
    pythonPeer (state, 16.0, 8.0);
}

void insertBarsPythonPeer (benchmark::State& state)
{
    pythonPeer (state, 16.0, 4.0);
}
} // namespace

BENCHMARK (songSectionCopy)->Name ("SongSectionCopy")->Unit (benchmark::kMillisecond);
BENCHMARK (songSectionCopyPythonPeer)
    ->Name ("SongSectionCopyPythonPeer")
    ->UseManualTime()
    ->Iterations (5)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (insertBars)->Name ("InsertBars")->Unit (benchmark::kMillisecond);
BENCHMARK (insertBarsPythonPeer)->Name ("InsertBarsPythonPeer")->UseManualTime()->Iterations (5)->Unit (benchmark::kMillisecond);
