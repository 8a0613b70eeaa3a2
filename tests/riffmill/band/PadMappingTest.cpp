#include "riffmill/band/PadMapping.h"

#include <gtest/gtest.h>

// The arrangerPadMap text: written entry by entry, read leniently (three fields for any channel, other counts
// skipped, fields by their leading digits, saturating), and read back the same.
TEST (PadMapText, WritesAndReadsTheStoredForm)
{
    struct Case
    {
        const char* text;
        std::vector<PadMapping> expected; ///< kind, number, channel, action
    };
    const Case cases[] = {
        {"", {}},
        {"1:0:36;", {{0, 36, 0, padNextPart}}},
        {"a:b:c:d;", {{0, 0, 0, padFill}}},
        {"0:0:36:10;4:1:64:0;", {{0, 36, 10, padFill}, {1, 64, 0, padStopBand}}},
        {"0:0:36:10;;1:2;4:1:64:0:9;x", {{0, 36, 10, padFill}}},
        {" 3: 1 :+7x:-2", {{1, 7, -2, padSongPattern}}},
        {"99:7:300:40;", {{7, 300, 40, 99}}},
        {"0:0:123456789012:1;", {{0, std::numeric_limits<int>::max(), 1, padFill}}},
        {"0:0:-123456789012:1;", {{0, std::numeric_limits<int>::min(), 1, padFill}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto read = padmap::fromText (c.text);
        EXPECT_EQ (read, c.expected);
        EXPECT_EQ (padmap::fromText (padmap::toText (read)), read);
    }

    EXPECT_EQ (padmap::toText ({{0, 36, 10, padFill}}), "0:0:36:10;");
    EXPECT_EQ (padmap::toText ({}), "");
}

// What a row shows for a pad, with the octave numbering that makes 60 C4.
TEST (PadMapText, RowTextsNameTheNoteOrControllerAndTheChannel)
{
    EXPECT_EQ (padmap::mappingText ({0, 36, 10, padFill}), "Note C2 (36)  ch10");
    EXPECT_EQ (padmap::mappingText ({1, 64, 1, padFill}), "CC 64  ch1");
    EXPECT_EQ (padmap::mappingText ({0, 36, 0, padNextPart}), "Note C2 (36)  (any ch - re-learn)");
    EXPECT_EQ (padmap::noteNameWithOctave (60), "C4");
    EXPECT_EQ (padmap::noteNameWithOctave (0), "C-1");
    EXPECT_EQ (padmap::noteNameWithOctave (127), "G9");
    EXPECT_EQ (padmap::noteNameWithOctave (128), "");
}

// Matching and teaching as rules: kinds other than 0 and 1 never match; a system message has channel 0.
TEST (PadMapRules, MatchAndTeach)
{
    const std::vector<PadMapping> mappings{{2, 36, 0, padIntro}, {0, 36, 0, padEnding}, {1, 36, 0, padPanic}};
    const auto noteOn = juce::MidiMessage::noteOn (4, 36, (juce::uint8)64);
    const auto matched = padmap::match (mappings, noteOn);
    EXPECT_TRUE (matched.matched && matched.fires);
    EXPECT_EQ (matched.action, padEnding);
    EXPECT_TRUE (padmap::match (mappings, juce::MidiMessage::controllerEvent (4, 36, 1)).fires);
    EXPECT_EQ (padmap::match (mappings, juce::MidiMessage::controllerEvent (4, 36, 1)).action, padPanic);
    EXPECT_FALSE (padmap::match (mappings, juce::MidiMessage::programChange (4, 36)).matched);
    EXPECT_EQ (padmap::channelOf (juce::MidiMessage::midiClock()), 0);

    EXPECT_FALSE (padmap::padTaughtBy (juce::MidiMessage::noteOn (1, 36, (juce::uint8)0), padFill).has_value());
    EXPECT_FALSE (padmap::padTaughtBy (juce::MidiMessage::pitchWheel (1, 100), padFill).has_value());
    EXPECT_EQ (*padmap::padTaughtBy (juce::MidiMessage::controllerEvent (16, 7, 1), padFill),
               (PadMapping{1, 7, 16, padFill}));
}
