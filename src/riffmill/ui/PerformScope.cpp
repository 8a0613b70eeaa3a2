/*
 * Samples a level on a timer into a ring and draws the ring as a strip, oldest at the left. Each
 * tick writes and then advances, so writeIndex is left on the oldest entry, where painting starts.
 */
#include "riffmill/ui/PerformScope.h"

#include "app/Palette.h"
#include "platform/CallSlot.h"

namespace
{
const juce::Colour recordingLine{0xffe04848u};
const juce::Colour clipMark{0xffff0000u};
} // namespace

PerformScope::PerformScope()
{
    startTimer (tickMs);
}

PerformScope::~PerformScope() = default;

void PerformScope::timerCallback()
{
    tick();
}

void PerformScope::tick()
{
    const auto level = zell::askSlot (getLevel, 0.0f);
    ring[(size_t)writeIndex] = level;
    writeIndex = (writeIndex + 1) % ringSize;

    // Each loud tick refills the hold, so the countdown starts only after the last one.
    if (level >= clipLevel)
        clipHold = clipHoldTicks;
    else if (clipHold > 0)
        --clipHold;

    if (isShowing())
        repaint();
}

void PerformScope::paint (juce::Graphics& g)
{
    const auto w = (float)getWidth(), h = (float)getHeight();
    g.setColour (zell::palette::card);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);

    const auto mid = h * 0.5f;

    if (w > 0.0f)
    {
        g.setColour (zell::palette::outline);
        g.drawHorizontalLine ((int)mid, 0.0f, w);
    }

    // Chosen at each paint, so lines already drawn turn red as soon as a take starts.
    g.setColour (zell::askSlot (isRecording, false) ? recordingLine : zell::palette::accent);
    const auto amplitude = h * 0.46f;

    for (int i = 0; i < ringSize; ++i)
    {
        // With writeIndex at 10, i = 0 reads slot 10, the oldest, and i = 259 wraps to slot 9, the
        // newest. The ring keeps raw levels, so they are limited here.
        const auto v = juce::jlimit (0.0f, 1.0f, ring[(size_t)((i + writeIndex) % ringSize)]);
        const auto a = v * amplitude;

        // Lines shorter than about 0.8 pixels are skipped, so silence leaves just the centre line.
        if (a > 0.4f)
        {
            const auto x = (float)i * w / (float)ringSize;
            g.drawLine (x, mid - a, x, mid + a, 1.4f);
        }
    }

    if (clipHold > 0)
    {
        g.setColour (clipMark);
        g.fillRoundedRectangle (w - 12.0f, 3.0f, 8.0f, 8.0f, 2.0f);
    }
}
