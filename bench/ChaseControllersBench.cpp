// The controller chase after a jump of playback, as the timeline's loop wrap runs it on the message thread: a
// 64-track edit whose MIDI clips hold 200,000 controller events in all (3,125 a track over 240 s at 120 BPM, five
// controllers in turn), chased at 120 s. ChaseControllers64Tracks times controllerValuesAt (the tracks' live queues
// drained outside the timing). Its peer, ChaseControllers64TracksMidoPeer, has python3-mido find the same values in
// a type-1 MIDI file of the same events (one track each), timed inside python once the file is read, in the same
// run; both must arrive at the same sum of values. Run with --benchmark_repetitions and read the medians.

#include "EditBenchProject.h"

#include "engine/PluginManager.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/MidiClip.h"
#include "engine/plugins/FourOscPlugin.h"
#include "engine/plugins/MidiMessageArray.h"
#include "engine/plugins/PluginCache.h"
#include "riffmill/band/ControllerValues.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int numTracks = 64, eventsPerTrack = 3125, numBeats = 480;
constexpr int controllers[] = {7, 10, 11, 64, 1};
constexpr double chaseSeconds = 120.0;

struct ChaseBench
{
    ChaseBench()
    {
        auto& engine = editbench::getEngine();
        engine.getPluginManager().registerEngineBuiltInTypes();
        edit = engine::Edit::createEdit ({engine, engine::Edit::createEmptyEditState ("0.1.0"), {}});
        juce::MidiFile file;
        file.setTicksPerQuarterNote (480);

        for (int t = 0; t < numTracks; ++t)
        {
            auto track = edit->insertNewAudioTrack ({nullptr, edit->getAudioTracks().getLast()});
            track->pluginList.insertPlugin (
                edit->getPluginCache().createNewPlugin (engine::FourOscPlugin::xmlTypeName, {}), 0);
            auto clip = track->insertMIDIClip ({0.0, numBeats * 0.5});
            auto& sequence = clip->getSequence();
            sequence.setMidiChannel (1 + t % 16, nullptr);
            juce::MidiMessageSequence midi;

            for (int e = 0; e < eventsPerTrack; ++e)
            {
                const auto beat = e * (double)numBeats / eventsPerTrack;
                const auto controller = controllers[e % std::size (controllers)];
                const auto value = (e * 7 + t) % 128;
                sequence.addControllerEvent (beat, controller, value << 7, nullptr);
                midi.addEvent (juce::MidiMessage::controllerEvent (1 + t % 16, controller, value), beat * 480.0);
            }

            file.addTrack (midi);
        }

        midiFile = juce::File::createTempFile (".mid");
        juce::FileOutputStream out (midiFile);
        file.writeTo (out);
    }

    ~ChaseBench() { midiFile.deleteFile(); }

    /** The sum of every value chased, so both sides can be seen to find the same. */
    int chasedSum()
    {
        int sum = 0;
        forEachChasedController (*edit, chaseSeconds,
                                 [&] (engine::AudioTrack&, const juce::MidiMessage& m)
                                 { sum += m.getControllerNumber() == 123 ? 0 : m.getControllerValue(); });
        return sum;
    }

    std::unique_ptr<engine::Edit> edit;
    juce::File midiFile;
};

ChaseBench& bench()
{
    static ChaseBench instance;
    return instance;
}

void chaseControllers (benchmark::State& state)
{
    auto& edit = *bench().edit;

    for (auto _ : state)
    {
        controllerValuesAt (edit, chaseSeconds);

        state.PauseTiming();
        engine::MidiMessageArray drained;

        for (auto* track : edit.getAudioTracks())
            track->getLiveMidiFifo().drainInto (drained, 0.0);

        state.ResumeTiming();
    }

    state.counters["events"] = numTracks * eventsPerTrack;
    state.counters["sum"] = bench().chasedSum();
}

// Per track, the last value of each controller at or before the time (120 BPM throughout), as the chase finds it.
constexpr const char* midoPeer = R"(
import sys, time, mido
f = mido.MidiFile(sys.argv[1])
limit = float(sys.argv[2]) + 0.000001
started = time.perf_counter()
total = 0
for track in f.tracks:
    ticks, values, used = 0, {}, set()
    for m in track:
        ticks += m.time
        if m.type != 'control_change':
            continue
        used.add(m.control)
        if ticks * 0.5 / f.ticks_per_beat <= limit:
            values[m.control] = m.value
    rest = {7: 100, 10: 64, 11: 127}
    total += sum(values.get(c, rest.get(c, 0)) for c in used)
print('%.6f %d' % (time.perf_counter() - started, total))
)";

void chaseControllersMidoPeer (benchmark::State& state)
{
    const auto script = juce::File::createTempFile (".py");
    script.replaceWithText (midoPeer);
    const auto expected = bench().chasedSum();

    for (auto _ : state)
    {
        juce::ChildProcess python;

        if (!python.start (juce::StringArray{"/usr/bin/python3", script.getFullPathName(),
                                             bench().midiFile.getFullPathName(), juce::String (chaseSeconds)}))
        {
            state.SkipWithError ("python3 did not start");
            break;
        }

        const auto fields = juce::StringArray::fromTokens (python.readAllProcessOutput().trim(), " ", {});

        if (fields.size() != 2 || fields[1].getIntValue() != expected)
        {
            state.SkipWithError ("python3-mido found other values");
            break;
        }

        state.SetIterationTime (fields[0].getDoubleValue());
    }

    script.deleteFile();
    state.counters["sum"] = expected;
}
} // namespace

BENCHMARK (chaseControllers)->Name ("ChaseControllers64Tracks")->Unit (benchmark::kMillisecond);
BENCHMARK (chaseControllersMidoPeer)
    ->Name ("ChaseControllers64TracksMidoPeer")
    ->UseManualTime()
    ->Iterations (5)
    ->Unit (benchmark::kMillisecond);
