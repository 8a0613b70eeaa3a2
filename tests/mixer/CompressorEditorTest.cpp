#include "EffectEditorTestSupport.h"

#include "app/Palette.h"
#include "engine/plugins/CompressorPlugin.h"
#include "mixer/CompressorEditor.h"

// The compressor's editor against the compressor: its meter after an offline render, its curve and dot, and the
// drag that sets threshold and ratio.
namespace
{
struct CompressorEditorTest : public editortest::EditorFixture
{
    juce::ReferenceCountedObjectPtr<engine::CompressorPlugin> compressor =
        make<engine::CompressorPlugin> ("compressor");

    void set (float thresholdDb, float ratio)
    {
        compressor->thresholdParam->setParameter (std::pow (10.0f, thresholdDb / 20.0f), juce::sendNotification);
        compressor->ratioParam->setParameter (1.0f / ratio, juce::sendNotification);
    }

    /** The centre of meter segment i. */
    static juce::Point<float> segment (const CompressorEditor& editor, int i)
    {
        return {(float)editor.getWidth() - 40.0f + 15.0f, 10.0f + 10.3f * (float)i + 4.6f};
    }
};

TEST_F (CompressorEditorTest, ASineSixDecibelsBelowFullScaleIsTurnedDownTenAndAHalfDecibels)
{
    CompressorEditor editor (*compressor);
    ASSERT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 520, 440));
    set (-20.0f, 4.0f);
    compressor->attackParam->setParameter (0.3f, juce::sendNotification);

    auto* track = edit.getAudioTracks().getLast();
    addWaveClip (*track, makeSine ("sine440", 440.0, 1.0), 0.0, 1.0)->setGainDB (-6.0f);
    renderThen ({0.0, 0.5},
                [&]
                {
                    EXPECT_NEAR (compressor->gainReductionDb.load(), 10.5f, 0.5f);
                    editor.timerCallback();
                });

    EXPECT_EQ (zell::editors::litReductionSegments (editor.getShownReductionDb()), 17);
    const auto image = paint (editor);

    for (int i = 0; i < 20; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_TRUE (near (image, segment (editor, i),
                           i < 17 ? zell::editors::litSegmentColour (i) : zell::editors::unlitSegment, 4));
    }

    // Quiet again: the meter falls by a fifth of the gap a tick.
    compressor->gainReductionDb = 0.0f;
    const auto shown = editor.getShownReductionDb();
    editor.timerCallback();
    EXPECT_NEAR (editor.getShownReductionDb(), 0.8f * shown, 1.0e-4f);
}

TEST_F (CompressorEditorTest, CurveAndDotFollowThresholdRatioAndMakeUp)
{
    CompressorEditor editor (*compressor);
    set (-20.0f, 4.0f);
    editor.timerCallback();
    EXPECT_EQ (editor.getHeading(), "Threshold -20.0 dB    Ratio 4.0:1");
    EXPECT_DOUBLE_EQ (editor.getSlider (0).getValue(), -20.0);
    EXPECT_NEAR (editor.getSlider (1).getValue(), 4.0, 1.0e-4);

    const auto plot = editor.plot();
    auto image = paint (editor);
    // Below the threshold the curve is the straight line; above it rises a quarter as fast.
    EXPECT_TRUE (columnHas (image, (int)plot.xOfInputDb (-40.0f), (int)plot.yOfOutputDb (-40.0f) - 2,
                            (int)plot.yOfOutputDb (-40.0f) + 2, zell::palette::accent, 40));
    EXPECT_TRUE (columnHas (image, (int)plot.xOfInputDb (-4.0f), (int)plot.yOfOutputDb (-16.0f) - 2,
                            (int)plot.yOfOutputDb (-16.0f) + 2, zell::palette::accent, 40));
    EXPECT_TRUE (
        near (image, {plot.xOfInputDb (-20.0f), plot.yOfOutputDb (-20.0f)}, zell::palette::accent.brighter (0.5f), 6));

    // Make-up that lifts the curve over +12 dB runs it flat along the plot's top edge.
    set (0.0f, 4.0f);
    compressor->outputGainParam->setParameter (24.0f, juce::sendNotification);
    image = paint (editor);
    EXPECT_TRUE (columnHas (image, (int)plot.xOfInputDb (-2.0f), 7, 10, zell::palette::accent, 40));

    set (-20.0f, 19.5f);
    EXPECT_EQ (editor.getHeading(), "Threshold -20.0 dB    Ratio limit");
    editor.timerCallback();
    EXPECT_NEAR (editor.getSlider (1).getValue(), 19.5, 0.05);
}

TEST_F (CompressorEditorTest, TheDotDragSetsThresholdAcrossAndRatioUpAndDownHeldAtMinusFortyDecibels)
{
    CompressorEditor editor (*compressor);
    const auto plot = editor.plot();
    const auto at = [&] (float inDb, float outDb)
    { return juce::Point<float> (plot.xOfInputDb (inDb), plot.yOfOutputDb (outDb)); };

    // A click alone moves the dot: threshold -30 dB, the curve through -20 dB at 0 dB in, so 3:1.
    editor.mouseDown (mouseAt (editor, at (-30.0f, -20.0f)));
    editor.mouseUp (mouseAt (editor, at (-30.0f, -20.0f), false));
    EXPECT_NEAR (editor.getThresholdDb(), -30.0f, 0.01f);
    EXPECT_NEAR (editor.getRatio(), 3.0f, 0.01f);

    // Left of -40 dB the engine keeps -40 dB, and the ratio is the one for -40 dB: the curve meets the mouse at 0 dB.
    drag (editor, at (-30.0f, -20.0f), at (-55.0f, -30.0f));
    EXPECT_FLOAT_EQ (compressor->thresholdParam->getCurrentValue(), 0.01f);
    EXPECT_NEAR (editor.getThresholdDb(), -40.0f, 0.01f);
    EXPECT_NEAR (editor.getRatio(), 4.0f, 0.01f);
    EXPECT_NEAR (zell::editors::compressorOutputDb (0.0f, editor.getThresholdDb(), editor.getRatio(), 0.0f), -30.0f,
                 0.05f);

    // A press outside the plot moves nothing, nor does dragging into the plot afterwards.
    const auto threshold = compressor->thresholdParam->getCurrentValue();
    const auto ratio = compressor->ratioParam->getCurrentValue();
    drag (editor, {20.0f, 300.0f}, at (-10.0f, -5.0f));
    EXPECT_FLOAT_EQ (compressor->thresholdParam->getCurrentValue(), threshold);
    EXPECT_FLOAT_EQ (compressor->ratioParam->getCurrentValue(), ratio);

    // The sliders write through their conversions; attack, release and make-up stay as the drag left them.
    editor.getSlider (1).setValue (2.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (compressor->ratioParam->getCurrentValue(), 0.5f);
    editor.getSlider (0).setValue (-12.0, juce::sendNotificationSync);
    EXPECT_NEAR (compressor->thresholdParam->getCurrentValue(), std::pow (10.0f, -12.0f / 20.0f), 1.0e-5f);
}
} // namespace
