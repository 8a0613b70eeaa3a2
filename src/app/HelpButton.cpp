/*
 * Draws a circled question mark and, on a click, passes the current anchor to openUserGuideAt.
 */
#include "app/HelpButton.h"

#include "app/Palette.h"
#include "app/UserGuide.h"

HelpButton::HelpButton (const juce::String& section)
    : juce::Button ("?")
    , anchor (section)
{
    setTooltip (tooltipText);
    setWantsKeyboardFocus (false);
    // Without this second call a click could still move the focus, even though the button itself
    // wants none.
    setMouseClickGrabsKeyboardFocus (false);
}

void HelpButton::clicked()
{
    zell::openUserGuideAt (anchor);
}

void HelpButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    using namespace zell;

    const float w = (float) juce::jmax (0, getWidth() - 2);
    const float h = (float) juce::jmax (0, getHeight() - 2);
    const float d = juce::jmin (w, h);
    // Centres the largest circle that fits inside a one-pixel margin: at 30 x 20, d is 18 and the
    // circle starts at (6, 1).
    const juce::Rectangle<float> circle (w / 2.0f + 1.0f - d / 2.0f, h / 2.0f + 1.0f - d / 2.0f, d, d);

    auto fill = palette::controlFill;

    if (shouldDrawButtonAsDown)
        fill = fill.brighter (0.25f);
    else if (shouldDrawButtonAsHighlighted)
        fill = fill.brighter (0.12f);

    g.setColour (fill);
    g.fillEllipse (circle);

    g.setColour (palette::accent);
    g.drawEllipse (circle, 1.5f);

    g.setColour (palette::text);
    g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), d * 0.62f, juce::Font::bold));
    g.drawText ("?", circle, juce::Justification::centred, true);
}
