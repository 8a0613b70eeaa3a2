#include "ChordMidiTestSupport.h"

#include "riffmill/model/MidiTempoMap.h"

#include <gtest/gtest.h>

namespace
{
using chordmiditest::Event;
using chordmiditest::midiFileOf;

juce::MidiMessage tempo (double bpm)
{
    return juce::MidiMessage::tempoMetaEvent (juce::roundToInt (60000000.0 / bpm));
}

juce::MidiMessage meter (int numerator, int denominator)
{
    return juce::MidiMessage::timeSignatureMetaEvent (numerator, denominator);
}

/** A time signature with a raw numerator byte, which timeSignatureMetaEvent would not write as 0. */
juce::MidiMessage rawMeter (juce::uint8 numerator, juce::uint8 exponent)
{
    const juce::uint8 data[] = {0xff, 0x58, 0x04, numerator, exponent, 24, 8};
    return juce::MidiMessage (data, (int)sizeof (data));
}
} // namespace

TEST (MidiTempoMap, ReadsTheFilesTempoAndMeterAsTheRulesSay)
{
    using T = MidiTempoMap::Tempo;
    using S = MidiTempoMap::TimeSig;

    struct Case
    {
        const char* name;
        std::vector<Event> events;
        std::vector<T> tempos;
        std::vector<S> timeSigs;
    };

    const Case cases[] = {
        {"nothing", {{0, 0, juce::MidiMessage::noteOn (1, 60, 0.5f)}}, {}, {}},
        {"later track wins at one tick",
         {{0, 0, tempo (100)}, {1, 0, juce::MidiMessage::noteOn (1, 60, 0.5f)}, {2, 0, tempo (140)}},
         {{0.0, 60.0 / (juce::roundToInt (60000000.0 / 140) / 1.0e6)}},
         {}},
        {"thinned against the last kept",
         {{0, 0, tempo (120)}, {0, 1920, tempo (120.006)}, {0, 3840, tempo (120.012)}},
         {{0.0, 120.0}, {8.0, 60.0 / (juce::roundToInt (60000000.0 / 120.012) / 1.0e6)}},
         {}},
        {"small drifts dropped",
         {{0, 0, tempo (120)}, {0, 1920, tempo (120.004)}, {0, 3840, tempo (120.008)}},
         {{0.0, 120.0}},
         {}},
        {"late first tempo", {{0, 16 * 480, tempo (90)}}, {{0.0, 120.0}, {16.0, 90.0}}, {}},
        {"repeated meter", {{0, 0, meter (3, 4)}, {0, 4800, meter (3, 4)}}, {}, {{0.0, 3, 4}}},
        {"late meter and zero numerator",
         {{0, 240, meter (6, 8)}, {0, 960, rawMeter (0, 2)}},
         {},
         {{0.0, 4, 4}, {0.5, 6, 8}}},
        {"fraction of a quarter", {{0, 0, meter (4, 4)}, {0, 240, meter (7, 8)}}, {}, {{0.0, 4, 4}, {0.5, 7, 8}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto map = zell::readMidiTempoMap (midiFileOf (c.events));

        ASSERT_EQ ((size_t)map.tempos.size(), c.tempos.size());
        for (size_t i = 0; i < c.tempos.size(); ++i)
        {
            EXPECT_NEAR (map.tempos[(int)i].quarterNote, c.tempos[i].quarterNote, 1e-9);
            EXPECT_NEAR (map.tempos[(int)i].bpm, c.tempos[i].bpm, 1e-4);
        }

        ASSERT_EQ ((size_t)map.timeSigs.size(), c.timeSigs.size());
        for (size_t i = 0; i < c.timeSigs.size(); ++i)
            EXPECT_EQ (map.timeSigs[(int)i], c.timeSigs[i]);

        EXPECT_EQ (map.leadInQuarters, 0.0);
    }
}

TEST (MidiTempoMap, TicksPerQuarterScalesPositionsAndSmpteGivesNothing)
{
    const auto map = zell::readMidiTempoMap (midiFileOf ({{0, 0, tempo (100)}, {0, 240, tempo (80)}}, 960));
    ASSERT_EQ (map.tempos.size(), 2);
    EXPECT_DOUBLE_EQ (map.tempos[1].quarterNote, 0.25);

    auto smpte = midiFileOf ({{0, 0, tempo (100)}, {0, 0, meter (3, 4)}});
    smpte.setSmpteTimeFormat (25, 40);
    EXPECT_EQ (zell::readMidiTempoMap (smpte), MidiTempoMap());
}
