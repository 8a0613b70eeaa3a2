/*
 * Checks the conversion between beats, seconds and bars that a TempoMap does from a list of tempo
 * points and a list of time signatures. Each test builds a map from literal points and compares
 * its answers with values worked out by hand or by formula. The early tests take one tempo shape
 * at a time: constant, stepped, straight ramp, curved glide. Later ones add meters, random round
 * trips and malformed input. The maps are built once and then read, so the tests share no state
 * and can run in any order.
 */
#include "engine/model/TempoMap.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>

using engine::BarsAndBeats;
using engine::TempoMap;

namespace
{
using Tempos = std::vector<TempoMap::TempoPoint>;
using TimeSigs = std::vector<TempoMap::TimeSigPoint>;

// A rising glide with curve c, read at a sub-ramp boundary, follows s(x) = (e^{6cx} - 1) / (e^{6c} - 1).
double glideBpm (double p0, double p1, double c, double x)
{
    // expm1 keeps its precision where e^x - 1 would lose digits for a small 6c. c must not be 0,
    // since both factors would then be 0 and the result NaN. x = 0 gives p0 and x = 1 gives p1.
    return p0 + (p1 - p0) * std::expm1 (6.0 * c * x) / std::expm1 (6.0 * c);
}
} // namespace

// Seconds are beats * 60 / bpm, so 10 beats at 300 BPM last 2 s. Beats before zero use the first
// tempo too: beat -2 at 120 BPM is -1 s.
TEST (TempoMapTest, ConstantTempoConvertsBothWays)
{
    struct Case
    {
        double bpm, beats, seconds;
    };
    const Case cases[] = {
        {120.0, 0.0, 0.0},  {120.0, 4.0, 2.0}, {120.0, -2.0, -1.0}, {60.0, 1.0, 1.0},
        {300.0, 10.0, 2.0}, {20.0, 1.0, 3.0},  {90.0, 3.0, 2.0},    {120.0, 1.0e6, 5.0e5},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bpm) + " BPM, beat " + juce::String (c.beats));
        const TempoMap map ({{0.0, c.bpm, 1.0f}}, {});
        EXPECT_NEAR (map.toTime (c.beats), c.seconds, 1e-9);
        EXPECT_NEAR (map.toBeats (c.seconds), c.beats, 1e-9);
        EXPECT_DOUBLE_EQ (map.getBpmAt (c.seconds), c.bpm);
        EXPECT_DOUBLE_EQ (map.getBeatsPerSecondAt (c.seconds), c.bpm / 60.0);
    }
}

TEST (TempoMapTest, DefaultIs120BpmIn4_4)
{
    const TempoMap map;
    EXPECT_DOUBLE_EQ (map.toTime (8.0), 4.0);
    EXPECT_EQ (map.getTimeSigSectionAt (100.0).numerator, 4);
    EXPECT_EQ (map.getTimeSigSectionAt (100.0).denominator, 4);
}

// A curve of 1 and one of -1 must give the same step. Four beats at 120 BPM take 2 s and the next
// two at 60 BPM take 2 s more, so beat 6 is at 4 s.
TEST (TempoMapTest, StepsHoldTheTempoUntilTheNextPoint)
{
    for (const float curve : {1.0f, -1.0f})
    {
        SCOPED_TRACE (curve);
        const TempoMap map ({{0.0, 120.0, curve}, {4.0, 60.0, curve}}, {});
        EXPECT_DOUBLE_EQ (map.toTime (4.0), 2.0);
        EXPECT_DOUBLE_EQ (map.toTime (6.0), 4.0);
        EXPECT_DOUBLE_EQ (map.toBeats (3.0), 5.0);
        // The step falls at exactly 2 s, so the readings are taken just to either side of it.
        EXPECT_DOUBLE_EQ (map.getBpmAt (1.99), 120.0);
        EXPECT_DOUBLE_EQ (map.getBpmAt (2.01), 60.0);
        EXPECT_DOUBLE_EQ (map.getBpmAtBeat (3.99), 120.0);
    }
}

// On a straight ramp the tempo is linear in beats, not in seconds: 120 + 30b here. Integrating 60
// / (120 + 30b) from 0 to 4 gives 2 * ln (240 / 120), about 1.386 s.
TEST (TempoMapTest, StraightRampFrom120To240LastsTwoLn2)
{
    const TempoMap map ({{0.0, 120.0, 0.0f}, {4.0, 240.0, 1.0f}}, {});

    EXPECT_NEAR (map.toTime (4.0), 1.386294, 1e-6);
    EXPECT_NEAR (map.toTime (4.0), 2.0 * std::log (2.0), 1e-12);
    EXPECT_NEAR (map.toTime (8.0), 2.0 * std::log (2.0) + 1.0, 1e-12); // 240 BPM holds afterwards
    // Halfway in beats is halfway in BPM, hence 180. The next line goes through seconds to the
    // same beat and must read the same tempo.
    EXPECT_NEAR (map.getBpmAtBeat (2.0), 180.0, 1e-9);
    EXPECT_NEAR (map.getBpmAt (map.toTime (2.0)), 180.0, 1e-9);
    EXPECT_NEAR (map.toBeats (2.0 * std::log (2.0)), 4.0, 1e-12);
    EXPECT_NEAR (map.getBpmAt (0.0), 120.0, 1e-12);
}

TEST (TempoMapTest, GlidesFollowTheirCurve)
{
    const double linearSeconds = 2.0 * std::log (2.0);

    struct Case
    {
        float curve;
        bool slowerThanLinear;
    };
    const Case cases[] = {{0.5f, true}, {0.9f, true}, {-0.5f, false}, {-0.2f, false}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.curve);
        const TempoMap map ({{0.0, 120.0, c.curve}, {4.0, 240.0, 1.0f}}, {});

        // The glide is split into subRampsPerGlide straight pieces, and one more ramp holds the
        // last tempo.
        EXPECT_EQ ((int)map.getRamps().size(), TempoMap::subRampsPerGlide + 1);

        // j counts whole sub-ramps, so every reading falls on a boundary, where the piecewise map
        // meets the exact curve. Between boundaries the 1e-9 tolerance need not hold.
        for (int j = 0; j <= TempoMap::subRampsPerGlide; j += 4)
        {
            const double x = (double)j / TempoMap::subRampsPerGlide;
            EXPECT_NEAR (map.getBpmAtBeat (4.0 * x), glideBpm (120.0, 240.0, c.curve, x), 1e-9) << "x = " << x;
        }

        // A positive curve rises late, so the glide takes longer than a straight ramp; a negative one rises early.
        EXPECT_EQ (map.toTime (4.0) > linearSeconds, c.slowerThanLinear);
        // Four beats take 1 s at a steady 240 BPM and 2 s at a steady 120 BPM, so a glide between
        // the two must lie in between.
        EXPECT_GT (map.toTime (4.0), 1.0);
        EXPECT_LT (map.toTime (4.0), 2.0);
    }

    // A nearly flat curve is nearly a straight ramp.
    const TempoMap almostLinear ({{0.0, 120.0, 0.001f}, {4.0, 240.0, 1.0f}}, {});
    // Close to zero the curve formula tends to 0 / 0, so this also shows that a tiny curve gives a
    // usable result.
    EXPECT_NEAR (almostLinear.toTime (4.0), linearSeconds, 1e-3);
}

// A beat is a quarter note whatever the denominator, so a bar is numerator * 4 / denominator beats
// long: 3 for 6/8, 3.5 for 7/8. Bars count from 0 and go negative before the start, while the beat
// within the bar stays at zero or above.
TEST (TempoMapTest, MetersPlaceBarLines)
{
    struct Case
    {
        const char* name;
        TimeSigs timeSigs;
        double beat;
        BarsAndBeats expected;
    };
    // Take the change at beat 6: bar 0 covers beats 0 to 4, bar 1 is cut short at 6, and bar 2
    // begins there in 3/4. Beat 9 is therefore the start of bar 3. Beat -1 in 4/4 lies 3 beats
    // into bar -1.
    const Case cases[] = {
        {"4/4 start", {{0.0, 4, 4}}, 0.0, {0, 0.0}},
        {"4/4 into bar 1", {{0.0, 4, 4}}, 4.25, {1, 0.25}},
        {"4/4 count-in", {{0.0, 4, 4}}, -1.0, {-1, 3.0}},
        {"4/4 two bars early", {{0.0, 4, 4}}, -8.0, {-2, 0.0}},
        {"6/8 bars are 3 beats", {{0.0, 6, 8}}, 7.5, {2, 1.5}},
        {"7/8 bars are 3.5 beats", {{0.0, 7, 8}}, 7.0, {2, 0.0}},
        {"2/2", {{0.0, 2, 2}}, 5.0, {1, 1.0}},
        {"3/4 after two 4/4 bars", {{0.0, 4, 4}, {8.0, 3, 4}}, 11.0, {3, 0.0}},
        {"inside the first 3/4 bar", {{0.0, 4, 4}, {8.0, 3, 4}}, 9.5, {2, 1.5}},
        {"meter change off a bar line leaves a short bar", {{0.0, 4, 4}, {6.0, 3, 4}}, 5.0, {1, 1.0}},
        {"and the new meter starts a bar", {{0.0, 4, 4}, {6.0, 3, 4}}, 6.0, {2, 0.0}},
        {"next bar after the short one", {{0.0, 4, 4}, {6.0, 3, 4}}, 9.0, {3, 0.0}},
        {"a hair before a bar line counts as on it", {{0.0, 4, 4}}, 4.0 - 1.0e-12, {1, 0.0}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const TempoMap map ({}, c.timeSigs);
        const auto bb = map.beatsToBarsAndBeats (c.beat);
        EXPECT_EQ (bb.bars, c.expected.bars);
        EXPECT_NEAR (bb.beats, c.expected.beats, 1e-9);

        // The way back is compared for positions inside a bar from beat 0 on; count-in beats and
        // bar lines skip it.
        if (c.beat >= 0.0 && bb.beats > 0.0)
            EXPECT_NEAR (map.toBeats (bb), c.beat, 1e-9);
    }
}

TEST (TempoMapTest, BarsConvertToTimeAtTheirTempo)
{
    const TempoMap sixEight ({{0.0, 120.0, 1.0f}}, {{0.0, 6, 8}});
    EXPECT_DOUBLE_EQ (sixEight.getBarStartTime (1), 1.5);
    EXPECT_DOUBLE_EQ (sixEight.getBarStartTime (2), 3.0);

    const TempoMap fourFour;
    // 2.125 s at 120 BPM is beat 4.25, a quarter of a beat into bar 1.
    const auto bb = fourFour.toBarsAndBeats (2.125);
    EXPECT_EQ (bb.bars, 1);
    EXPECT_NEAR (bb.beats, 0.25, 1e-12);
    EXPECT_DOUBLE_EQ (fourFour.toTime (BarsAndBeats{1, 0.25}), 2.125);
    EXPECT_DOUBLE_EQ (fourFour.getBarStartTime (-1), -2.0);

    // 4/4 for two bars, then 3/4 with a tempo step at the meter change.
    const TempoMap mixed ({{0.0, 120.0, 1.0f}, {8.0, 60.0, 1.0f}}, {{0.0, 4, 4}, {8.0, 3, 4}});
    // Two 4/4 bars are 8 beats at 120 BPM, or 4 s. Bar 2 is then 3 beats at 60 BPM, so bar 3
    // starts at 7 s and bar 4 at beat 8 + 3 + 3 = 14.
    EXPECT_DOUBLE_EQ (mixed.getBarStartTime (2), 4.0);
    EXPECT_DOUBLE_EQ (mixed.getBarStartTime (3), 7.0);
    EXPECT_DOUBLE_EQ (mixed.getBarStartBeat (4), 14.0);
    EXPECT_EQ (mixed.getTimeSigSectionAt (6.9).numerator, 3);
    EXPECT_EQ (mixed.getTimeSigSectionAt (3.9).numerator, 4);
    EXPECT_DOUBLE_EQ (mixed.getTimeSigSections()[1].startTime, 4.0);
}

TEST (TempoMapTest, RoundTripsStayWithinANanosecondOverManyPoints)
{
    // The fixed seed gives the same points on each run, so a failure can be repeated.
    juce::Random random (20240611);
    Tempos tempos;
    double beat = 0.0;

    for (int i = 0; i < 1000; ++i)
    {
        // Two kinds of step, a straight ramp and a random curve between -1 and 1 are equally
        // likely.
        const float curves[] = {1.0f, -1.0f, 0.0f, random.nextFloat() * 2.0f - 1.0f};
        tempos.push_back ({beat, 20.0 + random.nextDouble() * 280.0, curves[random.nextInt (4)]});
        beat += 0.25 + random.nextDouble() * 1999.0; // the points reach well past 10^6 beats
    }

    const TempoMap map (tempos, {{0.0, 4, 4}, {16.0, 7, 8}});
    double worstBeats = 0.0, worstSeconds = 0.0;

    for (int i = 0; i < 20000; ++i)
    {
        // One draw in three stays within about -1 to 1999 beats and the rest span about -500 to
        // 999,500, so both the dense start and large values are covered.
        const double b = (random.nextDouble() * 2.0 - 0.001) * 1.0e6 * (i % 3 == 0 ? 0.001 : 0.5);
        worstBeats = std::max (worstBeats, std::abs (map.toBeats (map.toTime (b)) - b));

        // Starting from an arbitrary time, not one that toTime has just produced, tests the other
        // direction on its own.
        const double t = map.toTime (b) * random.nextDouble();
        worstSeconds = std::max (worstSeconds, std::abs (map.toTime (map.toBeats (t)) - t));
    }

    // Both directions agree exactly at every point and sub-ramp boundary too.
    for (const auto& r : map.getRamps())
    {
        worstBeats = std::max (worstBeats, std::abs (map.toBeats (map.toTime (r.beat0)) - r.beat0));
        worstSeconds = std::max (worstSeconds, std::abs (map.toTime (map.toBeats (r.time0)) - r.time0));
    }

    // Doubles near 10^6 lie about 1.2e-10 apart, so the limit leaves room for only a handful of
    // rounding steps.
    EXPECT_LT (worstBeats, 1e-9);
    EXPECT_LT (worstSeconds, 1e-9);
}

// toBeats can undo toTime only if time rises strictly with beats, so a flat or falling stretch at
// a joint would break the inverse.
TEST (TempoMapTest, TimeIncreasesWithBeatsAcrossEveryShape)
{
    const TempoMap map ({{0.0, 300.0, 0.7f}, {3.0, 20.0, 0.0f}, {5.0, 200.0, -0.9f}, {9.0, 40.0, 1.0f}}, {});
    double previous = map.toTime (-1.0);

    // 1/64 is exact in binary, so b does not drift and lands precisely on the points at beats 3, 5
    // and 9.
    for (double b = -1.0 + 1.0 / 64; b < 12.0; b += 1.0 / 64)
    {
        const double t = map.toTime (b);
        ASSERT_GT (t, previous) << "beat " << b;
        previous = t;
    }
}

TEST (TempoMapTest, BadValuesAreRepaired)
{
    struct Case
    {
        const char* name;
        Tempos tempos;
        TimeSigs timeSigs;
        double expectedSecondsAtBeat8;
        int expectedNumerator, expectedDenominator;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The times at beat 8 reveal which repair was made. 1000 BPM held to 300 gives 8 * 60 / 300 =
    // 1.6 s. A step to 60 BPM at beat 4 gives 2 + 4 = 6 s. Had the point at beat 2 stayed there
    // after 120 BPM, the answer would be 7 s and not 8.
    const Case cases[] = {
        {"NaN BPM reads as 120", {{0.0, nan, 1.0f}}, {}, 4.0, 4, 4},
        {"1000 BPM reads as 300", {{0.0, 1000.0, 1.0f}}, {}, 1.6, 4, 4},
        {"1 BPM reads as 20", {{0.0, 1.0, 1.0f}}, {}, 24.0, 4, 4},
        {"infinite BPM reads as 120", {{0.0, std::numeric_limits<double>::infinity(), 1.0f}}, {}, 4.0, 4, 4},
        {"denominator 7 snaps to 8", {}, {{0.0, 4, 7}}, 4.0, 4, 8},
        {"denominator 3 snaps to 4", {}, {{0.0, 4, 3}}, 4.0, 4, 4},
        {"denominator 0 snaps to 1", {}, {{0.0, 4, 0}}, 4.0, 4, 1},
        {"denominator 100 snaps to 32", {}, {{0.0, 4, 100}}, 4.0, 4, 32},
        {"numerator 0 reads as 1", {}, {{0.0, 0, 4}}, 4.0, 1, 4},
        {"numerator 99 reads as 32", {}, {{0.0, 99, 4}}, 4.0, 32, 4},
        {"negative start beat reads as 0", {{-4.0, 60.0, 1.0f}}, {{-4.0, 3, 4}}, 8.0, 3, 4},
        {"first point off zero starts at zero", {{2.0, 60.0, 1.0f}}, {{4.0, 3, 4}}, 8.0, 3, 4},
        {"NaN start beat reads as 0", {{nan, 60.0, 1.0f}}, {}, 8.0, 4, 4},
        {"NaN curve is a step", {{0.0, 120.0, (float)nan}, {4.0, 60.0, 1.0f}}, {}, 6.0, 4, 4},
        {"curve 5 is a step", {{0.0, 120.0, 5.0f}, {4.0, 60.0, 1.0f}}, {}, 6.0, 4, 4},
        {"unsorted points are sorted", {{4.0, 60.0, 1.0f}, {0.0, 120.0, 1.0f}}, {}, 6.0, 4, 4},
        {"duplicate beats: the later one wins", {{0.0, 60.0, 0.3f}, {0.0, 120.0, 1.0f}}, {}, 4.0, 4, 4},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const TempoMap map (c.tempos, c.timeSigs);
        EXPECT_NEAR (map.toTime (8.0), c.expectedSecondsAtBeat8, 1e-9);
        EXPECT_NEAR (map.toBeats (c.expectedSecondsAtBeat8), 8.0, 1e-9);
        EXPECT_EQ (map.getTimeSigSectionAtBeat (8.0).numerator, c.expectedNumerator);
        EXPECT_EQ (map.getTimeSigSectionAtBeat (8.0).denominator, c.expectedDenominator);
        // Holds for the cases with no tempo points as well, so the list has a first entry even
        // then.
        EXPECT_DOUBLE_EQ (map.getTempoPoints().front().startBeat, 0.0);
    }

    const TempoMap map;
    // NaN passes through the plain conversions. A bar number is an int and cannot hold it, so that
    // conversion returns a default BarsAndBeats.
    EXPECT_TRUE (std::isnan (map.toTime (nan)));
    EXPECT_TRUE (std::isnan (map.toBeats (nan)));
    EXPECT_EQ (map.beatsToBarsAndBeats (nan), (BarsAndBeats{}));
    // A double beyond the range of int has no defined conversion, so the bar number is capped
    // first.
    EXPECT_EQ (map.beatsToBarsAndBeats (1.0e300).bars, std::numeric_limits<int>::max() / 2);
}
