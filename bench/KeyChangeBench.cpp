// Before the "Key change" question shows, the message thread counts the notes that would move: a song of 64 MIDI
// tracks of 2,000 notes each, counted for a key change at bar 9 that lasts to the end. Its peer is python3-mido
// reading the same 128,000 notes from a MIDI file (the least a tool that moves them in the file must do), timed
// inside python, in the same run. Run with --benchmark_repetitions and read the medians.

#include "EditBenchProject.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/MidiClip.h"
#include "engine/model/MidiList.h"
#include "timeline/KeyChanges.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int songTracks = 64, notesPerTrack = 2000;

struct KeySongOnBench
{
    KeySongOnBench()
    {
        engine::Edit::Options options{editbench::getEngine(), engine::Edit::createEmptyEditState ("0.1.0"), {}};
        edit = engine::Edit::createEdit (options);
        key = edit->pitchSequence.insertPitch (32.0, 62, 0, true, nullptr);
        juce::MidiFile file;
        file.setTicksPerQuarterNote (960);

        for (int t = 0; t < songTracks; ++t)
        {
            auto track = edit->insertNewAudioTrack ({nullptr, edit->getAudioTracks().getLast()});
            track->setName ("Part " + juce::String (t + 1));
            // Eighth notes: 2,000 of them fill 250 bars (500 s at 120 BPM).
            auto& notes = track->insertMIDIClip ({0.0, 500.0})->getSequence();
            juce::MidiMessageSequence sequence;

            for (int n = 0; n < notesPerTrack; ++n)
            {
                const auto pitch = 48 + (n * 7 + t) % 36;
                notes.addNote (pitch, n * 0.5, 0.75, 100, 0, nullptr);
                sequence.addEvent (juce::MidiMessage::noteOn (1, pitch, (juce::uint8)100), n * 480.0);
                sequence.addEvent (juce::MidiMessage::noteOff (1, pitch), n * 480.0 + 720.0);
            }

            sequence.updateMatchedPairs();
            file.addTrack (sequence);
        }

        midiFile = juce::File::createTempFile (".mid");
        juce::FileOutputStream out (midiFile);
        file.writeTo (out);
    }

    ~KeySongOnBench() { midiFile.deleteFile(); }

    std::unique_ptr<engine::Edit> edit;
    engine::PitchSetting::Ptr key;
    juce::File midiFile;
};

KeySongOnBench& song()
{
    static auto* shared = new KeySongOnBench(); // left to the end of the process, as the engine is
    return *shared;
}

void countNotesInKeyRange (benchmark::State& state)
{
    auto& bench = song();
    int counted = 0;

    for (auto _ : state)
    {
        const auto found = zell::transposeMidiInKeyRange (*bench.edit, *bench.key, 2, false, true);
        counted = found.moved + found.stopped;
        benchmark::DoNotOptimize (counted);
    }

    state.counters["notes"] = counted;
}

/** python3-mido reads the file's notes into (beat, pitch) pairs, timed inside python so its start-up is left out. */
void countNotesInKeyRangePythonPeer (benchmark::State& state)
{
    const auto script = juce::File::createTempFile (".py");
    script.replaceWithText (R"(
import sys, time, mido
start = time.perf_counter()
f = mido.MidiFile(sys.argv[1])
notes = []
for track in f.tracks:
    now = 0
    for message in track:
        now += message.time
        if message.type == 'note_on' and message.velocity > 0 and message.channel != 9:
            notes.append((now / f.ticks_per_beat, message.note))
print(time.perf_counter() - start, len(notes))
)");
    int read = 0;

    for (auto _ : state)
    {
        juce::ChildProcess python;

        if (!python.start (
                juce::StringArray{"/usr/bin/python3", script.getFullPathName(), song().midiFile.getFullPathName()}))
        {
            state.SkipWithError ("python3 did not start");
            break;
        }

        const auto words = juce::StringArray::fromTokens (python.readAllProcessOutput().trim(), " ", {});
        state.SetIterationTime (words[0].getDoubleValue());
        read = words[1].getIntValue();
    }

    state.counters["notes"] = read;
    script.deleteFile();
}
} // namespace

BENCHMARK (countNotesInKeyRange)->Name ("KeyChangeCountNotes")->Unit (benchmark::kMillisecond);
BENCHMARK (countNotesInKeyRangePythonPeer)
    ->Name ("KeyChangeCountNotesPythonMidoPeer")
    ->UseManualTime()
    ->Iterations (3)
    ->Unit (benchmark::kMillisecond);
