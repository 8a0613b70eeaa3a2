// Feeds arbitrary bytes to the MIDI file import and checks that what it returns holds together: parallel lists of
// equal length in beat order, meters and tempos in range, parts on their channels and within the event cap.

#include "engine/midi/MidiFileImport.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    juce::MemoryInputStream stream (data, size, false);
    const auto result = engine::MidiFileImport::readSeparateTracks (stream);

    if (!result)
        return 0;

    const auto n = result->tempoChangeBeats.size();

    if (result->bpms.size() != n || result->numerators.size() != n || result->denominators.size() != n ||
        result->parts.size() != result->channels.size() || !(result->lengthBeats >= 0.0))
        std::abort();

    for (int i = 0; i < n; ++i)
    {
        const auto d = result->denominators[i];

        if ((i > 0 && result->tempoChangeBeats[i] <= result->tempoChangeBeats[i - 1]) || !(result->bpms[i] > 0.0) ||
            result->numerators[i] < 1 || result->numerators[i] > 32 || d < 1 || d > 64 || (d & (d - 1)) != 0)
            std::abort();
    }

    for (size_t i = 0; i < result->parts.size(); ++i)
    {
        const auto& part = *result->parts[i];

        if (part.getMidiChannel() != result->channels[i] ||
            part.getNotes().size() + part.getControllerEvents().size() > engine::MidiFileImport::maxEventsPerPart)
            std::abort();
    }

    return 0;
}
