/*
 * Checks the arithmetic behind the transport bar without opening a window: counter text, the
 * placing of controls by bar size, and the reading and accepting of meters. The functions under
 * test take plain values, plus a tempo sequence for the counter, and return text, rectangles or
 * numbers, so no test here needs an audio device or a message loop. The expected positions are
 * exact pixels; changing a width, a gap or a margin moves the numbers of the neighbouring controls
 * too.
 */
#include "engine/model/TempoSequence.h"
#include "tracks/TransportBarRules.h"

#include <gtest/gtest.h>

namespace
{
// Comparing as "x y width height" text makes a failed expectation print readable numbers for both
// sides.
juce::String text (const juce::Rectangle<int>& r)
{
    return r.toString();
}
} // namespace

TEST (TransportBarCounter, BarsBeatsTicksAndTime)
{
    // A beat is one unit of the meter's denominator and has 960 ticks. At 2.125 s in 4/4, 4.25
    // quarters have passed: bar 2, beat 1, 0.25 * 960 = 240. At 1.625 s in 6/8, 6.5 eighths have
    // passed: bar 2, beat 1, 480. Before zero the bars stay at 1.1.000, while the time form
    // carries the sign on minutes and seconds separately.
    struct Case
    {
        const char* meter;
        double seconds;
        // True asks for bars.beats.ticks, false for minutes:seconds.milliseconds.
        bool bars;
        const char* expected;
    };

    // 120 BPM throughout: a quarter note is 0.5 s.
    const Case cases[] = {
        {"4/4", 0.0, true, "1.1.000"},        {"4/4", 2.125, true, "2.1.240"},
        {"4/4", 1.9999, true, "2.1.000"}, // 959.8 ticks on the bar's last beat round into the next bar
        {"4/4", 1.4999, true, "1.4.000"},     {"6/8", 0.75, true, "1.4.000"},
        {"6/8", 1.625, true, "2.1.480"},      {"7/8", 1.5, true, "1.7.000"},
        {"7/8", 1.75, true, "2.1.000"},       {"4/4", -3.0, true, "1.1.000"},
        {"4/4", 0.0, false, "0:00.000"},      {"4/4", 65.5, false, "1:05.500"},
        {"4/4", 754.567, false, "12:34.567"}, {"4/4", -5.5, false, "0:-5.500"},
        {"4/4", -65.5, false, "-1:-5.500"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.meter) + " at " + juce::String (c.seconds));
        // A fresh sequence per case keeps one case's meter out of the next; the null argument
        // means no undo manager.
        engine::TempoSequence sequence (engine::TempoSequence::createDefaultState(), nullptr);
        ASSERT_TRUE (sequence.getTimeSig (0)->setStringTimeSig (c.meter));
        EXPECT_EQ (transportbar::counterText (sequence, c.seconds, c.bars), c.expected);
    }
}

TEST (TransportBarLayout, PlacesTheGroupsAtFullWidth)
{
    const auto layout = transportbar::layoutFor (1400, 48);

    EXPECT_EQ (text (layout.counter), "6 5 126 38");
    EXPECT_EQ (text (layout.units), "136 5 40 38");
    EXPECT_EQ (text (layout.bpmCaption), "190 5 34 38");
    EXPECT_EQ (text (layout.tempo), "228 5 50 38");
    EXPECT_EQ (text (layout.tempoUp), "280 5 18 19");
    EXPECT_EQ (text (layout.tempoDown), "280 24 18 19");
    EXPECT_EQ (text (layout.sigCaption), "305 5 30 38");
    EXPECT_EQ (text (layout.timeSig), "339 8 66 32");

    // Centred: 1400 / 2 - 191.
    EXPECT_EQ (text (layout.toStart), "509 5 36 38");
    EXPECT_EQ (text (layout.toEnd), "549 5 36 38");
    EXPECT_EQ (text (layout.play), "589 5 54 38");
    EXPECT_EQ (text (layout.stop), "647 5 54 38");
    EXPECT_EQ (text (layout.record), "705 5 54 38");
    EXPECT_EQ (text (layout.loop), "787 5 48 38");
    EXPECT_EQ (text (layout.punch), "839 5 52 38");

    juce::StringArray tools;

    for (int tool = 0; tool < transportbar::numTools; ++tool)
        tools.add (layout.toolShown[(size_t)tool] ? text (layout.tools[(size_t)tool]) : "hidden");

    // The tools are laid from the right edge inwards: the first ends at 1302 + 92 = 1394, 6 pixels
    // short of the edge, and the next ends at 1298, leaving a gap of 4.
    EXPECT_EQ (tools, juce::StringArray ({"1302 5 92 38", "1246 5 52 38", "1190 5 52 38", "1134 5 52 38",
                                          "1086 5 44 38", "1018 5 64 38", "956 5 58 38"}));
    EXPECT_TRUE (layout.overflow.empty());
    EXPECT_FALSE (layout.overflowShown);
    // The first line stands 7 pixels after the meter box (339 + 66 = 405), the second midway
    // between Record's end at 759 and Loop at 787, the third 7 pixels before the leftmost tool at
    // 956.
    EXPECT_EQ (layout.separators, (std::vector<int>{412, 773, 949}));
}

TEST (TransportBarLayout, NarrowBarsMoveToolsIntoTheOverflow)
{
    using namespace transportbar;

    struct Case
    {
        int width;
        std::vector<int> hidden;
        std::vector<int> separators;
        int tapX; // -1 when hidden
    };

    const Case cases[] = {
        {800, {riffmill, metronome, snap, automation, tap, addTrack, chordTrack}, {412, 683, 757}, -1},
        // Riffmill no longer fits, a narrower entry after it still does: Tap sits where the wider ones did not.
        {900, {riffmill, metronome, snap, automation, addTrack, chordTrack}, {412, 683, 809}, 816},
    };

    // Centring alone would start the transport group at 800 / 2 - 191 = 209, on top of the tempo
    // and meter fields, so it is held 7 pixels right of the first separator, at 419.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        const auto layout = layoutFor (c.width, 48);
        EXPECT_EQ (layout.overflow, c.hidden);
        EXPECT_EQ (layout.separators, c.separators);
        EXPECT_TRUE (layout.overflowShown);
        EXPECT_EQ (layout.overflowButton, juce::Rectangle<int> (c.width - 36, 5, 30, 38));
        // With a width of 900 the overflow button starts at 864; a gap of 4 and Tap's 44 pixels
        // give 816.
        EXPECT_EQ (layout.toolShown[tap] ? layout.tools[tap].getX() : -1, c.tapX);
        // The left part and the transport group keep their places.
        EXPECT_EQ (layout.toStart.getX(), 419);
    }

    // A bar without a size must give empty rectangles, not negative widths, and still list its
    // tools as overflowed.
    const auto tiny = layoutFor (0, 0);
    EXPECT_EQ (tiny.counter.getWidth(), 0);
    EXPECT_EQ (tiny.overflow.size(), (size_t)numTools);
}

TEST (TransportBarMeters, AcceptedMetersAndLeadingIntegers)
{
    // The numerator is tried at both ends, 1 and 32, and just outside them; 6 is refused as a
    // denominator.
    EXPECT_TRUE (transportbar::isAcceptedMeter (7, 8));
    EXPECT_TRUE (transportbar::isAcceptedMeter (32, 32));
    EXPECT_TRUE (transportbar::isAcceptedMeter (1, 1));
    EXPECT_FALSE (transportbar::isAcceptedMeter (7, 6));
    EXPECT_FALSE (transportbar::isAcceptedMeter (33, 4));
    EXPECT_FALSE (transportbar::isAcceptedMeter (0, 4));

    // Leading spaces are skipped and reading stops at the first character that is no digit. Text
    // without a number gives 0, which isAcceptedMeter refuses as a numerator.
    EXPECT_EQ (transportbar::leadingInteger (" 7 beats"), 7);
    EXPECT_EQ (transportbar::leadingInteger ("12/8"), 12);
    EXPECT_EQ (transportbar::leadingInteger ("abc"), 0);
    EXPECT_EQ (transportbar::leadingInteger (""), 0);
    EXPECT_EQ (transportbar::leadingInteger ("-3"), -3);
}
