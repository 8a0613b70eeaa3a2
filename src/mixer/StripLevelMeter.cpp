/*
 * Converts linear peak amplitudes to dB and shows them as two bars with a held-peak marker and a
 * text readout. setLevels moves the stored bar levels and the held peak by one step and asks for a
 * repaint; paint only draws that stored state. Fall and hold are counted in calls, not in time, so
 * their speed depends on how often setLevels runs.
 */
#include "mixer/StripLevelMeter.h"

namespace
{
constexpr float floorDb = -60.0f;

float toDb (float amplitude)
{
    // Zero and negative amplitudes skip the logarithm and give the floor; 0.5 gives about -6 dB.
    return amplitude > 0.0f ? juce::jmax (floorDb, 20.0f * std::log10 (amplitude)) : floorDb;
}

float positionOf (float db)
{
    // The scale spans 66 dB, so 0 dB sits at 60 / 66, about 0.91 of the width; levels beyond
    // either end are pinned to it.
    return juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 66.0f);
}

void paintBar (juce::Graphics& g, juce::Rectangle<float> bar, float db)
{
    g.setColour (juce::Colour (0xff14171cu));
    g.fillRect (bar);

    struct Zone
    {
        float from, to;
        juce::uint32 colour;
    };

    for (const auto& zone :
         {Zone{-60.0f, -12.0f, 0xff2ecc71u}, Zone{-12.0f, 0.0f, 0xffe0b030u}, Zone{0.0f, 6.0f, 0xffe0512eu}})
    {
        // The zones run from low to high, so the first one the level does not reach ends the loop.
        // At -6 dB green fills up to 0.73 of the width, yellow goes on to 0.82 and red is not
        // drawn.
        if (db <= zone.from)
            break;

        const auto x0 = bar.getX() + positionOf (zone.from) * bar.getWidth();
        const auto x1 = bar.getX() + positionOf (juce::jmin (db, zone.to)) * bar.getWidth();
        g.setColour (juce::Colour (zone.colour));
        g.fillRect (juce::Rectangle<float> (x0, bar.getY(), x1 - x0, bar.getHeight()));
    }
}
} // namespace

StripLevelMeter::StripLevelMeter (const juce::String& name)
    : meterName (name)
{
}

void StripLevelMeter::setLevels (float left, float right)
{
    const auto newLeft = toDb (left), newRight = toDb (right);
    const auto follow = [] (float bar, float value) { return value > bar ? value : juce::jmax (floorDb, bar - 1.2f); };
    leftDb = follow (leftDb, newLeft);
    rightDb = follow (rightDb, newRight);

    const auto loudest = juce::jmax (newLeft, newRight);

    // An equal reading restarts the hold too. After a peak, 44 quieter readings leave it in place
    // and the 45th starts the fall.
    if (heldPeakDb <= loudest)
    {
        heldPeakDb = loudest;
        holdCounter = 45;
    }
    else if (--holdCounter <= 0)
    {
        // Staying at 0 lets each further quieter reading lower the peak again without the counter
        // running ever further down.
        holdCounter = 0;
        heldPeakDb = juce::jmax (floorDb, heldPeakDb - 1.0f);
    }

    repaint();
}

juce::String StripLevelMeter::readoutText (float heldPeakDb)
{
    if (heldPeakDb <= -59.5f)
        return "--";

    // The plus sign starts where rounding gives 0.1, so 0.04 reads "0.0" and not "+0.0".
    return (heldPeakDb > 0.05f ? "+" : "") + juce::String (heldPeakDb, 1);
}

juce::Colour StripLevelMeter::readoutColour (float heldPeakDb)
{
    return heldPeakDb > 0.0f ? juce::Colour (0xffff0000u).brighter (0.2f) : juce::Colour (0xffeceef2u);
}

void StripLevelMeter::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const auto nameWidth = juce::jmin (w, 30);
    const auto readoutWidth = juce::jmin (w - nameWidth, 44);

    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.setColour (juce::Colour (0xff97a0abu));
    g.drawText (meterName, 0, 0, nameWidth, h, juce::Justification::centredLeft, false);

    g.setFont (juce::Font (11.0f));
    g.setColour (readoutColour (heldPeakDb));
    g.drawText (readoutText (heldPeakDb), w - readoutWidth, 0, readoutWidth, h, juce::Justification::centredRight,
                false);

    // At a width of 200 the name takes 30 and the readout 44, so 126 remain: the bars start at 34
    // and are 118 wide. The lower limits of 0 keep a tiny component from getting negative bar
    // sizes.
    const auto middle = w - nameWidth - readoutWidth;
    const auto x = (float)(nameWidth + 4);
    const auto barWidth = (float)juce::jmax (0, middle - 8);
    const auto barHeight = (float)juce::jmax (0, (h - 3) / 2);
    const auto leftBar = juce::Rectangle<float> (x, 1.0f, barWidth, barHeight);
    const auto rightBar = juce::Rectangle<float> (x, (float)(h - 1) - barHeight, barWidth, barHeight);
    paintBar (g, leftBar, leftDb);
    paintBar (g, rightBar, rightDb);

    const auto barsTop = leftBar.getY(), barsBottom = rightBar.getBottom();
    g.setColour (juce::Colour (0xff121317u).brighter (0.4f));
    g.fillRect (juce::Rectangle<float> (x + 60.0f / 66.0f * barWidth, barsTop, 1.0f, barsBottom - barsTop));

    // The same limit as in readoutText, so the marker disappears when the readout turns to "--".
    if (heldPeakDb > -59.5f)
    {
        g.setColour (heldPeakDb > 0.0f ? juce::Colour (0xffff0000u)
                                       : juce::Colours::white.withAlpha ((juce::uint8)0xcc));
        g.fillRect (juce::Rectangle<float> (x + positionOf (heldPeakDb) * barWidth - 1.0f, barsTop, 2.0f,
                                            barsBottom - barsTop));
    }
}
