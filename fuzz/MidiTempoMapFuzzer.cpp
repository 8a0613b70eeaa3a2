// Feeds arbitrary bytes to the framework's MIDI file parser and the tempo map read from what it parsed, and checks
// that the map keeps its promises: both lists ascending and starting at 0, tempos finite and above 0, no two
// neighbours alike, and meters within the import's bounds (a numerator of 1..32 over a power of two up to 64).

#include "riffmill/model/MidiTempoMap.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    juce::MemoryInputStream stream (data, size, false);
    juce::MidiFile file;

    if (!file.readFrom (stream, false))
        return 0;

    const auto map = zell::readMidiTempoMap (file);

    for (int i = 0; i < map.tempos.size(); ++i)
    {
        const auto& t = map.tempos.getReference (i);

        if (!std::isfinite (t.bpm) || t.bpm <= 0.0 || !(t.quarterNote >= 0.0) || (i == 0 && t.quarterNote != 0.0) ||
            (i > 0 && (t.quarterNote <= map.tempos[i - 1].quarterNote ||
                       std::abs (t.bpm - map.tempos[i - 1].bpm) < 0.01)))
            std::abort();
    }

    for (int i = 0; i < map.timeSigs.size(); ++i)
    {
        const auto& s = map.timeSigs.getReference (i);
        const auto d = s.denominator;

        if (s.numerator < 1 || s.numerator > 32 || d < 1 || d > 64 || (d & (d - 1)) != 0 || !(s.quarterNote >= 0.0) ||
            (i == 0 && s.quarterNote != 0.0) ||
            (i > 0 && (s.quarterNote <= map.timeSigs[i - 1].quarterNote ||
                       (s.numerator == map.timeSigs[i - 1].numerator && d == map.timeSigs[i - 1].denominator))))
            std::abort();
    }

    if (map.leadInQuarters != 0.0)
        std::abort();

    return 0;
}
