/*
 * Turns pushed dB levels into a two-bar meter with held peaks and clip latches, and draws the
 * matching dB scale and a freeze icon. Each push stores raw values, updates peaks and latches,
 * then asks for a repaint if the visible state differs from the last one requested. Bars and scale
 * share the same level-to-height mapping and 2 px inset, so a change to one must be made in the
 * other.
 */
#include "mixer/LevelMeter.h"

#include "platform/CallSlot.h"

#include <cmath>

namespace
{
constexpr float peakHoldMs = 1200.0f;

void holdPeak (float level, float now, float& peak, float& peakTime)
{
    // A level equal to the peak restarts the hold. With a peak of -6 set at 1000 ms and a steady
    // level of -20, the peak stays until the clock passes 2200 ms, then drops straight to -20 and
    // starts a new hold.
    if (level >= peak || now - peakTime > peakHoldMs)
    {
        peak = level;
        peakTime = now;
    }
}
} // namespace

LevelMeter::LevelMeter() = default;
LevelMeter::~LevelMeter() = default;

LevelMeter::Shown LevelMeter::shown() const noexcept
{
    // Levels and peaks below the scale draw alike, so a silent meter fed silence again draws nothing new.
    const auto onScale = [] (float db) { return juce::jlimit (-60.0f, 6.0f, db); };
    return {onScale (leftLevel), onScale (rightLevel), onScale (leftPeak), onScale (rightPeak), clipLeft, clipRight};
}

void LevelMeter::repaintWhenChanged()
{
    // Compared with what was last asked for, so that latches an owner cleared itself show at the next push.
    if (const auto now = shown(); !painted || *painted != now)
    {
        // Empty until the first request, so the first push repaints whatever its values are.
        painted = now;
        repaint();
    }
}

void LevelMeter::setLevels (float leftDb, float rightDb)
{
    leftLevel = leftDb;
    rightLevel = rightDb;

    const auto now = (float)zell::askSlot (clock, juce::Time::getMillisecondCounterHiRes());
    holdPeak (leftDb, now, leftPeak, leftPeakTime);
    holdPeak (rightDb, now, rightPeak, rightPeakTime);

    // Compares the raw level, not the held peak, so a latch cleared by a click stays off until a
    // new push reaches 0 dB.
    if (leftDb >= 0.0f)
        clipLeft = true;

    if (rightDb >= 0.0f)
        clipRight = true;

    repaintWhenChanged();
}

void LevelMeter::reset()
{
    // With peaks at -60, any pushed level from -60 up becomes the new peak at once, whatever the
    // old peak times say.
    leftLevel = rightLevel = leftPeak = rightPeak = -60.0f;
    repaintWhenChanged();
}

void LevelMeter::mouseDown (const juce::MouseEvent&)
{
    clipLeft = clipRight = false;
    repaintWhenChanged();
}

void LevelMeter::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff0d0f12), 0.0f, juce::Colour (0xff050607),
                                                       (float)getHeight()));
    g.fillRoundedRectangle (bounds, 3.0f);

    g.setColour (juce::Colour (0x99000000));
    g.drawRoundedRectangle (0.5f, 0.5f, bounds.getWidth() - 1.0f, bounds.getHeight() - 1.0f, 3.0f, 1.0f);

    const auto inner = getLocalBounds().reduced (2);
    // The right bar takes the odd pixel: a 21 px wide meter has 17 px inside, split into 7, a 2 px
    // gap and 8.
    const auto leftWidth = (inner.getWidth() - 2) / 2;
    const auto rightX = inner.getX() + leftWidth + 2;
    drawBar (g, inner.getX(), inner.getY(), leftWidth, inner.getHeight(), leftLevel, leftPeak, clipLeft);
    drawBar (g, rightX, inner.getY(), inner.getRight() - rightX, inner.getHeight(), rightLevel, rightPeak, clipRight);
}

void LevelMeter::drawBar (juce::Graphics& g, int x, int y, int w, int h, float level, float peak, bool clip)
{
    const auto fill = (int)(norm (level) * (float)h);

    if (fill > 0)
    {
        // The gradient spans the full bar, not just the filled part, so a colour belongs to a
        // fixed level. On the 66 dB scale green ends at 51 (-9 dB), yellow sits at 55 (-5 dB) and
        // full red starts at 60 (0 dB).
        juce::ColourGradient gradient (juce::Colour (0xff2ecc71), (float)x, (float)(y + h), juce::Colour (0xffe74c3c),
                                       (float)x, (float)y, false);
        gradient.addColour (51.0 / 66.0, juce::Colour (0xff2ecc71));
        gradient.addColour (55.0 / 66.0, juce::Colour (0xfff1c40f));
        gradient.addColour (60.0 / 66.0, juce::Colour (0xffe74c3c));
        g.setGradientFill (gradient);
        g.fillRoundedRectangle ((float)x, (float)(y + h - fill), (float)w, (float)fill, 1.5f);
    }

    g.setColour (juce::Colour (0x99000000));

    // Dark lines every 4 px, drawn over the fill, split the bar into segments.
    for (auto yy = y + 2; yy < y + h; yy += 4)
        g.fillRect (x, yy, w, 1);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8)0x47));
    // The factor is 60 / 66, the height of 0 dB.
    g.fillRect (x, y + h - (int)((float)h * 0.90909094f), w, 1);

    if (peak > -60.0f)
    {
        const auto base = peak > -1.0f ? 0xffe74c3c : peak > -6.0f ? 0xfff1c40f : 0xff2ecc71;
        g.setColour (juce::Colour (base).brighter (0.3f));
        g.fillRect (x, y + h - (int)((float)h * norm (peak)) - 1, w, 2);
    }

    g.setColour (juce::Colour (clip ? 0xffff2a2a : 0xff2a0808));
    g.fillRoundedRectangle ((float)x, (float)y, (float)w, 3.0f, 1.0f);
}

std::vector<zell::DbScaleMark> zell::dbScaleMarks (juce::Rectangle<int> area, juce::Rectangle<int> meterBounds)
{
    std::vector<DbScaleMark> marks;

    if (meterBounds.getHeight() <= 50 || area.getWidth() < 14)
        return marks;

    // The 4 px and the 2 px below repeat the inset that paint leaves around the bars, which keeps
    // the ticks level with them.
    const auto span = std::max (0, meterBounds.getHeight() - 4);
    const auto base = meterBounds.getBottom() - 2;
    const auto lowestLabelTop = std::max (area.getY(), area.getBottom() - 12);

    // The order decides which labels survive on short meters: 0 dB first, +6 only where room is left.
    for (const auto db : {0, -12, -24, -48, -6, 6})
    {
        DbScaleMark mark;
        mark.db = db;
        mark.y = base - juce::roundToInt ((float)span * LevelMeter::norm ((float)db));
        mark.labelTop = juce::jlimit (area.getY(), lowestLabelTop, mark.y - 6);
        // For a 104 px meter and area, both starting at 0, the 0 dB label has its top at 5 and -12
        // dB at 23. The -6 dB label would start at 14, 9 px from both, so it is dropped, though
        // its tick stays.
        mark.labelled = std::none_of (marks.begin(), marks.end(),
                                      [&mark] (const DbScaleMark& m)
                                      { return m.labelled && std::abs (mark.labelTop - m.labelTop) < 12; });
        marks.push_back (mark);
    }

    return marks;
}

void zell::drawDbScale (juce::Graphics& g, juce::Rectangle<int> area, juce::Rectangle<int> meterBounds)
{
    g.setFont (juce::Font (10.5f, juce::Font::plain));

    for (const auto& mark : dbScaleMarks (area, meterBounds))
    {
        g.setColour (juce::Colour (mark.db == 0 ? 0xff97a0ab : 0xff121317));
        g.fillRect (area.getRight() - 4, mark.y, 4, 1);

        if (!mark.labelled)
            continue;

        g.setColour (juce::Colour (0xff97a0ab));
        g.drawText ((mark.db > 0 ? "+" : "") + juce::String (mark.db), area.getX(), mark.labelTop, area.getWidth() - 6,
                    12, juce::Justification::centredRight, true);
    }
}

void zell::drawFreezeIcon (juce::Graphics& g, float cx, float cy, float r)
{
    g.setColour (juce::Colour (0xffdcefff));
    const auto branch = 0.4f * r;

    // Three lines through the centre, 60 degrees apart, make six arms.
    for (const auto a : {0.0f, juce::MathConstants<float>::pi / 3.0f, 2.0f * juce::MathConstants<float>::pi / 3.0f})
    {
        const auto dx = r * std::cos (a), dy = r * std::sin (a);
        g.drawLine (cx - dx, cy - dy, cx + dx, cy + dy, 1.4f);

        for (const auto s : {-1.0f, 1.0f})
        {
            // s picks one end of the line; both branches start there and run back towards the
            // centre, 0.9 radians to either side of the arm.
            const auto ex = cx + s * dx, ey = cy + s * dy;

            for (const auto turn : {0.9f, -0.9f})
                g.drawLine (ex, ey, ex - s * branch * std::cos (a + turn), ey - s * branch * std::sin (a + turn), 1.1f);
        }
    }
}
