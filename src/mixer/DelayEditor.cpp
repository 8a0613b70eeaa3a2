/*
 * Shows a delay's repeats as bars over a two-second time axis and lets a drag on that plot set
 * delay time and feedback together. Drags and the Mix slider write to the plugin, and painting
 * reads everything back from it, so the editor keeps no copy of the delay time or feedback. A 50
 * ms timer repaints and updates the Mix slider, which makes changes from elsewhere appear as well.
 */
#include "mixer/DelayEditor.h"

#include "app/Palette.h"
#include "engine/plugins/AutomatableParameter.h"
#include "mixer/EffectEditorRules.h"

namespace
{
constexpr float plotX = 10.0f, plotY = 8.0f, plotHeight = 190.0f, plotBottom = 198.0f;
} // namespace

DelayEditor::DelayEditor (engine::DelayPlugin& delayToEdit)
    : delay (delayToEdit)
{
    zell::editors::addRow (*this, mixRow, "Mix", 0.0, 1.0, 0.01, {});
    mixRow.slider.setValue (delay.mixParam->getCurrentValue(), juce::dontSendNotification);
    mixRow.slider.onValueChange = [this]
    { delay.mixParam->setParameter ((float)mixRow.slider.getValue(), juce::sendNotification); };

    setSize (520, 300);
    startTimer (50);
}

DelayEditor::~DelayEditor()
{
    stopTimer();
}

float DelayEditor::xOfTime (float ms) const noexcept
{
    // Linear over 2000 ms, so 500 ms lies a quarter of the way across the plot. Larger times give
    // positions beyond its right edge, which drawRepeatBar rejects.
    return plotX + ms / 2000.0f * zell::editors::wavePlotWidth (getWidth());
}

void DelayEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto w = zell::editors::wavePlotWidth (getWidth());
    // Latched at the press, so a drag may leave the plot and still count. Passing the press on to
    // mouseDrag makes a single click set both values.
    dragging = juce::Rectangle<float> (plotX, plotY, w, plotHeight).contains (e.position);
    mouseDrag (e);
}

void DelayEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (!dragging)
        return;

    const auto drag = zell::editors::delayDragAt (zell::editors::wavePlotWidth (getWidth()), e.position);
    delay.setLengthMs (drag.lengthMs);
    delay.feedbackParam->setParameter (drag.feedbackDb, juce::sendNotification);
    repaint();
}

void DelayEditor::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

void DelayEditor::drawRepeatBar (juce::Graphics& g, float timeMs, float level, juce::Colour colour) const
{
    const auto w = zell::editors::wavePlotWidth (getWidth());
    const auto x = xOfTime (timeMs);

    if (x < plotX || x > plotX + w)
        return;

    // Level 1 gives 180 px, leaving 10 px of headroom in the plot. The lower limit keeps a very
    // faint repeat visible as a 1 px line, and the upper one holds levels above 1 inside the plot.
    const auto height = juce::jlimit (1.0f, 186.0f, (plotHeight - 10.0f) * level);
    g.setColour (colour);
    g.fillRoundedRectangle (juce::Rectangle<float> (x - 3.0f, plotBottom - height, 6.0f, height), 2.0f);
}

juce::String DelayEditor::getHeading() const
{
    // A length of 0 is raised to 1 ms so that the repeats have some spacing. Here and in paint the
    // same length, feedback and mix go to audibleRepeats, so the count in the heading agrees with
    // the list being drawn.
    const auto length = juce::jmax (delay.getLengthMs(), 1);
    const auto feedback = delay.feedbackParam->getCurrentValue();
    const auto repeats = zell::editors::audibleRepeats (length, feedback, delay.mixParam->getCurrentValue());
    return juce::String (length) + " ms    Feedback " + juce::String (feedback, 1) + " dB    " +
           zell::editors::audibleRepeatsText ((int)repeats.size());
}

void DelayEditor::paint (juce::Graphics& g)
{
    using namespace zell;
    const auto w = editors::wavePlotWidth (getWidth());
    g.fillAll (editors::background());
    g.setColour (editors::plotFill);
    g.fillRoundedRectangle (juce::Rectangle<float> (plotX, plotY, w, plotHeight), 4.0f);

    g.setFont (11.0f);

    for (int ms = 0; ms <= 2000; ms += 500)
    {
        const auto x = (int)xOfTime ((float)ms);
        g.setColour (palette::outline.withAlpha ((juce::uint8)128));
        g.fillRect (x, (int)plotY, 1, (int)plotHeight);
        g.setColour (palette::secondaryText);
        g.drawText (juce::String (ms / 1000.0, 1) + "s", x - 18, 200, 36, 14, juce::Justification::centred);
    }

    // A fixed bar at time zero and full level, independent of the parameters, against which the
    // heights of the repeats can be judged.
    drawRepeatBar (g, 0.0f, 1.0f, palette::secondaryText);

    const auto length = juce::jmax (delay.getLengthMs(), 1);
    const auto feedback = delay.feedbackParam->getCurrentValue();

    for (const auto& bar : editors::audibleRepeats (length, feedback, delay.mixParam->getCurrentValue()))
        drawRepeatBar (g, bar.timeMs, bar.level, palette::accent);

    const auto textWidth = (int)w - 16;
    zell::editors::paintHeadingAndHint (g, getHeading(), "Drag: across = delay time, up/down = feedback", 18, 178,
                                        textWidth);
}

void DelayEditor::resized()
{
    auto area = getLocalBounds().reduced (8, 0);
    // At a height of 300 this removes 8 + 210, so the Mix row starts at 218, just below the time
    // labels that end at 214. In a lower window the plot share shrinks: at 100 it takes 8 + 84,
    // leaving 8 px for the row.
    area.removeFromTop (juce::jmin (area.getHeight(), 8 + juce::jmin (getHeight() - 16, 210)));
    zell::editors::placeRow (area.removeFromTop (juce::jmin (area.getHeight(), 26)), mixRow.label, mixRow.slider, 64);
}

void DelayEditor::timerCallback()
{
    // Setting the value during a drag would fight the user's hand, so a held slider is left alone.
    if (!zell::editors::isHeld (mixRow.slider))
        mixRow.slider.setValue (delay.mixParam->getCurrentValue(), juce::dontSendNotification);

    repaint();
}
