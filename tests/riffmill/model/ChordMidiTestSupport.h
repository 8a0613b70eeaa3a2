#pragma once

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace chordmiditest
{
/** One event of a test file: track, tick, message. */
struct Event
{
    int track;
    double tick;
    juce::MidiMessage message;
};

inline juce::MidiFile midiFileOf (const std::vector<Event>& events, int ticksPerQuarter = 480)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    std::vector<juce::MidiMessageSequence> tracks (1);

    for (const auto& e : events)
    {
        if ((int)tracks.size() <= e.track)
            tracks.resize ((size_t)e.track + 1);

        auto message = e.message;
        message.setTimeStamp (e.tick);
        tracks[(size_t)e.track].addEvent (message);
    }

    for (const auto& t : tracks)
        file.addTrack (t);

    return file;
}

inline juce::MemoryBlock bytesOf (const juce::MidiFile& file)
{
    juce::MemoryOutputStream out;
    file.writeTo (out, 1);
    return out.getMemoryBlock();
}

/** A band's MIDI file holding the given time signatures (tick, numerator, denominator) at 480 ticks a quarter. */
inline juce::MemoryBlock bedWithMeters (const std::vector<std::tuple<double, int, int>>& meters)
{
    std::vector<Event> events;

    for (const auto& [tick, numerator, denominator] : meters)
        events.push_back ({0, tick, juce::MidiMessage::timeSignatureMetaEvent (numerator, denominator)});

    return bytesOf (midiFileOf (events));
}

/** A number as a short text: "4", "0.5", "2.667". */
inline juce::String number (double value)
{
    auto text = juce::String (value, 3);

    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

    return text;
}

inline juce::MidiMessage marker (const juce::String& text)
{
    return juce::MidiMessage::textMetaEvent (6, text);
}

/** Runs a program to its end; its exit code (-1 when it did not start) and what it printed. */
inline int runForOutput (const juce::StringArray& command, juce::String& output)
{
    juce::ChildProcess process;

    if (!process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return -1;

    output = process.readAllProcessOutput();
    process.waitForProcessToFinish (30000);
    return (int)process.getExitCode();
}

/** What python3-mido reads from a MIDI file, as JSON: {"type", "ticks", "tracks": [[{"tick", "type", ...}]]},
    every message with its absolute tick and its mido attributes. A void var (and a test failure) when mido
    fails. */
inline juce::var readWithMido (const juce::File& file)
{
    const juce::String script = "import json, sys, mido\n"
                                "f = mido.MidiFile(sys.argv[1])\n"
                                "tracks = []\n"
                                "for t in f.tracks:\n"
                                "    tick = 0\n"
                                "    out = []\n"
                                "    for m in t:\n"
                                "        tick += m.time\n"
                                "        d = {k: v for k, v in m.dict().items() if k != 'time'}\n"
                                "        d['tick'] = tick\n"
                                "        out.append(d)\n"
                                "    tracks.append(out)\n"
                                "print(json.dumps({'type': f.type, 'ticks': f.ticks_per_beat, 'tracks': tracks}))\n";
    juce::ChildProcess python;

    if (!python.start (juce::StringArray{ZELLBOX_TEST_PYTHON, "-c", script, file.getFullPathName()}))
    {
        ADD_FAILURE() << "could not start " << ZELLBOX_TEST_PYTHON;
        return {};
    }

    const auto output = python.readAllProcessOutput();
    python.waitForProcessToFinish (30000);

    if (python.getExitCode() != 0)
    {
        ADD_FAILURE() << output;
        return {};
    }

    return juce::JSON::parse (output);
}
} // namespace chordmiditest
