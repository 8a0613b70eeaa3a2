#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace engine
{

/** The tempo and meter of MIDI meta events, read from their raw bytes with their lengths and values checked: the
    framework's own readers trust them, so a hostile file could claim more bytes than it holds or give a meter of
    2^30. Every reader of MIDI files goes through these, so the import and the tempo map agree. Depends on the
    framework alone. Any thread. */
struct MidiMetaEvents
{
    struct Meter
    {
        int numerator = 4, denominator = 4;
    };

    /** An FF 51 event's tempo in quarter-note BPM; none unless it carries exactly 3 data bytes naming a tempo. */
    static std::optional<double> readTempo (const juce::MidiMessage&);

    /** An FF 58 event's meter; none unless it carries at least 2 data bytes, a numerator of 1..32 and a
        denominator exponent of 0..6. */
    static std::optional<Meter> readMeter (const juce::MidiMessage&);
};

} // namespace engine
