/*
 * Supplies the styling, row layout and painting shared by the effect editors. An editor first
 * calls addRow to style a label and slider and attach them to itself, then cuts strips from its
 * area with takeRow and fills them with placeRow. The functions keep no state: the rows, the
 * remaining area and the shown reduction belong to the caller.
 */
#include "mixer/EffectEditorLook.h"

#include "app/Palette.h"
#include "mixer/EffectEditorRules.h"

namespace zell::editors
{
juce::Colour background()
{
    return palette::panel.darker (0.25f);
}

juce::Colour litSegmentColour (int segment)
{
    // Of the meter's twenty segments, 0 to 5 are green, 6 to 12 amber and 13 to 19 red.
    return segment < 6 ? green : segment < 13 ? amber : red;
}

void styleRowLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (12.0f));
    label.setColour (juce::Label::textColourId, palette::secondaryText);
    label.setJustificationType (juce::Justification::centredRight);
}

void styleRowSlider (juce::Slider& slider, double minimum, double maximum, double step, const juce::String& unit,
                     int textBoxWidth)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, textBoxWidth, 20);
    // The slider limits its values to this range, so the initial value should be set after the row
    // has been styled.
    slider.setRange (minimum, maximum, step);
    slider.setTextValueSuffix (unit);
    slider.setColour (juce::Slider::backgroundColourId, palette::controlFill);
    slider.setColour (juce::Slider::trackColourId, palette::accent);
    slider.setColour (juce::Slider::thumbColourId, palette::text);
}

void addRow (juce::Component& parent, SliderRow& row, const juce::String& name, double minimum, double maximum,
             double step, const juce::String& unit, int textBoxWidth, const juce::String& help, double defaultValue)
{
    styleRowLabel (row.label, name);
    styleRowSlider (row.slider, minimum, maximum, step, unit, textBoxWidth);

    // The help text also switches on the reset: without it, defaultValue is ignored. With it, a
    // double-click or an Alt-click returns the slider to that value.
    if (help.isNotEmpty())
    {
        row.slider.setTooltip (help);
        row.slider.setDoubleClickReturnValue (true, defaultValue, juce::ModifierKeys::altModifier);
    }

    // The parent only refers to these components. The SliderRow still owns them, so it has to stay
    // in place while they are shown.
    parent.addAndMakeVisible (row.label);
    parent.addAndMakeVisible (row.slider);
}

void placeRow (juce::Rectangle<int> row, juce::Label& label, juce::Slider& slider, int labelWidth)
{
    // The row is a copy, so the caller's rectangle is untouched. A width of 504 with a 64 px label
    // leaves 434 for the slider after the 6 px gap; the limits let a narrow row run down to zero
    // width.
    label.setBounds (row.removeFromLeft (juce::jmin (row.getWidth(), labelWidth)));
    row.removeFromLeft (juce::jmin (row.getWidth(), 6));
    slider.setBounds (row);
}

juce::Rectangle<int> takeRow (juce::Rectangle<int>& area, int height, int gap)
{
    // Shrinks the caller's area, so successive calls walk downwards: from 194 px, a row of 26 and
    // a gap of 4 leave 164. Once the area is used up, the rows come back with no height.
    auto row = area.removeFromTop (juce::jmin (area.getHeight(), height));
    area.removeFromTop (juce::jmin (area.getHeight(), gap));
    return row;
}

bool isHeld (const juce::Component& control)
{
    // Passing true includes child components, so a press in the slider's text box counts as
    // holding it.
    return control.isMouseButtonDown (true);
}

void paintReductionMeter (juce::Graphics& g, juce::Rectangle<float> box, float firstTop, float pitch, float captionTop,
                          float shownReductionDb)
{
    g.setColour (plotFill);
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (palette::outline.withAlpha ((juce::uint8)153));
    g.drawRoundedRectangle (box, 3.0f, 1.0f);

    const auto lit = litReductionSegments (shownReductionDb);

    // Segments light from the top down. Each is 1 px shorter than the pitch, which forms the gap,
    // and the fixed 26 px width with its 2 px inset fits a box 30 px wide.
    for (int i = 0; i < 20; ++i)
    {
        g.setColour (i < lit ? litSegmentColour (i) : unlitSegment);
        g.fillRect (juce::Rectangle<float> (box.getX() + 2.0f, firstTop + pitch * (float)i, 26.0f, pitch - 1.0f));
    }

    // The caption boxes are wider than the meter but share its centre: x - 2 with 34 px and x - 6
    // with 42 px both centre on x + 15.
    const auto x = (int)box.getX();
    g.setFont (10.5f);
    g.setColour (palette::secondaryText);
    g.drawText ("GR", x - 2, (int)captionTop, 34, 14, juce::Justification::centred);
    g.setFont (11.0f);
    g.setColour (palette::text);
    g.drawText (reductionText (shownReductionDb), x - 6, (int)captionTop + 13, 42, 14, juce::Justification::centred);
}

juce::String reductionText (float shownReductionDb)
{
    // Reductions under 0.1 dB read as "0" so that "-0.0" never appears; 3.24 reads as "-3.2".
    return shownReductionDb >= 0.1f ? "-" + juce::String (shownReductionDb, 1) : juce::String ("0");
}

void paintHeadingAndHint (juce::Graphics& g, const juce::String& heading, const juce::String& hint, int x, int hintTop,
                          int width)
{
    g.setFont (13.0f);
    g.setColour (palette::text);
    g.drawText (heading, x, 14, width, 18, juce::Justification::topLeft);
    g.setFont (11.5f);
    g.setColour (palette::secondaryText);
    g.drawText (hint, x, hintTop, width, 16, juce::Justification::topLeft);
}
} // namespace zell::editors
