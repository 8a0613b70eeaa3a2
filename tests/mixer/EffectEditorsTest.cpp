#include "EffectEditorTestSupport.h"

#include "../app/UiTestSupport.h"
#include "app/Palette.h"
#include "engine/plugins/ChorusPlugin.h"
#include "engine/plugins/DelayPlugin.h"
#include "engine/plugins/LowPassPlugin.h"
#include "engine/plugins/PhaserPlugin.h"
#include "engine/plugins/ReverbPlugin.h"
#include "mixer/DelayEditor.h"
#include "mixer/EffectEditorLook.h"
#include "mixer/GateEditor.h"
#include "mixer/GenericPluginEditor.h"
#include "mixer/LimiterEditor.h"
#include "mixer/LowPassEditor.h"
#include "mixer/ModulationEditor.h"
#include "mixer/PluginWindow.h"
#include "plugins/StripMeterPlugin.h"

// The built-in effects' editors with real plugins in a headless edit, painted into images.
namespace
{
using EffectEditors = editortest::EditorFixture;

/** The centre of segment i of a limiter editor's meter. */
juce::Point<float> limiterSegment (const LimiterEditor& editor, int i)
{
    const auto box = editor.getMeterBox();
    const auto pitch = (box.getHeight() - 4.0f) / 20.0f;
    return {box.getX() + 15.0f, 12.0f + pitch * (float)i + pitch / 2.0f};
}

TEST_F (EffectEditors, GenericEditorHasARowPerParameterAndFollowsTheParameters)
{
    auto reverb = make<engine::ReverbPlugin> ("reverb");
    GenericPluginEditor editor (*reverb);
    const auto n = reverb->getAutomatableParameters().size();
    ASSERT_GT (n, 0);
    EXPECT_EQ (editor.getRows().size(), n);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 380, juce::jmax (26 * n + 8, 56)));
    EXPECT_EQ (editor.getRows()[0]->label.getText(), reverb->getAutomatableParameters()[0]->paramName);

    // A slider writes its parameter, and the timer copies a changed parameter back.
    auto& row = *editor.getRows()[0];
    row.slider.setValue (0.8, juce::sendNotificationSync);
    EXPECT_NEAR (row.parameter->getCurrentValue(), 0.8f, 1.0e-4f);
    row.parameter->setParameter (0.25f, juce::sendNotification);
    editor.timerCallback();
    EXPECT_NEAR (row.slider.getValue(), 0.25, 1.0e-4);

    auto meter = make<zell::StripMeterPlugin> ("zellStripMeter");
    GenericPluginEditor empty (*meter);
    EXPECT_EQ (empty.getRows().size(), 0);
    EXPECT_EQ (empty.getBounds(), juce::Rectangle<int> (0, 0, 380, 56));
}

TEST_F (EffectEditors, LimiterMeterIsDarkUntilLimitingAndFullFromTwelveDecibels)
{
    auto limiter = make<zell::LimiterPlugin> ("zellLimiter");
    LimiterEditor editor (*limiter);
    ASSERT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 480, 230));

    editor.timerCallback();
    auto image = paint (editor);
    EXPECT_TRUE (near (image, limiterSegment (editor, 0), zell::editors::unlitSegment, 4));
    EXPECT_TRUE (near (image, limiterSegment (editor, 19), zell::editors::unlitSegment, 4));
    EXPECT_EQ (zell::editors::reductionText (editor.getShownReductionDb()), "0");

    // A sine pushed 18 dB into a -6 dB ceiling: about 12 dB of limiting.
    limiter->getGainParameter()->setParameter (18.0f, juce::sendNotification);
    limiter->getCeilingParameter()->setParameter (-6.0f, juce::sendNotification);
    limiter->initialise ({44100.0, 512, 0.0});
    for (int i = 0; i < 20; ++i)
    {
        auto block =
            makeBuffer (2, 512, [] (int, int s) { return 0.5f * (float)std::sin (2.0 * M_PI * 441.0 * s / 44100.0); });
        process (*limiter, block);
    }

    ASSERT_GE (limiter->getGainReductionDb(), 12.0f);
    editor.timerCallback();
    image = paint (editor);

    for (int i = 0; i < 20; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_TRUE (near (image, limiterSegment (editor, i), zell::editors::litSegmentColour (i), 4));
    }

    // The sliders follow the parameters.
    EXPECT_DOUBLE_EQ (editor.getSlider (0).getValue(), 18.0);
    EXPECT_DOUBLE_EQ (editor.getSlider (1).getValue(), -6.0);
}

TEST_F (EffectEditors, GateBarMarkerAndLampShowTheGate)
{
    auto gate = make<zell::GatePlugin> ("zellGate");
    GateEditor editor (*gate);
    ASSERT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 480, 262));
    EXPECT_EQ (editor.getSlider (0).getTextFromValue (-80.0), "Off");
    EXPECT_DOUBLE_EQ (editor.getSlider (0).getValueFromText ("off"), -80.0);

    // At -80 dB the gate is off; a double click on Threshold sets -40, which switches it on.
    EXPECT_EQ (editor.getLampText(), "off");
    editor.getSlider (0).mouseDoubleClick (mouseAt (editor.getSlider (0), {100.0f, 10.0f}));
    EXPECT_FLOAT_EQ (gate->getThresholdParameter()->getCurrentValue(), -40.0f);
    EXPECT_EQ (editor.getLampText(), "open");

    // The gate's input at -20 dB: dim green below the marker, bright above it.
    gate->initialise ({44100.0, 512, 0.0});
    auto block = makeBuffer (2, 512, [] (int, int) { return 0.1f; });
    process (*gate, block);
    editor.timerCallback();
    EXPECT_NEAR (editor.getShownLevelDb(), -20.0f, 0.01f);

    const auto marker = editor.xOfLevel (-40.0f);
    auto image = paint (editor);
    const auto dim = juce::Colour (0x592ecc71);
    const auto dimOnPlot = zell::editors::plotFill.interpolatedWith (dim.withAlpha (1.0f), dim.getFloatAlpha());
    EXPECT_TRUE (near (image, {marker - 40.0f, 20.0f}, dimOnPlot, 6));
    EXPECT_TRUE (near (image, {editor.xOfLevel (-30.0f), 20.0f}, zell::editors::green, 4));
    EXPECT_TRUE (near (image, {marker - 0.5f, 20.0f}, zell::palette::accent.brighter (0.4f), 4));
    EXPECT_FALSE (near (image, {editor.xOfLevel (-10.0f), 20.0f}, zell::editors::green, 30));
    EXPECT_TRUE (near (image, {(float)editor.getWidth() - 31.0f, 19.0f}, zell::editors::green, 4)); // the lamp

    // With the input silent the bar falls 1.5 dB a tick: from 0 dB to -80 dB in 54 ticks.
    block = makeBuffer (2, 512, [] (int, int) { return 1.0f; });
    process (*gate, block);
    editor.timerCallback();
    ASSERT_FLOAT_EQ (editor.getShownLevelDb(), 0.0f);
    int ticks = 0;

    while (editor.getShownLevelDb() > -80.0f && ticks < 200)
    {
        editor.timerCallback();
        ++ticks;
    }

    EXPECT_EQ (ticks, 54);

    // Bypassed, the gate reads off whatever its threshold; the marker goes and the whole level shows bright.
    gate->setGateBypass (true);
    EXPECT_EQ (editor.getLampText(), "off");
    image = paint (editor);
    EXPECT_FALSE (near (image, {marker - 0.5f, 20.0f}, zell::palette::accent.brighter (0.4f), 20));
    EXPECT_TRUE (near (image, {(float)editor.getWidth() - 31.0f, 19.0f}, zell::editors::unlitSegment, 4));

    // Typed "off" turns the gate off too.
    gate->setGateBypass (false);
    editor.getSlider (0).setValue (editor.getSlider (0).getValueFromText ("OFF"), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (gate->getThresholdParameter()->getCurrentValue(), -80.0f);
    EXPECT_EQ (editor.getLampText(), "off");
}

TEST_F (EffectEditors, DelayDrawsTheRepeatsThatCanBeHeard)
{
    auto delay = make<engine::DelayPlugin> ("delay");
    DelayEditor editor (*delay);
    ASSERT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 520, 300));

    delay->setLengthMs (100);
    delay->feedbackParam->setParameter (-1.0f, juce::sendNotification);
    delay->mixParam->setParameter (1.0f, juce::sendNotification);
    editor.timerCallback();
    EXPECT_EQ (editor.getHeading(), "100 ms    Feedback -1.0 dB    20 audible repeats");
    EXPECT_DOUBLE_EQ (editor.getMixSlider().getValue(), 1.0);

    auto image = paint (editor);
    EXPECT_TRUE (near (image, {editor.xOfTime (0.0f), 100.0f}, zell::palette::secondaryText, 4)); // the direct sound

    for (int i = 1; i <= 20; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_TRUE (near (image, {editor.xOfTime (100.0f * (float)i), 194.0f}, zell::palette::accent, 4));
    }

    // Between two bars only the plot.
    EXPECT_TRUE (near (image, {editor.xOfTime (150.0f), 194.0f}, zell::editors::plotFill, 4));

    delay->setLengthMs (1500);
    EXPECT_EQ (editor.getHeading(), "1500 ms    Feedback -1.0 dB    1 audible repeat");

    // Drags at the plot's edges: 1 ms and -1 dB at the top left, 2000 ms and -30 dB at the bottom right.
    drag (editor, {100.0f, 100.0f}, {-50.0f, -40.0f});
    EXPECT_EQ (delay->getLengthMs(), 1);
    EXPECT_FLOAT_EQ (delay->feedbackParam->getCurrentValue(), -1.0f);
    drag (editor, {100.0f, 100.0f}, {900.0f, 400.0f});
    EXPECT_EQ (delay->getLengthMs(), 2000);
    EXPECT_FLOAT_EQ (delay->feedbackParam->getCurrentValue(), -30.0f);

    // A press outside the plot moves nothing.
    drag (editor, {100.0f, 260.0f}, {300.0f, 50.0f});
    EXPECT_EQ (delay->getLengthMs(), 2000);
}

TEST_F (EffectEditors, FilterCurveBendsAtTheCutoffAndDragsStopAtTheEnds)
{
    auto filter = make<engine::LowPassPlugin> ("lowpass");
    LowPassEditor editor (*filter);
    ASSERT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 520, 280));
    filter->frequencyParam->setParameter (1000.0f, juce::sendNotification);

    const auto yOf = [] (float db) { return zell::editors::FilterPlot::yOfLevel (db); };
    const auto x1k = editor.frequencyToX (1000.0f), x4k = editor.frequencyToX (4000.0f);
    auto image = paint (editor);
    EXPECT_TRUE (near (image, {editor.frequencyToX (100.0f), yOf (0.0f)}, zell::palette::accent, 40));
    EXPECT_TRUE (near (image, {x4k, yOf (-24.0f)}, zell::palette::accent, 40));         // two octaves, 24 dB down
    EXPECT_TRUE (near (image, {x1k, 38.0f}, zell::palette::accent.brighter (0.5f), 6)); // the handle

    // High-pass flips the curve at once.
    editor.getModeBox().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_FALSE (filter->isLowPass());
    image = paint (editor);
    EXPECT_TRUE (near (image, {editor.frequencyToX (10000.0f), yOf (0.0f)}, zell::palette::accent, 40));
    EXPECT_TRUE (near (image, {editor.frequencyToX (250.0f), yOf (-24.0f)}, zell::palette::accent, 40));

    drag (editor, {200.0f, 100.0f}, {-100.0f, 100.0f});
    EXPECT_FLOAT_EQ (filter->frequencyParam->getCurrentValue(), 20.0f);
    drag (editor, {200.0f, 100.0f}, {2000.0f, 100.0f});
    EXPECT_FLOAT_EQ (filter->frequencyParam->getCurrentValue(), 20000.0f);
}

TEST_F (EffectEditors, ModulationEditorsShowTheirRateAndDepth)
{
    auto phaserPlugin = make<engine::PhaserPlugin> ("phaser");
    auto chorusPlugin = make<engine::ChorusPlugin> ("chorus");
    auto phaserEditor = PluginWindow::createEditorFor (*phaserPlugin);
    auto chorusEditor = PluginWindow::createEditorFor (*chorusPlugin);
    auto* phaser = dynamic_cast<ModulationEditor*> (phaserEditor.get());
    auto* chorus = dynamic_cast<ModulationEditor*> (chorusEditor.get());
    ASSERT_NE (phaser, nullptr);
    ASSERT_NE (chorus, nullptr);
    EXPECT_EQ (phaser->getBounds(), juce::Rectangle<int> (0, 0, 520, 280));
    EXPECT_EQ (chorus->getBounds(), juce::Rectangle<int> (0, 0, 520, 310));

    phaserPlugin->setRate (0.5f);
    phaserPlugin->setDepth (5.0f);
    EXPECT_EQ (phaser->getHeading(), "Phaser    Rate 0.50 Hz    Depth 5.00");
    chorusPlugin->setSpeedHz (1.0f);
    chorusPlugin->setDepthMs (3.0f);
    EXPECT_EQ (chorus->getHeading(), "Chorus    Rate 1.00 Hz    Depth 3.00 ms");

    // The extra rows write their properties and follow them.
    ASSERT_EQ (chorus->getNumExtraSliders(), 2);
    chorus->getExtraSlider (1).setValue (0.75, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (chorusPlugin->getMixProportion(), 0.75f);
    chorusPlugin->setWidth (0.2f);
    chorus->timerCallback();
    EXPECT_NEAR (chorus->getExtraSlider (0).getValue(), 0.2, 1.0e-6);
    ASSERT_EQ (phaser->getNumExtraSliders(), 1);

    // A drag at the right edge, far above the centre line: the fastest rate, the deepest depth.
    drag (*phaser, {100.0f, 90.0f}, {600.0f, 0.0f});
    EXPECT_FLOAT_EQ (phaserPlugin->getRate(), 5.0f);
    EXPECT_FLOAT_EQ (phaserPlugin->getDepth(), 10.0f);

    // The wave's crest at full depth reaches 71.4 px above the centre line somewhere across the plot.
    const auto image = paint (*phaser);
    auto crest = false;

    for (int x = 12; x < 500 && !crest; ++x)
        crest = columnHas (image, x, 93 - 73, 93 - 70, zell::palette::accent, 30);

    EXPECT_TRUE (crest);
}

TEST_F (EffectEditors, TheTimerLeavesASliderHeldByTheMouseAlone)
{
    if (!uitest::haveDisplay())
        GTEST_SKIP() << "no X display";

    auto limiter = make<zell::LimiterPlugin> ("zellLimiter");
    LimiterEditor editor (*limiter);
    editor.addToDesktop (0);
    editor.setVisible (true);
    auto& ceiling = editor.getSlider (1);
    const auto at = ceiling.getBounds().toFloat().getCentre().translated (-30.0f, 0.0f);

    const auto mouse = [&] (juce::ModifierKeys buttons)
    {
        juce::Desktop::setMousePosition (editor.localPointToGlobal (at).roundToInt());
        editor.getPeer()->handleMouseEvent (
            juce::MouseInputSource::InputSourceType::mouse, at, buttons, juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };

    mouse ({});
    mouse (juce::ModifierKeys::leftButtonModifier);
    ASSERT_TRUE (zell::editors::isHeld (ceiling));
    const auto held = ceiling.getValue();

    // Automation moves the ceiling while the slider is held: the slider stays where the hand has it.
    auto* parameter = limiter->getCeilingParameter();
    parameter->getCurve().addPoint (0.0, -9.0f, 0.0f, nullptr);
    parameter->applyAutomation (0.0);
    ASSERT_FLOAT_EQ (parameter->getCurrentValue(), -9.0f);
    editor.timerCallback();
    EXPECT_DOUBLE_EQ (ceiling.getValue(), held);

    // Let go, and the next tick shows the automated value.
    mouse ({});
    EXPECT_FALSE (zell::editors::isHeld (ceiling));
    editor.timerCallback();
    EXPECT_DOUBLE_EQ (ceiling.getValue(), -9.0);
}
} // namespace
