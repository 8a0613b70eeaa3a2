/*
 * Draws a rounded button with a glyph picked by number, and keeps right presses out of the
 * framework's click handling. mouseDown decides who owns a gesture and records it in a flag;
 * mouseDrag and mouseUp follow that flag, so the base class sees a gesture from press to release
 * or not at all. For painting, paintButton derives its shades from one base colour, fills the
 * body, sets the glyph colour and then calls paintGlyph, which draws in whatever colour is
 * current.
 */
#include "tracks/IconButton.h"

#include "app/Palette.h"

namespace
{
juce::Path triangle (float x1, float y1, float x2, float y2, float x3, float y3)
{
    juce::Path p;
    p.addTriangle (x1, y1, x2, y2, x3, y3);
    return p;
}

void fillDot (juce::Graphics& g, float centreX, float centreY)
{
    constexpr float diameter = 3.2f;
    g.fillEllipse (centreX - diameter / 2.0f, centreY - diameter / 2.0f, diameter, diameter);
}
} // namespace

IconButton::IconButton (int iconToShow)
    : juce::Button ({})
    , icon (iconToShow)
{
}

IconButton::~IconButton() = default;

juce::Colour IconButton::brightened (juce::Colour c, float amount)
{
    // The distance to 255 shrinks, so for amounts from 0 up no channel can overflow: 100 with 0.18
    // gives 255 - 155 / 1.18 = 123.6, stored as 123.
    const auto up = [amount] (juce::uint8 v) { return (juce::uint8) (int)(255.0f - (255.0f - v) / (1.0f + amount)); };
    return juce::Colour (up (c.getRed()), up (c.getGreen()), up (c.getBlue()), c.getAlpha());
}

juce::Colour IconButton::darkened (juce::Colour c, float amount)
{
    // For example, 100 with 0.1 gives 90.9, stored as 90; 0 stays 0.
    const auto down = [amount] (juce::uint8 v) { return (juce::uint8) (int)(v / (1.0f + amount)); };
    return juce::Colour (down (c.getRed()), down (c.getGreen()), down (c.getBlue()), c.getAlpha());
}

void IconButton::mouseDown (const juce::MouseEvent& e)
{
    // Without an action, a right press falls through and is handled as an ordinary button press.
    if (e.mods.isRightButtonDown() && onRightClick)
    {
        rightClickInProgress = true;
        onRightClick();
        return;
    }

    // Clears a flag left by a right press whose release never arrived, which would otherwise
    // swallow this click.
    rightClickInProgress = false;
    juce::Button::mouseDown (e);
}

void IconButton::mouseDrag (const juce::MouseEvent& e)
{
    if (!rightClickInProgress)
        juce::Button::mouseDrag (e);
}

void IconButton::mouseUp (const juce::MouseEvent& e)
{
    // The base class never saw this press, so it must not see the release either.
    if (rightClickInProgress)
    {
        rightClickInProgress = false;
        return;
    }

    juce::Button::mouseUp (e);
}

void IconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Leaves a one-pixel margin on each side; a button narrower than two pixels gets width 0, not
    // a negative one.
    const auto w = (float)juce::jmax (0, getWidth() - 2);
    const auto h = (float)juce::jmax (0, getHeight() - 2);
    const juce::Rectangle<float> body (1.0f, 1.0f, w, h);

    auto base = findColour (getToggleState() ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);

    // Pressed wins over hovered; the two shades never add up.
    if (down)
        base = brightened (base, 0.18f);
    else if (highlighted)
        base = brightened (base, 0.08f);

    // Both gradient points share x = 1, so the shade runs straight down from the body's top to its
    // bottom.
    g.setGradientFill (
        juce::ColourGradient (brightened (base, 0.06f), 1.0f, 1.0f, darkened (base, 0.1f), 1.0f, h + 1.0f, false));
    g.fillRoundedRectangle (body, 4.0f);
    g.setColour (zell::palette::outline);
    g.drawRoundedRectangle (body, 4.0f, 1.0f);

    g.setColour (icon == record ? juce::Colour (recordGlyphColour) : zell::palette::text);
    // A 30 x 24 button has a 28 x 22 body, so its centre is (15, 12) and the scale is 0.3 * 22 =
    // 6.6.
    paintGlyph (g, 1.0f + w / 2.0f, 1.0f + h / 2.0f, 0.3f * juce::jmin (w, h), body);
}

void IconButton::paintGlyph (juce::Graphics& g, float cx, float cy, float s, juce::Rectangle<float> body)
{
    // Positions are multiples of s around the centre and grow with the button, while line widths,
    // dots and corner radii stay fixed in pixels. A number without a case leaves the body bare.
    switch (icon)
    {
    case play:
        g.fillPath (triangle (cx - 0.66f * s, cy - s, cx - 0.66f * s, cy + s, cx + 0.9f * s, cy));
        break;

    case pause:
        g.fillRoundedRectangle (cx - 0.7f * s, cy - s, 0.5f * s, 2.0f * s, 1.0f);
        g.fillRoundedRectangle (cx + 0.2f * s, cy - s, 0.5f * s, 2.0f * s, 1.0f);
        break;

    case stop:
        g.fillRoundedRectangle (cx - 0.9f * s, cy - 0.9f * s, 1.8f * s, 1.8f * s, 1.5f);
        break;

    case record:
        g.fillEllipse (cx - 0.95f * s, cy - 0.95f * s, 1.9f * s, 1.9f * s);
        break;

    case toStart:
        g.fillRoundedRectangle (cx - s, cy - s, 0.4f * s, 2.0f * s, 1.0f);
        // The tip stops at -0.35 s and the bar ends at -0.6 s, which leaves a gap of 0.25 s; toEnd
        // mirrors this.
        g.fillPath (triangle (cx + 0.9f * s, cy - s, cx + 0.9f * s, cy + s, cx - 0.35f * s, cy));
        break;

    case toEnd:
        g.fillRoundedRectangle (cx + 0.6f * s, cy - s, 0.4f * s, 2.0f * s, 1.0f);
        g.fillPath (triangle (cx - 0.9f * s, cy - s, cx - 0.9f * s, cy + s, cx + 0.35f * s, cy));
        break;

    case chordTrack:
        g.setFont (juce::Font (0.52f * juce::jmin (body.getWidth(), body.getHeight()), juce::Font::bold));
        g.drawText ("A7", body, juce::Justification::centred, true);
        break;

    case automation:
    {
        juce::Path line;
        line.startNewSubPath (cx - s, cy + 0.7f * s);
        line.lineTo (cx - 0.1f * s, cy - 0.7f * s);
        line.lineTo (cx + s, cy + 0.2f * s);
        g.strokePath (line, juce::PathStrokeType (1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        fillDot (g, cx - 0.1f * s, cy - 0.7f * s);
        fillDot (g, cx + s, cy + 0.2f * s);
        break;
    }

    case grid:
    {
        // The square is 2.3 s wide, about 0.69 of the body's shorter side.
        const auto k = 1.15f * s;
        const juce::Rectangle<float> square (cx - k, cy - k, 2.0f * k, 2.0f * k);

        for (const auto third : {1.0f / 3.0f, 2.0f / 3.0f})
        {
            g.drawLine (square.getX() + square.getWidth() * third, square.getY(),
                        square.getX() + square.getWidth() * third, square.getBottom(), 1.2f);
            g.drawLine (square.getX(), square.getY() + square.getHeight() * third, square.getRight(),
                        square.getY() + square.getHeight() * third, 1.2f);
        }

        // Drawn last, so the border covers the ends of the inner lines.
        g.drawRoundedRectangle (square, 1.5f, 1.3f);
        break;
    }

    case metronome:
    {
        juce::Path outline;
        outline.addTriangle (cx, cy - s, cx - 0.8f * s, cy + s, cx + 0.8f * s, cy + s);
        g.strokePath (outline, juce::PathStrokeType (1.4f));
        g.drawLine (cx, cy + 0.7f * s, cx + 0.45f * s, cy - 0.6f * s, 1.4f);
        fillDot (g, cx + 0.45f * s, cy - 0.6f * s);
        break;
    }

    default:
        break;
    }
}
