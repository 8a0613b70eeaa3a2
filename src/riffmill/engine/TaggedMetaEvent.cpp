/*
 * Packs a four-byte tag and a text into a sequencer-specific MIDI meta event and reads such events
 * back as key and value pairs. The bytes are status, type, variable-length size, tag, then text in
 * UTF-8.
 */
#include "riffmill/engine/TaggedMetaEvent.h"

namespace riffmill
{
namespace
{
constexpr juce::uint8 metaStatus = 0xff;
constexpr juce::uint8 sequencerSpecific = 0x7f;

// Splits the value into seven-bit groups, lowest first, and writes them highest first with the top
// bit set on all but the last. 200 gives groups 0x48 and 1, written as 0x81 0x48; zero still
// writes one byte.
void writeVariableLength (juce::MemoryOutputStream& out, size_t value)
{
    juce::uint8 groups[5];
    int count = 0;

    do
    {
        groups[count++] = (juce::uint8) (value & 0x7f);
        value >>= 7;
    } while (value > 0 && count < 5);

    while (--count > 0)
        out.writeByte ((char)(groups[count] | 0x80));

    out.writeByte ((char)groups[0]);
}
} // namespace

juce::MidiMessage makeTaggedMetaEvent (const juce::String& tag, const juce::String& text)
{
    // The payload is gathered first because its size in bytes, not characters, must precede it.
    juce::MemoryOutputStream data;
    data.write (tag.toRawUTF8(), tag.getNumBytesAsUTF8());
    data.write (text.toRawUTF8(), text.getNumBytesAsUTF8());

    juce::MemoryOutputStream bytes (256);
    bytes.writeByte ((char)metaStatus);
    bytes.writeByte ((char)sequencerSpecific);
    writeVariableLength (bytes, data.getDataSize());
    bytes.write (data.getData(), data.getDataSize());

    return juce::MidiMessage (bytes.getData(), (int)bytes.getDataSize(), 0.0);
}

bool readTaggedMetaEvent (const juce::MidiMessage& message, const juce::String& tag, juce::StringPairArray& pairs)
{
    const auto* raw = message.getRawData();
    const int size = message.getRawDataSize();

    if (size < 2 || raw[0] != metaStatus || raw[1] != sequencerSpecific)
        return false;

    // The length field: at most four bytes of seven bits, never read past the message.
    int position = 2;
    size_t length = 0;

    for (int i = 0; i < 4 && position < size; ++i)
    {
        const auto byte = raw[position++];
        length = (length << 7) | (size_t)(byte & 0x7f);

        if ((byte & 0x80) == 0)
            break;
    }

    const size_t available = (size_t)(size - position);
    // A declared length beyond the message is cut to the bytes present.
    length = juce::jmin (length, available);
    const auto* data = raw + position;
    const auto tagBytes = tag.toStdString();

    // Rejecting lengths under four first keeps the comparison inside the data. Every false return
    // leaves pairs untouched.
    if (length <= 3 || tagBytes.size() != 4 || std::memcmp (data, tagBytes.data(), 4) != 0)
        return false;

    auto text = juce::String::fromUTF8 ((const char*)data + 4, (int)length - 4);
    // The path is cut off before splitting because it may itself contain ';' or '='. From
    // "a=1;b;path=x;y.wav" come path "x;y.wav", a "1" and b with an empty value.
    const int pathAt = text.indexOf (";path=");

    if (pathAt >= 0)
    {
        pairs.set ("path", text.substring (pathAt + 6));
        text = text.substring (0, pathAt);
    }

    if (text.isEmpty())
        return true;

    for (int start = 0;;)
    {
        const int end = text.indexOfChar (start, ';');
        const auto token = text.substring (start, end < 0 ? text.length() : end);
        const int equals = token.indexOfChar ('=');

        if (equals < 0)
            pairs.set (token, {});
        else
            pairs.set (token.substring (0, equals), token.substring (equals + 1));

        if (end < 0)
            break;

        start = end + 1;
    }

    return true;
}

// The tag is checked first; a matching event without a path returns false but has still filled
// pairs.
bool isAudioReferenceEvent (const juce::MidiMessage& message, juce::StringPairArray& pairs)
{
    return readTaggedMetaEvent (message, "ZBAU", pairs) && pairs.containsKey ("path");
}
} // namespace riffmill
