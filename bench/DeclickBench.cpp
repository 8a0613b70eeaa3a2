// The clip declicker's per-track pass over one track of 1,500 audio clips playing a 10 s recording: runs of 40
// quarter-second clips that continue the file seamlessly, every seventh clip moved 2 ms off its place, so fades go
// on about half the cut edges. DeclickTrack1500Clips times the pass on the open edit (its fades taken off again
// outside the timing); DeclickProject1500Clips the whole of zellbox-declick's work (the project read into an edit,
// the pass, the project written). Its peer, DeclickProject1500ClipsPythonPeer, has python3's xml.etree read the same
// project, visit its clips in start order with the same rules and write the result, timed inside python so its
// start-up is left out, in the same run; it must place as many fades as ours. Run with --benchmark_repetitions and
// read the medians.

#include "EditBenchProject.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditFileOperations.h"
#include "tracks/ClipDeclicker.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
constexpr int numClips = 1500, clipsPerRun = 40;
constexpr double clipSeconds = 0.25, recordingSeconds = clipsPerRun * clipSeconds;

struct TrackOnBench
{
    TrackOnBench()
    {
        writeSine();

        engine::Edit::Options options{editbench::getEngine(), engine::Edit::createEmptyEditState ("0.1.0"), {}};
        edit = engine::Edit::createEdit (options);
        track = edit->insertNewAudioTrack ({});

        for (int i = 0; i < numClips; ++i)
        {
            const auto start = i * clipSeconds + (i % 7 == 3 ? 0.002 : 0.0);
            track->insertWaveClip ("Take", recording.getFullPathName(),
                                   {{start, start + clipSeconds}, (i % clipsPerRun) * clipSeconds});
        }

        edit->getUndoManager().clearUndoHistory();
        project = juce::File::createTempFile (".zellbox");
        engine::EditFileOperations::saveEdit (*edit, project);
        placed = zell::ClipDeclicker::declickTrack (*track, true).placed;
        zell::ClipDeclicker::declickTrack (*track, false);
    }

    ~TrackOnBench()
    {
        project.deleteFile();
        recording.deleteFile();
    }

    void writeSine()
    {
        recording = juce::File::createTempFile (".wav");
        constexpr double rate = 44100.0;
        juce::AudioBuffer<float> sine (1, (int)(rate * recordingSeconds));

        for (int n = 0; n < sine.getNumSamples(); ++n)
            sine.setSample (0, n, 0.5f * (float)std::sin (juce::MathConstants<double>::twoPi * 220.0 * n / rate));

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (recording.createOutputStream().release(), rate, 1, 16, {}, 0));

        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (sine, 0, sine.getNumSamples());
    }

    juce::File recording, project;
    std::unique_ptr<engine::Edit> edit;
    engine::AudioTrack::Ptr track;
    int placed = 0;
};

TrackOnBench& bench()
{
    static auto* shared = new TrackOnBench(); // left to the end of the process, as the engine is
    return *shared;
}

void declickTrack1500Clips (benchmark::State& state)
{
    auto& b = bench();

    for (auto _ : state)
    {
        const auto tally = zell::ClipDeclicker::declickTrack (*b.track, true);
        state.PauseTiming();

        if (tally.placed != b.placed)
        {
            state.SkipWithError ("the pass placed another number of fades");
            break;
        }

        zell::ClipDeclicker::declickTrack (*b.track, false);
        state.ResumeTiming();
    }

    state.counters["clips"] = numClips;
    state.counters["placed"] = b.placed;
}

void declickProject1500Clips (benchmark::State& state)
{
    auto& b = bench();
    const auto out = juce::File::createTempFile (".zellbox");

    for (auto _ : state)
    {
        juce::String error;
        auto editState = engine::EditFileOperations::loadEditState (b.project, error);
        engine::Edit::Options options{editbench::getEngine(), editState, {}};
        auto edit = engine::Edit::createEdit (options, &error);

        if (edit == nullptr || zell::ClipDeclicker::declickEdit (*edit, true).placed != b.placed ||
            engine::EditFileOperations::saveEdit (*edit, out).failed())
        {
            state.SkipWithError ("the project was not declicked as on the open edit");
            break;
        }
    }

    out.deleteFile();
    state.counters["clips"] = numClips;
}

void declickProjectPythonPeer (benchmark::State& state)
{
    const auto script = juce::File::createTempFile (".py");
    const auto out = juce::File::createTempFile (".zellbox");
    script.replaceWithText (R"(
import sys, time, wave, xml.etree.ElementTree as ET
start = time.perf_counter()
tree = ET.parse(sys.argv[1])
lengths = {}
def source_length(path):
    if path not in lengths:
        with wave.open(path, 'rb') as w:
            lengths[path] = w.getnframes() / w.getframerate()
    return lengths[path]
placed = 0
def set_fade(clip, fade, mark, wanted):
    global placed
    length, marked = float(clip.get(fade, '0')), clip.get(mark) == '1'
    automatic = abs(length - 0.004) < 0.0001
    if wanted:
        if length < 0.0039:
            clip.set(fade, '0.004'); clip.set(mark, '1'); placed += 1
        elif marked and not automatic:
            del clip.attrib[mark]
    elif marked:
        if automatic:
            clip.set(fade, '0.0')
        del clip.attrib[mark]
def joins(a, b):
    return (a['source'] == b['source'] and abs(b['start'] - a['start'] - a['length']) <= 0.0005 and
            abs(b['offset'] - a['offset'] - a['length']) <= 0.0005)
for track in tree.getroot().iter('TRACK'):
    clips = sorted(({'element': c, 'source': c.get('source'), 'start': float(c.get('start', '0')),
                     'length': float(c.get('length', '0')), 'offset': float(c.get('offset', '0'))}
                    for c in track.findall('AUDIOCLIP')), key=lambda c: c['start'])
    for i, c in enumerate(clips):
        if c['length'] < 0.02:
            continue
        joined_in = i > 0 and joins(clips[i - 1], c)
        joined_out = i + 1 < len(clips) and joins(c, clips[i + 1])
        set_fade(c['element'], 'fadeIn', 'zellAutoFadeIn', not joined_in and c['offset'] > 0.0005)
        ends_inside = c['offset'] + c['length'] < source_length(c['source']) - 0.0005
        set_fade(c['element'], 'fadeOut', 'zellAutoFadeOut', not joined_out and ends_inside)
tree.write(sys.argv[2], encoding='UTF-8', xml_declaration=True)
print(time.perf_counter() - start if placed == int(sys.argv[3]) else -1)
)");

    for (auto _ : state)
    {
        juce::ChildProcess python;

        if (!python.start (juce::StringArray{"/usr/bin/python3", script.getFullPathName(),
                                             bench().project.getFullPathName(), out.getFullPathName(),
                                             juce::String (bench().placed)}))
        {
            state.SkipWithError ("python3 did not start");
            break;
        }

        const auto seconds = python.readAllProcessOutput().trim().getDoubleValue();

        if (seconds <= 0.0)
        {
            state.SkipWithError ("python3 placed another number of fades");
            break;
        }

        state.SetIterationTime (seconds);
    }

    script.deleteFile();
    out.deleteFile();
    state.counters["clips"] = numClips;
}
} // namespace

BENCHMARK (declickTrack1500Clips)->Name ("DeclickTrack1500Clips")->Unit (benchmark::kMillisecond);
BENCHMARK (declickProject1500Clips)->Name ("DeclickProject1500Clips")->Iterations (5)->Unit (benchmark::kMillisecond);
BENCHMARK (declickProjectPythonPeer)
    ->Name ("DeclickProject1500ClipsPythonPeer")
    ->UseManualTime()
    ->Iterations (5)
    ->Unit (benchmark::kMillisecond);
