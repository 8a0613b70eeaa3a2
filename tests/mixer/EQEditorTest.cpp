#include "EffectEditorTestSupport.h"

#include "app/Palette.h"
#include "engine/plugins/EqualiserPlugin.h"
#include "mixer/EQEditor.h"
#include "mixer/EffectEditorLook.h"

// The equaliser's editor against the equaliser itself: its spectrum from the analyser ring after an offline
// render, its curve from the plugin's own response, and its handles, drags and wheel.
namespace
{
struct EQEditorTest : public editortest::EditorFixture
{
    juce::ReferenceCountedObjectPtr<engine::EqualiserPlugin> eq = make<engine::EqualiserPlugin> ("4bandEq");

    /** A track playing a 1 kHz sine through the equaliser, rendered offline; atEnd runs after the last block. */
    void renderSineThroughEq (const std::function<void()>& atEnd = [] {})
    {
        auto* track = edit.getAudioTracks().getLast();
        addWaveClip (*track, makeSine ("sine1k", 1000.0, 1.0), 0.0, 1.0)->setGainDB (-6.0f);
        renderThen ({0.0, 0.5}, atEnd);
    }
};

TEST_F (EQEditorTest, ASineThroughTheEqualiserPeaksInItsOwnBin)
{
    EQEditor editor (*eq);
    ASSERT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 540, 320));
    ASSERT_EQ (eq->analyserUsers.load(), 1);
    renderSineThroughEq ([&] { editor.timerCallback(); });

    const auto& shown = editor.getShownSpectrum();
    const auto loudest = (int)(std::max_element (shown.begin() + 1, shown.end()) - shown.begin());
    const auto expected = (int)std::lround (1000.0 * 2048.0 / eq->lastSampleRate.load());
    EXPECT_NEAR (loudest, expected, 1) << "the loudest bin";
    EXPECT_GT (shown[(size_t)loudest], -20.0f);

    // The spectrum is drawn over the 1 kHz column and sinks 0.8 dB a tick once no audio comes.
    const auto image = paint (editor);
    const auto x = (int)editor.plot().xOfFrequency (1000.0f);
    EXPECT_FALSE (near (image, {(float)x, 40.0f}, zell::editors::plotFill, 20)) << "no spectrum over 1 kHz";
    EXPECT_TRUE (near (image, {editor.plot().xOfFrequency (200.0f), 40.0f}, zell::editors::plotFill, 6));
    const auto before = shown[(size_t)loudest];
    editor.timerCallback();
    EXPECT_NEAR (shown[(size_t)loudest], before - 0.8f, 1.0e-4f);
}

TEST_F (EQEditorTest, WithoutAnEditorTheRingIsLeftAlone)
{
    {
        EQEditor editor (*eq);
    }

    EXPECT_EQ (eq->analyserUsers.load(), 0);
    renderSineThroughEq();
    EXPECT_EQ (eq->analyserWritePos.load(), 0);
    EXPECT_TRUE (
        std::all_of (std::begin (eq->analyserRing), std::end (eq->analyserRing), [] (float v) { return v == 0.0f; }));
}

TEST_F (EQEditorTest, FlatBandsDrawTheCurveOnTheZeroLineAndHandlesOnTheirBands)
{
    EQEditor editor (*eq);
    const auto axis = editor.plot();
    const auto zero = axis.yOfGain (0.0f);
    auto image = paint (editor);

    for (float hz : {30.0f, 200.0f, 1000.0f, 8000.0f, 15000.0f})
    {
        SCOPED_TRACE (hz);
        EXPECT_NEAR (eq->getDBGainAtFrequency (hz), 0.0f, 0.01f);
        EXPECT_TRUE (
            columnHas (image, (int)axis.xOfFrequency (hz), (int)zero - 1, (int)zero + 1, zell::palette::accent, 40));
        // No fill: just above and below the line is the plot.
        EXPECT_TRUE (near (image, {axis.xOfFrequency (hz), zero - 20.0f}, zell::editors::plotFill, 6));
        EXPECT_TRUE (near (image, {axis.xOfFrequency (hz), zero + 20.0f}, zell::editors::plotFill, 6));
    }

    for (int band = 0; band < 4; ++band)
    {
        SCOPED_TRACE (band);
        EXPECT_TRUE (near (image, editor.getHandlePosition (band), editor.getBands()[(size_t)band].colour, 6));
    }

    // A raised band: the curve follows the plugin's own response at the band.
    eq->midGain1Param->setParameter (12.0f, juce::sendNotification);
    image = paint (editor);
    const auto x = axis.xOfFrequency (500.0f);
    const auto y = axis.yOfGain (eq->getDBGainAtFrequency (axis.frequencyOfX (x)));
    EXPECT_TRUE (columnHas (image, (int)x, (int)y - 2, (int)y + 2, zell::palette::accent, 40));
}

TEST_F (EQEditorTest, DraggedHandlesStopAtTheEdgesAndTheWheelTurnsQOnlyNearAHandle)
{
    EQEditor editor (*eq);
    auto& low = editor.getBands()[0];
    auto& high = editor.getBands()[3];

    drag (editor, editor.getHandlePosition (0), {-100.0f, -100.0f});
    EXPECT_FLOAT_EQ (low.getFrequency(), 20.0f);
    EXPECT_FLOAT_EQ (low.getGain(), 20.0f);
    drag (editor, editor.getHandlePosition (3), {900.0f, 600.0f});
    EXPECT_FLOAT_EQ (high.getFrequency(), 20000.0f);
    EXPECT_FLOAT_EQ (high.getGain(), -20.0f);
    EXPECT_EQ (editor.getSelectedBand(), -1);

    // A press far from every handle selects nothing, and its drag moves nothing.
    const auto mid = editor.getBands()[1].getFrequency();
    const juce::Point<float> empty (editor.plot().xOfFrequency (60.0f), 60.0f);
    ASSERT_EQ (editor.hitTestBand (empty, 20.0f), -1);
    drag (editor, empty, {300.0f, 200.0f});
    EXPECT_FLOAT_EQ (editor.getBands()[1].getFrequency(), mid);

    // In a scrolling view: the wheel over empty plot scrolls the view and changes no Q.
    juce::Viewport view;
    juce::Component holder;
    holder.setSize (540, 2000);
    holder.addAndMakeVisible (editor);
    view.setViewedComponent (&holder, false);
    view.setSize (560, 400);
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = -0.5f;
    const auto qs = [&]
    {
        return std::vector<float>{editor.getBands()[0].getQ(), editor.getBands()[1].getQ(), editor.getBands()[2].getQ(),
                                  editor.getBands()[3].getQ()};
    };
    const auto before = qs();
    editor.mouseWheelMove (mouseAt (editor, empty, false), wheel);
    EXPECT_GT (view.getViewPositionY(), 0);
    EXPECT_EQ (qs(), before);

    // Within 20 px of a handle the wheel turns that band's Q by 1.5 times its delta, stopping at 0.1.
    const auto nearMid = editor.getHandlePosition (1).translated (15.0f, 0.0f);
    const auto scrolled = view.getViewPositionY();
    wheel.deltaY = 0.2f;
    editor.mouseWheelMove (mouseAt (editor, nearMid, false), wheel);
    EXPECT_NEAR (editor.getBands()[1].getQ(), before[1] + 0.3f, 1.0e-4f);
    EXPECT_EQ (view.getViewPositionY(), scrolled);
    wheel.deltaY = -5.0f;
    editor.mouseWheelMove (mouseAt (editor, nearMid, false), wheel);
    EXPECT_FLOAT_EQ (editor.getBands()[1].getQ(), 0.1f);
    holder.removeChildComponent (&editor);
}
} // namespace
