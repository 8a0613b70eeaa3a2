/*
 * Checks the plain functions behind the effect editors with numbers alone: no plugin, window or
 * audio is involved. Mouse positions go in and parameter values come out, levels become meter
 * steps, and values become the text shown. Most checks sit on a limit or just beside it, because a
 * drag can leave the plot and a level can be zero. The compressor and delay rules run through
 * tables of named cases.
 */
#include <gtest/gtest.h>

#include "mixer/EffectEditorRules.h"

namespace
{
using namespace zell::editors;

TEST (EffectEditorRules, CompressorDragFollowsTheFormulasAndNeverComputesFromAThresholdTheEngineWillNotStore)
{
    const auto plot = CompressorPlot::forEditorWidth (520); // 438 px wide
    ASSERT_FLOAT_EQ (plot.width, 438.0f);

    struct Case
    {
        const char* name;
        float inputDb, outputDb, makeUpDb; // where the mouse is, as levels on the plot's axes
        float thresholdDb, ratio;
    };

    // The ratio is the threshold's distance to 0 dB divided by what is left of it at the output,
    // make-up removed. First row: 20 / (-15 + 20) = 4. Make-up row: 12 / (0 - 6 + 12) = 2. On the
    // threshold's own level the divisor is 0, so the upper limit of 50 applies.
    const Case cases[] = {
        {"-20 dB in, the curve through -15 dB at 0 dB in", -20.0f, -15.0f, 0.0f, -20.0f, 4.0f},
        {"-30 dB in, the curve through -20 dB", -30.0f, -20.0f, 0.0f, -30.0f, 3.0f},
        {"make-up is taken off the wanted output", -12.0f, 0.0f, 6.0f, -12.0f, 2.0f},
        // Left of -40 dB the threshold stays at -40 and the ratio comes from it: -40 + 40 / 4 = -30.
        {"left of -40 dB is held at -40", -55.0f, -30.0f, 0.0f, -40.0f, 4.0f},
        {"left of the plot is held at -40", -70.0f, -30.0f, 0.0f, -40.0f, 4.0f},
        {"above the straight line the ratio stops at 1.1", -20.0f, 10.0f, 0.0f, -20.0f, 1.1f},
        {"on the threshold's level the ratio stops at 50", -20.0f, -20.0f, 0.0f, -20.0f, 50.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Levels become pixels here and the drag turns them back into levels, so both axis
        // mappings are tested along with the formula.
        const juce::Point<float> at (plot.xOfInputDb (c.inputDb), plot.yOfOutputDb (c.outputDb));
        const auto drag = compressorDragAt (plot, at, c.makeUpDb);
        EXPECT_NEAR (drag.thresholdDb, c.thresholdDb, 0.01f);
        EXPECT_NEAR (drag.thresholdGain, std::pow (10.0f, c.thresholdDb / 20.0f), 1.0e-4f);
        EXPECT_NEAR (drag.ratio, c.ratio, 0.01f);
        // The parameter is the inverse of the ratio, capped at 0.95. The lowest ratio, 1.1, gives
        // 0.909 and so stays under the cap.
        EXPECT_NEAR (drag.ratioParameter, juce::jmin (1.0f / c.ratio, 0.95f), 1.0e-4f);

        // The dragged curve passes the mouse at 0 dB in whenever the ratio is not at a limit.
        if (c.ratio > 1.1f && c.ratio < 50.0f)
            EXPECT_NEAR (compressorOutputDb (0.0f, drag.thresholdDb, drag.ratio, c.makeUpDb), c.outputDb, 0.05f);
    }

    EXPECT_EQ (compressorRatioText (19.4f), "19.4:1");
    EXPECT_EQ (compressorRatioText (19.5f), "limit");
    // A parameter of 0 has no finite inverse, yet it must still give a readable text.
    EXPECT_EQ (compressorRatioText (compressorRatio (0.0f)), "limit");
    EXPECT_FLOAT_EQ (compressorThresholdDb (0.01f), -40.0f);
    // A gain of 0 has no logarithm, so the result is held at -60 dB.
    EXPECT_FLOAT_EQ (compressorThresholdDb (0.0f), -60.0f);
}

TEST (EffectEditorRules, DelayRepeatsStopAtTwoSecondsAtTwentyFourAndBelowTwoPercent)
{
    struct Case
    {
        const char* name;
        int lengthMs;
        float feedbackDb, mix;
        int repeats;
    };

    // The first repeat has the level of the mix and each later one is lowered by the feedback. At
    // -30 dB the levels run 1, 0.032, 0.001, so two reach 0.02. At 100 ms the 20th repeat falls on
    // 2000 ms exactly and still counts, while at 1500 ms the second would come at 3000 ms.
    const Case cases[] = {
        {"100 ms, -1 dB, mix 1: the 2 s limit comes first", 100, -1.0f, 1.0f, 20},
        {"50 ms, -1 dB: the limit of 24", 50, -1.0f, 1.0f, 24},
        {"over 2000 ms none", 2100, -1.0f, 1.0f, 0},
        {"a mix below 0.02 none", 100, -1.0f, 0.015f, 0},
        {"one repeat", 1500, -6.0f, 0.5f, 1},
        {"-30 dB feedback fades fast", 100, -30.0f, 1.0f, 2},
        {"feedback at -100 dB or less stops after one", 100, -120.0f, 1.0f, 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bars = audibleRepeats (c.lengthMs, c.feedbackDb, c.mix);
        EXPECT_EQ ((int)bars.size(), c.repeats);

        for (size_t i = 0; i < bars.size(); ++i)
        {
            // Repeats start one delay length after the sound, not at 0 ms, hence i + 1.
            EXPECT_FLOAT_EQ (bars[i].timeMs, (float)((int)(i + 1) * c.lengthMs));
            EXPECT_GE (bars[i].level, 0.02f);
        }
    }

    EXPECT_EQ (audibleRepeatsText (1), "1 audible repeat");
    EXPECT_EQ (audibleRepeatsText (0), "0 audible repeats");
    EXPECT_EQ (audibleRepeatsText (20), "20 audible repeats");
}

TEST (EffectEditorRules, MetersRiseAtOnceAndFallAtTheirOwnPace)
{
    EXPECT_EQ (litReductionSegments (0.0f), 0);
    EXPECT_EQ (litReductionSegments (0.6f), 1);
    // A segment stands for 0.6 dB and only full ones light: 10.5 / 0.6 = 17.5 gives 17. From 12 dB
    // on all 20 are lit.
    EXPECT_EQ (litReductionSegments (10.5f), 17);
    EXPECT_EQ (litReductionSegments (12.0f), 20);
    EXPECT_EQ (litReductionSegments (40.0f), 20);

    EXPECT_FLOAT_EQ (nextShownReduction (2.0f, 8.0f), 8.0f);
    // Falling takes off a fifth of the gap: 10 - 10 / 5 = 8.
    EXPECT_FLOAT_EQ (nextShownReduction (10.0f, 0.0f), 8.0f);

    // From 0 dB to silence the gate's bar needs 54 ticks of 1.5 dB.
    auto level = nextShownGateLevel (-80.0f, 0.0f);
    int ticks = 0;

    // The tick limit ends the loop if the level should never reach -80 dB, and the count below
    // then fails.
    while (level > -80.0f && ticks < 1000)
    {
        level = nextShownGateLevel (level, peakLevelDb (0.0f, 0.0f));
        ++ticks;
    }

    EXPECT_EQ (ticks, 54);
    EXPECT_FLOAT_EQ (nextShownAttenuation (10.0f, 0.0f), 7.0f);
}

TEST (EffectEditorRules, GateThresholdTextReadsOffBothWays)
{
    EXPECT_EQ (gateThresholdText (-80.0), "Off");
    // Values just above the bottom of the range read as Off too, while -79.5 is already shown as a
    // number.
    EXPECT_EQ (gateThresholdText (-79.95), "Off");
    EXPECT_EQ (gateThresholdText (-79.5), "-79.5 dB");
    // Case and surrounding spaces do not matter, and the unit may be left out.
    EXPECT_DOUBLE_EQ (gateThresholdFromText (" OFF "), -80.0);
    EXPECT_DOUBLE_EQ (gateThresholdFromText ("-35.5 dB"), -35.5);
    EXPECT_DOUBLE_EQ (gateThresholdFromText ("-12"), -12.0);
    EXPECT_EQ (gateLampText (false, 0.0f), "off");
    EXPECT_EQ (gateLampText (true, 0.5f), "open");
    EXPECT_EQ (gateLampText (true, 1.0f), "closed");
}

TEST (EffectEditorRules, PlotsMapTheirEdgesToTheirRanges)
{
    const auto filter = FilterPlot::forEditorWidth (520);
    EXPECT_FLOAT_EQ (filter.frequencyOfX (0.0f), 20.0f);
    // An x far past the right edge is held at the top frequency.
    EXPECT_FLOAT_EQ (filter.frequencyOfX (10000.0f), 20000.0f);
    EXPECT_NEAR (filter.xOfFrequency (filter.frequencyOfX (200.0f)), 200.0f, 0.01f);
    EXPECT_FLOAT_EQ (filterCurveDb (500.0f, 1000.0f, false), 0.0f);
    // The slope is 12 dB an octave: 2000 Hz is one octave above 1000, 250 Hz two below. At 5 Hz
    // the slope alone would give about -92 dB, so the floor of -48 applies.
    EXPECT_NEAR (filterCurveDb (2000.0f, 1000.0f, false), -12.0f, 1.0e-4f);
    EXPECT_NEAR (filterCurveDb (250.0f, 1000.0f, true), -24.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (filterCurveDb (5.0f, 1000.0f, true), -48.0f);

    const auto eq = EqPlot::forEditorSize (540, 320);
    EXPECT_FLOAT_EQ (eq.width, 510.0f);
    EXPECT_FLOAT_EQ (eq.height, 300.0f);
    EXPECT_FLOAT_EQ (eq.xOfFrequency (20.0f), 28.0f);
    EXPECT_NEAR (eq.xOfFrequency (20000.0f), 538.0f, 1.0e-3f);
    // The plot starts at y = 2 and is 300 px high, so 0 dB lies in the middle at 2 + 150 = 152.
    EXPECT_FLOAT_EQ (eq.yOfGain (0.0f), 152.0f);
    EXPECT_FLOAT_EQ (eq.gainOfY (2.0f), 20.0f);

    // Both drags end outside the plot. The length stops at 1 ms, not 0, and the feedback at -1 dB
    // above and -30 dB below.
    const auto delay = delayDragAt (500.0f, {0.0f, -50.0f});
    EXPECT_EQ (delay.lengthMs, 1);
    EXPECT_FLOAT_EQ (delay.feedbackDb, -1.0f);
    const auto far = delayDragAt (500.0f, {900.0f, 400.0f});
    EXPECT_EQ (far.lengthMs, 2000);
    EXPECT_FLOAT_EQ (far.feedbackDb, -30.0f);

    // The corner of highest rate and depth: x = 510 is 500 px from the left edge at 10, and a
    // smaller y means more depth.
    const auto modulation = modulationDragAt (500.0f, {510.0f, 8.0f}, 0.05, 5.0, 1.0, 10.0);
    EXPECT_DOUBLE_EQ (modulation.rate, 5.0);
    EXPECT_DOUBLE_EQ (modulation.depth, 10.0);
    EXPECT_DOUBLE_EQ (modulationDragAt (500.0f, {10.0f, 93.0f}, 0.05, 5.0, 1.0, 10.0).depth, 1.0);

    // The tilt is 3 dB an octave around 1 kHz, so one octave up and one down differ only in sign.
    EXPECT_FLOAT_EQ (spectrumTiltDb (2000.0f), 3.0f);
    EXPECT_FLOAT_EQ (spectrumTiltDb (500.0f), -3.0f);
    EXPECT_FLOAT_EQ (spectrumLevelDb (0.0f), -96.0f);
    EXPECT_FLOAT_EQ (spectrumLevelDb (512.0f), 0.0f);
    // A falling bin sinks by 0.8 dB a step, however far below the new level is.
    EXPECT_FLOAT_EQ (nextSpectrumBin (-10.0f, -50.0f), -10.8f);
}
} // namespace
