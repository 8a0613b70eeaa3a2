#include "riffmill/model/MidiTempoMap.h"

#include "engine/midi/MidiMetaEvents.h"

namespace zell
{
namespace
{
constexpr double samePosition = 1.0e-6;
} // namespace

MidiTempoMap readMidiTempoMap (const juce::MidiFile& file)
{
    MidiTempoMap map;
    const auto ticksPerQuarter = (int)file.getTimeFormat();

    if (ticksPerQuarter <= 0)
        return map;

    juce::MidiMessageSequence tempoEvents, timeSigEvents;
    file.findAllTempoEvents (tempoEvents);
    file.findAllTimeSigEvents (timeSigEvents);
    tempoEvents.sort();
    timeSigEvents.sort();

    juce::Array<MidiTempoMap::Tempo> tempos;

    for (const auto* holder : tempoEvents)
    {
        // The import's checked reader: exactly three data bytes naming a tempo above 0.
        const auto bpm = engine::MidiMetaEvents::readTempo (holder->message);

        if (!bpm)
            continue;

        const MidiTempoMap::Tempo point{holder->message.getTimeStamp() / ticksPerQuarter, *bpm};

        // A later event at the same position wins.
        if (!tempos.isEmpty() && std::abs (tempos.getLast().quarterNote - point.quarterNote) <= samePosition)
            tempos.getReference (tempos.size() - 1) = point;
        else
            tempos.add (point);
    }

    juce::Array<MidiTempoMap::TimeSig> timeSigs;

    for (const auto* holder : timeSigEvents)
    {
        // A numerator of 1..32 over 1..64, as the import takes it.
        const auto meter = engine::MidiMetaEvents::readMeter (holder->message);

        if (!meter)
            continue;

        const MidiTempoMap::TimeSig sig{holder->message.getTimeStamp() / ticksPerQuarter, meter->numerator,
                                        meter->denominator};

        if (!timeSigs.isEmpty() && std::abs (timeSigs.getLast().quarterNote - sig.quarterNote) <= samePosition)
            timeSigs.getReference (timeSigs.size() - 1) = sig;
        else
            timeSigs.add (sig);
    }

    // Thinning compares with the last point kept, so slow drifts still leave a point now and then.
    for (const auto& point : tempos)
        if (map.tempos.isEmpty() || std::abs (point.bpm - map.tempos.getLast().bpm) >= 0.01)
            map.tempos.add (point);

    for (const auto& sig : timeSigs)
        if (map.timeSigs.isEmpty() || sig.numerator != map.timeSigs.getLast().numerator ||
            sig.denominator != map.timeSigs.getLast().denominator)
            map.timeSigs.add (sig);

    // A late first point gets the (0, 120) or (0, 4/4) head; a first point that is the head's value already starts
    // at 0 instead, so no two neighbours are alike.
    if (!map.tempos.isEmpty() && map.tempos.getFirst().quarterNote > samePosition)
    {
        if (std::abs (map.tempos.getFirst().bpm - 120.0) < 0.01)
            map.tempos.getReference (0).quarterNote = 0.0;
        else
            map.tempos.insert (0, {0.0, 120.0});
    }

    if (!map.timeSigs.isEmpty() && map.timeSigs.getFirst().quarterNote > samePosition)
    {
        if (map.timeSigs.getFirst().numerator == 4 && map.timeSigs.getFirst().denominator == 4)
            map.timeSigs.getReference (0).quarterNote = 0.0;
        else
            map.timeSigs.insert (0, {0.0, 4, 4});
    }

    return map;
}
} // namespace zell
