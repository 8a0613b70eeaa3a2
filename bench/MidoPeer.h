#pragma once

#include <juce_core/juce_core.h>

#include <benchmark/benchmark.h>

namespace benchsupport
{
/** The outside peer of a MIDI file read: python3-mido reading the file into messages, each iteration timed inside
    python (so the interpreter's start is left out); for a benchmark with manual time. */
inline void timeMidoReading (benchmark::State& state, const juce::File& midiFile)
{
    const auto script = juce::File::createTempFile (".py");
    script.replaceWithText (R"(
import sys, time, mido
start = time.perf_counter()
messages = sum(1 for track in mido.MidiFile(sys.argv[1]).tracks for m in track)
print(time.perf_counter() - start)
)");

    for (auto _ : state)
    {
        juce::ChildProcess python;

        if (!python.start (juce::StringArray{"/usr/bin/python3", script.getFullPathName(), midiFile.getFullPathName()}))
        {
            state.SkipWithError ("python3 did not start");
            break;
        }

        state.SetIterationTime (python.readAllProcessOutput().trim().getDoubleValue());
    }

    script.deleteFile();
}
} // namespace benchsupport
