/*
 * Shows a filter's curve and lets the mouse and a mode box change it. Dragging turns the pointer's
 * x into a frequency and writes it to the filter's parameter, and the box writes the mode.
 * Painting reads cutoff and mode back from the filter, so the editor keeps no copy of either, and
 * a timer brings in changes made elsewhere.
 */
#include "mixer/LowPassEditor.h"

#include "app/Palette.h"
#include "engine/plugins/AutomatableParameter.h"
#include "mixer/EffectEditorLook.h"

#include <utility>

namespace
{
// The bottom edge is plotY + plotHeight, 8 + 180 = 188, so these values change together.
constexpr float plotX = 34.0f, plotY = 8.0f, plotHeight = 180.0f, plotBottom = 188.0f;
} // namespace

LowPassEditor::LowPassEditor (engine::LowPassPlugin& filterToEdit)
    : filter (filterToEdit)
{
    modeBox.addItem ("Low-pass (keep the lows)", 1);
    modeBox.addItem ("High-pass (keep the highs)", 2);
    modeBox.setColour (juce::ComboBox::backgroundColourId, zell::palette::controlFill);
    modeBox.setColour (juce::ComboBox::textColourId, zell::palette::text);
    modeBox.setColour (juce::ComboBox::outlineColourId, zell::palette::outline);
    modeBox.setSelectedId (isHighPass() ? 2 : 1, juce::dontSendNotification);
    // Installed after the first selection, and the timer selects silently, so the filter is
    // written when the user picks a mode.
    modeBox.onChange = [this]
    {
        filter.setLowPass (modeBox.getSelectedId() != 2);
        repaint();
    };
    addAndMakeVisible (modeBox);

    setSize (520, 280);
    startTimer (50);
}

LowPassEditor::~LowPassEditor()
{
    stopTimer();
}

bool LowPassEditor::isHighPass() const
{
    return !filter.isLowPass();
}

float LowPassEditor::getCutoff() const
{
    // Clamped so that the curve, handle and text work from a frequency in the plotted range,
    // whatever the parameter holds.
    return juce::jlimit (20.0f, 20000.0f, filter.frequencyParam->getCurrentValue());
}

void LowPassEditor::mouseDown (const juce::MouseEvent& e)
{
    // Decided once per press: a drag begun inside the plot goes on when the pointer leaves it, and
    // one begun outside is ignored throughout. Passing the press on to mouseDrag makes a plain
    // click move the cutoff.
    dragging = juce::Rectangle<float> (plotX, plotY, plot().width, plotHeight).contains (e.position);
    mouseDrag (e);
}

void LowPassEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (!dragging)
        return;

    // The pointer may be outside the plot by now, so the frequency is clamped before it is
    // written.
    filter.frequencyParam->setParameter (juce::jlimit (20.0f, 20000.0f, xToFrequency (e.position.x)),
                                         juce::sendNotification);
    repaint();
}

void LowPassEditor::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

void LowPassEditor::paint (juce::Graphics& g)
{
    using namespace zell;
    const auto axis = plot();
    const auto w = axis.width;
    g.fillAll (editors::background());
    g.setColour (editors::plotFill);
    g.fillRoundedRectangle (juce::Rectangle<float> (plotX, plotY, w, plotHeight), 4.0f);
    g.setFont (12.0f);

    const std::pair<float, const char*> grid[] = {{100.0f, "100"}, {1000.0f, "1k"}, {10000.0f, "10k"}};

    for (const auto& [hz, label] : grid)
    {
        const auto x = (int)axis.xOfFrequency (hz);
        g.setColour (palette::outline.withAlpha ((juce::uint8)153));
        g.fillRect (x, (int)plotY, 1, (int)plotHeight);
        g.setColour (palette::secondaryText);
        g.drawText (label, x - 18, 190, 36, 14, juce::Justification::centred);
    }

    const auto cutoff = getCutoff();
    const auto highPass = isHighPass();
    juce::Path curve;

    auto first = true;

    for (float x = plotX; x <= plotX + w; x += 2.0f)
    {
        const juce::Point<float> p (
            x, editors::FilterPlot::yOfLevel (editors::filterCurveDb (axis.frequencyOfX (x), cutoff, highPass)));

        if (std::exchange (first, false))
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
    }

    // The fill works on a copy, so the stroke below follows the curve alone and not the plot's
    // sides and bottom.
    auto fill = curve;
    fill.lineTo (plotX + w, plotBottom);
    fill.lineTo (plotX, plotBottom);
    fill.closeSubPath();
    g.setColour (palette::accent.withAlpha ((juce::uint8)46));
    g.fillPath (fill);
    g.setColour (palette::accent);
    g.strokePath (curve, juce::PathStrokeType (2.2f));

    // Half the 12 px width is subtracted to centre the handle on the cutoff; its height is fixed
    // and does not follow the curve.
    const juce::Rectangle<float> handle (axis.xOfFrequency (cutoff) - 6.0f, 32.0f, 12.0f, 12.0f);
    g.setColour (palette::accent.brighter (0.5f));
    g.fillEllipse (handle);
    g.setColour (palette::black.withAlpha ((juce::uint8)153));
    g.drawEllipse (handle, 1.2f);

    const auto textWidth = (int)w - 16;
    g.setFont (13.0f);
    g.setColour (palette::text);
    g.drawText ((highPass ? "High-pass  " : "Low-pass  ") + juce::String (juce::roundToInt (cutoff)) + " Hz", 42, 14,
                textWidth, 18, juce::Justification::topLeft);
    g.setFont (11.5f);
    g.setColour (palette::secondaryText);
    g.drawText ("Drag across to move the cutoff", 42, 168, textWidth, 16, juce::Justification::topLeft);
}

void LowPassEditor::resized()
{
    // At 280 px high the box starts at 8 + 200 = 208 and is 26 high. At 100 px it starts at 8 + 84
    // = 92 and shrinks to the 8 px left.
    const auto top = 8 + juce::jmin (getHeight() - 16, 200);
    modeBox.setBounds (8, top, getWidth() - 16, juce::jmax (0, juce::jmin (getHeight() - top, 26)));
}

void LowPassEditor::timerCallback()
{
    // Silent, or onChange would write the mode just read back into the filter.
    modeBox.setSelectedId (isHighPass() ? 2 : 1, juce::dontSendNotification);
    repaint();
}
