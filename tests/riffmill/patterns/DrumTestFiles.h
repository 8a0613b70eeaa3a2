#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <initializer_list>
#include <utility>

namespace drumtest
{
/** A one-track drum file at 480 ticks a quarter, notes on channel 10 a sixteenth long at their ticks, with a time
    signature at its start when numerator is above 0; an older file there is replaced. */
inline juce::File writeDrums (const juce::File& file, std::initializer_list<std::pair<int, int>> tickAndNote,
                              int numerator = 0, int denominator = 4)
{
    juce::MidiMessageSequence track;

    if (numerator > 0)
        track.addEvent (juce::MidiMessage::timeSignatureMetaEvent (numerator, denominator), 0.0);

    for (const auto& [tick, note] : tickAndNote)
    {
        track.addEvent (juce::MidiMessage::noteOn (10, note, (juce::uint8)100), tick);
        track.addEvent (juce::MidiMessage::noteOff (10, note), tick + 60);
    }

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);
    file.deleteFile();
    juce::FileOutputStream out (file);
    midi.writeTo (out);
    return file;
}

/** A one-track file at 480 ticks a quarter whose track starts with the raw FF 58 event given, then a note (a kick
    unless told) at step 13: inside a 4/4 bar, outside a 3/4 one. */
inline bool writeWithTimeSignature (const juce::File& file, std::initializer_list<juce::uint8> meta, int note = 36)
{
    juce::MemoryOutputStream track;
    track.writeByte (0);

    for (const auto b : meta)
        track.writeByte ((char)b);

    // 1,560 ticks on (step 13) the note, 30 ticks long, then the end of the track.
    for (const auto b : {0x8c, 0x18, 0x99, note, 100, 0x1e, 0x89, note, 0, 0x00, 0xff, 0x2f, 0x00})
        track.writeByte ((char)b);

    juce::MemoryOutputStream out;
    out.write ("MThd", 4);
    out.writeIntBigEndian (6);
    out.writeShortBigEndian (0);
    out.writeShortBigEndian (1);
    out.writeShortBigEndian (480);
    out.write ("MTrk", 4);
    out.writeIntBigEndian ((int)track.getDataSize());
    out.write (track.getData(), track.getDataSize());
    return file.replaceWithData (out.getData(), out.getDataSize());
}
} // namespace drumtest
