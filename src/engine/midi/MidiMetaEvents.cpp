#include "engine/midi/MidiMetaEvents.h"

namespace engine
{
namespace
{
struct MetaData
{
    int type = -1;
    const juce::uint8* data = nullptr;
    int length = 0;
};

/** A meta event's type and data, from its raw bytes: FF, type, a variable-length count, the data. None when the
    count is malformed or claims more bytes than the event holds. */
std::optional<MetaData> readMeta (const juce::MidiMessage& message)
{
    const auto* raw = message.getRawData();
    const auto size = message.getRawDataSize();

    if (size < 3 || raw[0] != 0xff)
        return std::nullopt;

    int length = 0, position = 2;

    for (int i = 0;; ++i)
    {
        if (position >= size || i == 4)
            return std::nullopt;

        const auto byte = raw[position++];
        length = (length << 7) | (byte & 0x7f);

        if ((byte & 0x80) == 0)
            break;
    }

    if (length > size - position)
        return std::nullopt;

    return MetaData{raw[1], raw + position, length};
}
} // namespace

std::optional<double> MidiMetaEvents::readTempo (const juce::MidiMessage& message)
{
    const auto meta = readMeta (message);

    if (!meta || meta->type != 0x51 || meta->length != 3)
        return std::nullopt;

    const auto microsecondsPerQuarter = (meta->data[0] << 16) | (meta->data[1] << 8) | meta->data[2];

    if (microsecondsPerQuarter <= 0)
        return std::nullopt;

    return 60000000.0 / microsecondsPerQuarter;
}

std::optional<MidiMetaEvents::Meter> MidiMetaEvents::readMeter (const juce::MidiMessage& message)
{
    const auto meta = readMeta (message);

    if (!meta || meta->type != 0x58 || meta->length < 2)
        return std::nullopt;

    const int numerator = meta->data[0], exponent = meta->data[1];

    if (numerator < 1 || numerator > 32 || exponent > 6)
        return std::nullopt;

    return Meter{numerator, 1 << exponent};
}

} // namespace engine
