/*
 * Binds a compressor's parameters to five sliders and a draggable transfer curve. Slider moves and
 * drags on the plot write to the parameters; a 50 ms timer carries the parameter values back into
 * the sliders without notification, so the two directions cannot chase each other. The curve, dot
 * and heading are computed from the parameters, not from the sliders, and so are unaffected by
 * slider ranges and steps. Threshold and ratio are converted in both directions because their
 * parameters are not held in the units shown, while attack, release and make-up pass through
 * unchanged.
 */
#include "mixer/CompressorEditor.h"

#include "app/Palette.h"
#include "engine/plugins/AutomatableParameter.h"

CompressorEditor::CompressorEditor (engine::CompressorPlugin& compressorToEdit)
    : compressor (compressorToEdit)
{
    using zell::editors::addRow;
    // The row order is a contract: the handlers below, refreshFromPlugin and getSlider address the
    // rows by these indices.
    addRow (*this, rows[0], "Threshold", -48.0, 0.0, 0.5, " dB");
    addRow (*this, rows[1], "Ratio", 1.1, 50.0, 0.1, ":1");
    addRow (*this, rows[2], "Attack", 0.3, 200.0, 0.1, " ms");
    addRow (*this, rows[3], "Release", 10.0, 2000.0, 1.0, " ms");
    addRow (*this, rows[4], "Make-up", -12.0, 24.0, 0.1, " dB");

    // The threshold parameter is a linear gain, so -6 dB is stored as about 0.501. The -1000 dB
    // floor lies far below the slider's minimum, so even -48 dB gives a real gain of about 0.004
    // instead of zero.
    rows[0].slider.onValueChange = [this]
    {
        compressor.thresholdParam->setParameter (
            juce::Decibels::decibelsToGain ((float)rows[0].slider.getValue(), -1000.0f), juce::sendNotification);
    };
    rows[1].slider.onValueChange = [this]
    {
        compressor.ratioParam->setParameter (zell::editors::compressorRatioParameter ((float)rows[1].slider.getValue()),
                                             juce::sendNotification);
    };
    rows[2].slider.onValueChange = [this]
    { compressor.attackParam->setParameter ((float)rows[2].slider.getValue(), juce::sendNotification); };
    rows[3].slider.onValueChange = [this]
    { compressor.releaseParam->setParameter ((float)rows[3].slider.getValue(), juce::sendNotification); };
    rows[4].slider.onValueChange = [this]
    { compressor.outputGainParam->setParameter ((float)rows[4].slider.getValue(), juce::sendNotification); };

    // Fills the sliders before the timer starts. The handlers are already attached, but the values
    // are set without notification, so opening the editor changes no parameter.
    refreshFromPlugin();
    setSize (520, 440);
    startTimer (50);
}

CompressorEditor::~CompressorEditor()
{
    // No callback may arrive once the rows are being destroyed, because timerCallback reads them.
    stopTimer();
}

float CompressorEditor::getThresholdDb() const
{
    return zell::editors::compressorThresholdDb (compressor.thresholdParam->getCurrentValue());
}

float CompressorEditor::getRatio() const
{
    return zell::editors::compressorRatio (compressor.ratioParam->getCurrentValue());
}

float CompressorEditor::getMakeUpDb() const
{
    return compressor.outputGainParam->getCurrentValue();
}

void CompressorEditor::refreshFromPlugin()
{
    rows[0].slider.setValue (getThresholdDb(), juce::dontSendNotification);
    rows[1].slider.setValue (getRatio(), juce::dontSendNotification);
    rows[2].slider.setValue (compressor.attackParam->getCurrentValue(), juce::dontSendNotification);
    rows[3].slider.setValue (compressor.releaseParam->getCurrentValue(), juce::dontSendNotification);
    rows[4].slider.setValue (getMakeUpDb(), juce::dontSendNotification);
}

juce::String CompressorEditor::getHeading() const
{
    return "Threshold " + juce::String (getThresholdDb(), 1) + " dB    Ratio " +
           zell::editors::compressorRatioText (getRatio());
}

void CompressorEditor::mouseDown (const juce::MouseEvent& e)
{
    // Decided once per press: a drag that began in the plot goes on working outside it, and one
    // that began elsewhere stays ignored. The call to mouseDrag makes a plain click set threshold
    // and ratio too.
    dragging = plot().contains (e.position);
    mouseDrag (e);
}

void CompressorEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (!dragging)
        return;

    // The make-up is passed in because the curve and dot are drawn raised by it. The results are
    // already in the parameters' own units, so they skip the conversions of the slider handlers;
    // the sliders catch up on the next timer tick.
    const auto drag = zell::editors::compressorDragAt (plot(), e.position, getMakeUpDb());
    compressor.thresholdParam->setParameter (drag.thresholdGain, juce::sendNotification);
    compressor.ratioParam->setParameter (drag.ratioParameter, juce::sendNotification);
    repaint();
}

void CompressorEditor::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

void CompressorEditor::paint (juce::Graphics& g)
{
    using namespace zell;
    const auto axis = plot();
    const auto w = axis.width;
    g.fillAll (editors::background());
    g.setColour (editors::plotFill);
    g.fillRoundedRectangle (juce::Rectangle<float> (38.0f, 8.0f, w, 210.0f), 4.0f);
    g.setFont (11.0f);

    // Six grid lines per axis, at -60, -48 and so on up to 0 dB; the one at -60 gets no label.
    for (int db = -60; db <= 0; db += 12)
    {
        const auto x = (int)axis.xOfInputDb ((float)db);
        const auto y = (int)axis.yOfOutputDb ((float)db);
        g.setColour (palette::outline.withAlpha ((juce::uint8)140));
        g.fillRect (x, 8, 1, 210);
        g.fillRect (38, y, (int)w, 1);

        if (db > -60)
        {
            g.setColour (palette::secondaryText);
            g.drawText (juce::String (db), x - 16, 220, 32, 14, juce::Justification::centred);
            g.drawText (juce::String (db), 2, y - 7, 32, 14, juce::Justification::centredRight);
        }
    }

    g.setColour (palette::outline);
    g.drawLine (38.0f, 218.0f, 38.0f + w, 8.0f, 1.0f);

    const auto t = getThresholdDb(), r = getRatio(), m = getMakeUpDb();
    juce::Path curve;

    // Samples the curve at 121 inputs, 0.5 dB apart: i = 0 is -60 dB, i = 24 is -48 dB and i = 120
    // is 0 dB.
    for (int i = 0; i <= 120; ++i)
    {
        const auto in = -60.0f + 0.5f * (float)i;
        const juce::Point<float> p (axis.xOfInputDb (in), axis.yOfOutputDb (editors::compressorOutputDb (in, t, r, m)));

        if (i == 0)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
    }

    g.setColour (palette::accent);
    g.strokePath (curve, juce::PathStrokeType (2.2f));

    // The dot sits at the threshold, raised by the make-up: -20 dB with 6 dB of make-up is drawn
    // at an output of -14 dB. The clamp matters for sums such as 0 + 24, which is held at 12.
    const auto dot = juce::Rectangle<float> (12.0f, 12.0f)
                         .withCentre ({axis.xOfInputDb (t), axis.yOfOutputDb (juce::jlimit (-60.0f, 12.0f, t + m))});
    g.setColour (palette::accent.brighter (0.5f));
    g.fillEllipse (dot);
    g.setColour (palette::black.withAlpha ((juce::uint8)153));
    g.drawEllipse (dot, 1.2f);

    const auto textWidth = (int)w - 16;
    zell::editors::paintHeadingAndHint (g, getHeading(), "Drag the dot: across = threshold, up/down = ratio", 46, 198,
                                        textWidth);

    // Anchored to the right edge: at a width of 520 the meter spans 480 to 510. Twenty segments at
    // a pitch of 10.3 end at 215, inside the box's lower edge of 218.
    const auto meterX = (float)(getWidth() - 40);
    editors::paintReductionMeter (g, {meterX, 8.0f, 30.0f, 210.0f}, 10.0f, 10.3f, 220.0f, shownReductionDb);
}

void CompressorEditor::resized()
{
    // At the initial height of 440 the margins leave 424 and the plot takes 230, so 194 remain for
    // five rows of 26 + 4, which need 150.
    auto area = getLocalBounds().reduced (8);
    area.removeFromTop (juce::jmin (area.getHeight(), 230));

    for (auto& row : rows)
        zell::editors::placeRow (zell::editors::takeRow (area, 26, 4), row.label, row.slider, 64);
}

void CompressorEditor::timerCallback()
{
    // One held slider holds back the refresh of all five, since setting a value would pull the
    // thumb from under the pointer. The meter below still moves.
    if (std::none_of (rows.begin(), rows.end(), [] (auto& row) { return zell::editors::isHeld (row.slider); }))
        refreshFromPlugin();

    // The previous shown value is fed back in, so the meter's movement depends on this running
    // once per timer tick.
    shownReductionDb = zell::editors::nextShownReduction (shownReductionDb, compressor.gainReductionDb.load());
    repaint();
}
