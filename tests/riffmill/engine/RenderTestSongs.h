#pragma once

#include "riffmill/engine/SongRenderer.h"
#include "riffmill/model/ChordMidiTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>

/*  Songs, MIDI parts and readers shared by the renderer's tests. */

namespace rendertest
{
/** A section of whole-bar chords, each written "G", "Am" (minor), "D7" (dom7) or "C/E" (slash bass). */
inline riffmill::Section section (const char* id, std::initializer_list<const char*> chords, int repeats = 1)
{
    riffmill::Section s;
    s.id = id;
    s.repeats = repeats;

    for (const juce::String text : chords)
    {
        riffmill::Chord chord;
        auto name = text.upToFirstOccurrenceOf ("/", false, false);
        chord.bass = text.fromFirstOccurrenceOf ("/", false, false);
        const int rootLength = name.length() > 1 && name[1] == '#' ? 2 : 1;
        const auto suffix = name.substring (rootLength);
        chord.note = name.substring (0, rootLength);
        chord.quality = suffix == "m" ? "min" : suffix == "7" ? "dom7" : "maj";
        s.chords.add (chord);
    }

    return s;
}

/** A song at 120 BPM in C major with the given sections. */
inline riffmill::Song songOf (std::initializer_list<riffmill::Section> sections)
{
    riffmill::Song song;
    song.bpm = 120;

    for (const auto& s : sections)
        song.sections.add (s);

    return song;
}

/** A MIDI file at 480 ticks per quarter holding the notes (tick, length, pitch, velocity). */
struct Note
{
    double tick, length;
    int pitch, velocity;
};

inline juce::MemoryBlock midiOf (std::initializer_list<Note> notes, int ticksPerQuarter = 480)
{
    std::vector<chordmiditest::Event> events;
    const double scale = ticksPerQuarter / 480.0;

    for (const auto& n : notes)
    {
        events.push_back ({0, n.tick * scale, juce::MidiMessage::noteOn (1, n.pitch, (juce::uint8)n.velocity)});
        events.push_back ({0, (n.tick + n.length) * scale, juce::MidiMessage::noteOff (1, n.pitch)});
    }

    return chordmiditest::bytesOf (chordmiditest::midiFileOf (events, ticksPerQuarter));
}

/** The bed's MIDI file as JUCE reads it (times in ticks). */
inline juce::MidiFile fileOf (const riffmill::Bed& bed)
{
    juce::MidiFile file;
    juce::MemoryInputStream stream (bed.midiData, false);
    EXPECT_TRUE (file.readFrom (stream));
    return file;
}

/** The lane track of the bed with that lane name, or nullptr. */
inline const juce::MidiMessageSequence* laneTrack (const juce::MidiFile& file, const riffmill::Bed& bed,
                                                   const juce::String& lane)
{
    const int index = bed.trackNames.indexOf (lane);
    return index < 0 ? nullptr : file.getTrack (index + 1);
}

/** The note-ons of a sequence as (tick, note, velocity). */
inline std::vector<std::tuple<double, int, int>> noteOns (const juce::MidiMessageSequence* track)
{
    std::vector<std::tuple<double, int, int>> out;

    if (track != nullptr)
        for (const auto* holder : *track)
            if (holder->message.isNoteOn())
                out.emplace_back (holder->message.getTimeStamp(), holder->message.getNoteNumber(),
                                  (int)holder->message.getVelocity());

    return out;
}

/** What the outside reader (python3-mido, tests/riffmill/engine/data/read_bed.py) finds in the bed's file, in the
    reader's mode (empty, or "--intro" for an intro's drum track); a void var and a test failure when it fails. */
inline juce::var readBedWithMido (const riffmill::Bed& bed, const juce::String& mode = {})
{
    const auto file = juce::File::createTempFile (".mid");
    EXPECT_TRUE (file.replaceWithData (bed.midiData.getData(), bed.midiData.getSize()));

    const auto script =
        juce::File (ZELLBOX_SOURCE_DIR).getChildFile ("tests/riffmill/engine/data/read_bed.py").getFullPathName();
    juce::ChildProcess python;

    juce::StringArray command{ZELLBOX_TEST_PYTHON, script, file.getFullPathName()};

    if (mode.isNotEmpty())
        command.add (mode);

    if (!python.start (command))
    {
        ADD_FAILURE() << "could not start " << ZELLBOX_TEST_PYTHON;
        return {};
    }

    const auto output = python.readAllProcessOutput();
    python.waitForProcessToFinish (30000);
    file.deleteFile();

    if (python.getExitCode() != 0)
    {
        ADD_FAILURE() << output;
        return {};
    }

    return juce::JSON::parse (output);
}

/** A JSON list of [tick, value] pairs as "tick:value" texts joined by blanks. */
inline juce::String pairsText (const juce::var& list)
{
    juce::StringArray out;

    if (const auto* items = list.getArray())
        for (const auto& item : *items)
            out.add (item[0].toString() + ":" + item[1].toString());

    return out.joinIntoString (" ");
}
} // namespace rendertest
