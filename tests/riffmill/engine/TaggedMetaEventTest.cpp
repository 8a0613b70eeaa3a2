/*
 * Checks how a tag and a text of key=value pairs become a MIDI meta event and are read back.
 * Events from makeTaggedMetaEvent are compared by their first bytes and size, then handed to
 * readTaggedMetaEvent and isAudioReferenceEvent, which report a match and fill the caller's pair
 * array. The last test sends an event through a MIDI file held in memory.
 */
#include "riffmill/engine/TaggedMetaEvent.h"

#include <gtest/gtest.h>

using namespace riffmill;

namespace
{
juce::String hexOf (const juce::MidiMessage& message, int count)
{
    return juce::String::toHexString (message.getRawData(), juce::jmin (count, message.getRawDataSize()));
}

// Keeps the array's own order, so comparisons with this text also check the order in which pairs
// were stored.
juce::String pairsOf (const juce::StringPairArray& pairs)
{
    juce::StringArray out;
    for (const auto& key : pairs.getAllKeys())
        out.add (key + "=" + pairs[key]);
    return out.joinIntoString ("|");
}
} // namespace

TEST (TaggedMetaEvent, BytesCarryTheLengthAsAVariableLengthQuantity)
{
    struct Case
    {
        int textBytes;
        const char* head; // the first bytes, in hex
        int totalBytes;
    };

    // The length counts the four tag bytes as well as the text. 124 text bytes make 128, which no
    // longer fits in seven bits and becomes 81 00, so the event takes 2 + 2 + 128 = 132 bytes.
    const Case cases[] = {
        {0, "ff 7f 04 5a 42 41 55", 7},
        {123, "ff 7f 7f 5a 42 41 55", 130},
        {124, "ff 7f 81 00 5a 42 41 55", 132},
        {196, "ff 7f 81 48 5a 42 41 55", 204},
        {20000, "ff 7f 81 9c 24 5a 42 41 55", 20009},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.textBytes);
        const auto message = makeTaggedMetaEvent ("ZBAU", juce::String::repeatedString ("x", c.textBytes));
        // A byte takes two digits and a space, the last one no space: a head of 20 characters
        // gives 20 / 3 + 1 = 7 bytes.
        EXPECT_EQ (hexOf (message, juce::String (c.head).length() / 3 + 1), c.head);
        EXPECT_EQ (message.getRawDataSize(), c.totalBytes);
        EXPECT_EQ (message.getTimeStamp(), 0.0);
    }

    // A text of multi-byte characters counts its UTF-8 bytes.
    const auto accented = makeTaggedMetaEvent ("ZBPS", juce::String::fromUTF8 ("path=Br\xc3\xbc"
                                                                               "cke"));
    // 4 tag bytes and 12 text bytes, two of them for the accented letter, make 16, hex 10.
    EXPECT_EQ (hexOf (accented, 3), "ff 7f 10");
}

TEST (TaggedMetaEvent, ReadingSplitsPairsAndKeepsThePathWhole)
{
    struct Case
    {
        const char* text;
        const char* pairs;
    };

    // A path that follows a semicolon takes the rest of the text, further semicolons included, and
    // is stored before the other pairs. A path at the very start is split off like an ordinary
    // pair, as the fourth row shows.
    const Case cases[] = {
        {"", ""},
        {"ch=5;file=1.500000;path=/a;b=c/path=x.wav", "path=/a;b=c/path=x.wav|ch=5|file=1.500000"},
        {"bar=3;path=Verse;path=2", "path=Verse;path=2|bar=3"},
        {"path=first;beat=0.5000", "path=first|beat=0.5000"},
        {"a=1;;flag;b=x=y", "a=1|=|flag=|b=x=y"},
        {"name=Take;path=", "path=|name=Take"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto message = makeTaggedMetaEvent ("ZBPS", juce::String::fromUTF8 (c.text));
        juce::StringPairArray pairs;
        ASSERT_TRUE (readTaggedMetaEvent (message, "ZBPS", pairs));
        EXPECT_EQ (pairsOf (pairs), c.pairs);
    }

    // A path of multi-byte characters survives the trip.
    juce::StringPairArray pairs;
    const auto path = juce::String::fromUTF8 ("/m\xc3\xbcsic/take=1;2.wav");
    ASSERT_TRUE (readTaggedMetaEvent (makeTaggedMetaEvent ("ZBAU", "slot=1;path=" + path), "ZBAU", pairs));
    EXPECT_EQ (pairs["path"], path);
}

TEST (TaggedMetaEvent, OtherMessagesLeaveThePairsAlone)
{
    // 84 has its top bit set, which promises another length byte that never comes.
    const juce::uint8 truncatedLength[] = {0xff, 0x7f, 0x84};
    // The length of 3 agrees with the data, but three bytes cannot hold a four-letter tag.
    const juce::uint8 shortData[] = {0xff, 0x7f, 0x03, 'Z', 'B', 'A'};

    const std::pair<const char*, juce::MidiMessage> cases[] = {
        {"another tag", makeTaggedMetaEvent ("ZBPS", "path=x")},
        {"a text event", juce::MidiMessage::textMetaEvent (1, "ZBAUpath=x")},
        {"a note", juce::MidiMessage::noteOn (1, 60, (juce::uint8)100)},
        {"a length without data", juce::MidiMessage (truncatedLength, 3)},
        {"three data bytes", juce::MidiMessage (shortData, 6)},
    };

    for (const auto& [name, message] : cases)
    {
        SCOPED_TRACE (name);
        juce::StringPairArray pairs;
        pairs.set ("keep", "1");
        EXPECT_FALSE (readTaggedMetaEvent (message, "ZBAU", pairs));
        EXPECT_FALSE (isAudioReferenceEvent (message, pairs));
        EXPECT_EQ (pairsOf (pairs), "keep=1");
    }

    // Earlier pairs stay unless the text sets them again.
    juce::StringPairArray pairs;
    pairs.set ("level", "1");
    pairs.set ("slot", "9");
    // False because the text has no path, yet its pairs are stored all the same: level is replaced
    // in its place and ch goes to the end.
    EXPECT_FALSE (isAudioReferenceEvent (makeTaggedMetaEvent ("ZBAU", "ch=5;level=70"), pairs));
    EXPECT_EQ (pairsOf (pairs), "level=70|slot=9|ch=5");
    EXPECT_TRUE (isAudioReferenceEvent (makeTaggedMetaEvent ("ZBAU", "ch=5;path=/x.wav"), pairs));
}

TEST (TaggedMetaEvent, SurvivesAMidiFileRoundTrip)
{
    juce::MidiMessageSequence track;
    auto event = makeTaggedMetaEvent ("ZBAU", "ch=8;path=/take.wav");
    event.setTimeStamp (960.0);
    track.addEvent (event);

    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    file.addTrack (track);
    juce::MemoryOutputStream out;
    ASSERT_TRUE (file.writeTo (out, 1));

    juce::MidiFile read;
    // Reads straight from out's buffer without a copy, so out must outlive the stream.
    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    ASSERT_TRUE (read.readFrom (in));

    juce::StringPairArray pairs;
    const auto& message = read.getTrack (0)->getEventPointer (0)->message;
    EXPECT_TRUE (isAudioReferenceEvent (message, pairs));
    EXPECT_EQ (message.getTimeStamp(), 960.0);
    EXPECT_EQ (pairsOf (pairs), "path=/take.wav|ch=8");
}
