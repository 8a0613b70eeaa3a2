#include "riffmill/model/MidiTempoMap.h"

namespace zell
{
namespace
{
constexpr double samePosition = 1.0e-6;

/** The meta event's data bytes, or nullptr when it holds fewer than minimumSize. */
const juce::uint8* metaData (const juce::MidiMessage& message, int minimumSize)
{
    if (message.getMetaEventLength() < minimumSize)
        return nullptr;

    return message.getMetaEventData();
}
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
        const auto* data = metaData (holder->message, 3);

        if (data == nullptr)
            continue;

        const auto microseconds = ((int)data[0] << 16) | ((int)data[1] << 8) | (int)data[2];

        if (microseconds == 0)
            continue;

        const MidiTempoMap::Tempo point{holder->message.getTimeStamp() / ticksPerQuarter,
                                        60.0 / (microseconds / 1000000.0)};

        // A later event at the same position wins.
        if (!tempos.isEmpty() && std::abs (tempos.getLast().quarterNote - point.quarterNote) <= samePosition)
            tempos.getReference (tempos.size() - 1) = point;
        else
            tempos.add (point);
    }

    juce::Array<MidiTempoMap::TimeSig> timeSigs;

    for (const auto* holder : timeSigEvents)
    {
        const auto* data = metaData (holder->message, 2);

        if (data == nullptr || data[0] == 0 || data[1] >= 31)
            continue;

        const MidiTempoMap::TimeSig sig{holder->message.getTimeStamp() / ticksPerQuarter, (int)data[0], 1 << data[1]};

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

    if (!map.tempos.isEmpty() && map.tempos.getFirst().quarterNote > samePosition)
        map.tempos.insert (0, {0.0, 120.0});

    if (!map.timeSigs.isEmpty() && map.timeSigs.getFirst().quarterNote > samePosition)
        map.timeSigs.insert (0, {0.0, 4, 4});

    return map;
}
} // namespace zell
