/*
 * Reads and writes an effect's rate and depth through the callbacks in its configuration and keeps
 * no copy of either, so the heading and the wave follow changes made elsewhere. A press inside the
 * plot latches a drag, which passes the pointer's position to the setters until release. A timer
 * at about 30 Hz advances the phase the wave is drawn from, refreshes the extra sliders and
 * repaints.
 */
#include "mixer/ModulationEditor.h"

#include "app/Palette.h"
#include "mixer/EffectEditorRules.h"

#include <utility>

namespace
{
constexpr float plotX = 10.0f, plotY = 8.0f, plotHeight = 170.0f, centreY = 93.0f;
} // namespace

ModulationEditor::ModulationEditor (Config configToUse)
    : config (std::move (configToUse))
{
    for (auto& extra : config.extraRows)
    {
        auto& row = *rows.emplace_back (std::make_unique<zell::editors::SliderRow>());
        zell::editors::addRow (*this, row, extra.label, extra.minimum, extra.maximum, extra.step, extra.unit);
        // The captured references stay good because each row has its own heap allocation and
        // config.extraRows is not resized after this; growing it would leave the handlers
        // dangling.
        row.slider.onValueChange = [&row, &extra]
        {
            if (extra.set)
                extra.set ((float)row.slider.getValue());
        };
    }

    refreshExtraSliders();
    // Sizing comes after the rows exist, so the resized() it triggers places them. Each row adds
    // 30 px: two rows give a height of 310.
    setSize (520, 250 + 30 * (int)rows.size());
    startTimer (33);
}

ModulationEditor::~ModulationEditor()
{
    stopTimer();
}

void ModulationEditor::refreshExtraSliders()
{
    // Rows and config.extraRows pair by index. The value is set without notification, or the
    // slider would write the setting it has just read back through set.
    for (size_t i = 0; i < rows.size(); ++i)
        if (!zell::editors::isHeld (rows[i]->slider) && config.extraRows[i].get)
            rows[i]->slider.setValue (config.extraRows[i].get(), juce::dontSendNotification);
}

void ModulationEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto w = zell::editors::wavePlotWidth (getWidth());
    dragging = juce::Rectangle<float> (plotX, plotY, w, plotHeight).contains (e.position);
    mouseDrag (e);
}

void ModulationEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (!dragging)
        return;

    const auto drag =
        zell::editors::modulationDragAt (zell::editors::wavePlotWidth (getWidth()), e.position, config.rateMin,
                                         config.rateMax, config.depthMin, config.depthMax);

    if (config.setRate)
        config.setRate (drag.rate);

    if (config.setDepth)
        config.setDepth (drag.depth);

    repaint();
}

void ModulationEditor::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

juce::String ModulationEditor::getHeading() const
{
    const auto rate = juce::jmax (config.getRate ? config.getRate() : 0.0, 0.01);
    const auto depth = config.getDepth ? config.getDepth() : 0.0;
    return config.title + "    Rate " + juce::String (rate, 2) + " Hz    Depth " + juce::String (depth, 2) +
           config.depthUnit;
}

void ModulationEditor::paint (juce::Graphics& g)
{
    using namespace zell;
    const auto w = editors::wavePlotWidth (getWidth());
    g.fillAll (editors::background());
    g.setColour (editors::plotFill);
    g.fillRoundedRectangle (juce::Rectangle<float> (plotX, plotY, w, plotHeight), 4.0f);
    g.setColour (palette::outline.withAlpha ((juce::uint8)153));
    g.fillRect (juce::Rectangle<float> (plotX, centreY, w, 1.0f));

    const auto rate = juce::jmax (config.getRate ? config.getRate() : 0.0, 0.01);
    const auto depth = config.getDepth ? config.getDepth() : 0.0;
    // Depth maps to 0 to 71.4 px around the centre line, inside the plot's half height of 85 px:
    // halfway through its range gives 35.7. The 0.0001 floor avoids a division by zero when both
    // limits are equal.
    const auto amplitude =
        71.4 *
        juce::jlimit (0.0, 1.0, (depth - config.depthMin) / juce::jmax (config.depthMax - config.depthMin, 0.0001));
    juce::Path wave;

    auto first = true;

    for (float x = plotX; x <= plotX + w; x += 1.5f)
    {
        // The width spans 4 s starting at phase, so at phase 2 the middle of the plot shows second
        // 4; a growing phase moves the wave left.
        const auto seconds = (x - plotX) / w * 4.0 + phase;
        const juce::Point<float> p (
            x, (float)(centreY - amplitude * std::sin (juce::MathConstants<double>::twoPi * rate * seconds)));

        if (std::exchange (first, false))
            wave.startNewSubPath (p);
        else
            wave.lineTo (p);
    }

    g.setColour (palette::accent);
    g.strokePath (wave, juce::PathStrokeType (2.2f));

    g.setFont (12.0f);

    for (int s = 0; s <= 4; ++s)
    {
        const auto x = (int)(plotX + (float)s * w / 4.0f);
        g.setColour (palette::outline.withAlpha ((juce::uint8)115));
        g.fillRect (x, (int)plotY, 1, (int)plotHeight);
        g.setColour (palette::secondaryText);
        g.drawText (juce::String (s) + "s", x - 14, 180, 28, 14, juce::Justification::centred);
    }

    const auto textWidth = (int)w - 16;
    zell::editors::paintHeadingAndHint (g, getHeading(), "Drag: across = rate, up/down = depth", 18, 158, textWidth);
}

void ModulationEditor::resized()
{
    auto area = getLocalBounds().reduced (8, 0);
    area.removeFromTop (juce::jmin (area.getHeight(), 8 + juce::jmin (getHeight() - 16, 190)));

    for (auto& row : rows)
        zell::editors::placeRow (zell::editors::takeRow (area, 26, 4), row->label, row->slider, 70);
}

void ModulationEditor::timerCallback()
{
    // Phase counts in seconds and gains 0.03 per 33 ms tick, close to real time. Restarting after
    // 1000 keeps the float small enough to add such a small step accurately.
    phase += 0.03f;

    if (phase > 1000.0f)
        phase = 0.0f;

    refreshExtraSliders();
    repaint();
}
