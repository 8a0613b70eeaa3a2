/*
 * Formats, draws and resets a held peak level. The text, the colours and the click share one
 * floor: at -60 dB or below the readout counts as empty.
 */
#include "mixer/PeakReadout.h"

zell::PeakReadout::PeakReadout() = default;
zell::PeakReadout::~PeakReadout() = default;

juce::String zell::PeakReadout::textFor (float peak)
{
    if (peak <= -60.0f)
        return "--";

    // Values that round to zero are replaced by 0, so -0.04 reads "0.0" and not "-0.0".
    const auto shown = std::abs (peak) < 0.05f ? 0.0f : peak;
    return (peak > 0.049f ? "+" : "") + juce::String (shown, 1);
}

void zell::PeakReadout::mouseDown (const juce::MouseEvent& e)
{
    if (onClick != nullptr)
    {
        onClick (e.mods);
        return;
    }

    if (peakDb > -60.0f)
    {
        // Any value at or below -60 reads as empty; -100 also matches the initial state, so the
        // next real peak replaces it.
        peakDb = -100.0f;
        repaint();
    }
}

void zell::PeakReadout::paint (juce::Graphics& g)
{
    const auto over = peakDb > 0.0f;
    const auto silent = peakDb <= -60.0f;

    g.setColour (over ? juce::Colour (0xffc0392b) : juce::Colour (0xff3b414d).darker (0.35f));
    g.fillRoundedRectangle (1.0f, 1.5f, (float)std::max (0, getWidth() - 2), (float)std::max (0, getHeight() - 3),
                            2.5f);

    g.setColour (over ? juce::Colours::white : silent ? juce::Colour (0xff97a0ab) : juce::Colour (0xffeceef2));
    g.setFont (juce::Font (11.0f, over ? juce::Font::bold : juce::Font::plain));
    g.drawText (textFor (peakDb), getLocalBounds(), juce::Justification::centred, false);
}
