/*
 * Works out what a transport bar shows: a position as counter text, the integer at the start of a
 * text, and a rectangle for each control at a given size. No state is kept between calls apart
 * from the constant tool table. layoutFor places three groups in turn: fields from the left,
 * transport buttons centred or pushed right by those fields, then tools from the right edge
 * inwards. Tools that would run into the transport group go to an overflow list, and a second pass
 * then makes room for the overflow button.
 */
#include "tracks/TransportBarRules.h"

#include "engine/model/TempoSequence.h"

#include <cmath>

namespace transportbar
{
std::vector<Meter> defaultMeters()
{
    return {{4, 4}, {3, 4}, {2, 4}, {6, 8}, {3, 8}, {5, 4}, {7, 8}, {6, 4}, {9, 8}, {12, 8}, {2, 2}};
}

bool isAcceptedMeter (int numerator, int denominator)
{
    return numerator >= 1 && numerator <= 32 &&
           (denominator == 1 || denominator == 2 || denominator == 4 || denominator == 8 || denominator == 16 ||
            denominator == 32);
}

int leadingInteger (const juce::String& text)
{
    const auto trimmed = text.trimStart();
    const auto sign = trimmed.startsWithChar ('-') || trimmed.startsWithChar ('+') ? 1 : 0;
    // For " -3/4" the digits are "3" and the sign is put back below, giving -3; a sign with no
    // digit right after it gives 0.
    const auto digits = trimmed.substring (sign).initialSectionContainingOnly ("0123456789");

    if (digits.isEmpty())
        return 0;

    return trimmed.substring (0, sign + digits.length()).getIntValue();
}

juce::String counterText (const engine::TempoSequence& sequence, double seconds, bool showBars)
{
    if (!showBars)
    {
        const auto minutes = (int)(seconds / 60.0);
        // 65.25 s leaves 5.25, padded to six characters: "1:05.250".
        const auto rest = seconds - minutes * 60.0;
        return juce::String (minutes) + ":" + juce::String (rest, 3).paddedLeft ('0', 6);
    }

    const auto t = std::max (0.0, seconds);
    const auto position = sequence.toBarsAndBeats (t);
    const auto& meter = sequence.getTimeSigAt (t);
    const auto numerator = std::max (1, meter.getNumerator());
    const auto denominator = std::max (1, meter.getDenominator());

    // Beats are converted from quarter notes to the meter's own unit: in 6/8, 1.75 / 0.5 = 3.5,
    // shown as beat 4, tick 480.
    const auto inMeterBeats = position.beats / (4.0 / denominator);
    auto bar = position.bars;
    auto beat = (int)std::floor (inMeterBeats);
    auto ticks = (int)std::round ((inMeterBeats - beat) * 960.0);

    // Rounding can fill a whole beat: 3.9999 beats into a 4/4 bar gives 960 ticks, which carries
    // over to beat 1, tick 000 of the next bar.
    if (ticks >= 960)
    {
        ticks -= 960;

        if (++beat >= numerator)
        {
            beat = 0;
            ++bar;
        }
    }

    return juce::String (bar + 1) + "." + juce::String (beat + 1) + "." + juce::String (ticks).paddedLeft ('0', 3);
}

const std::array<ToolEntry, numTools>& toolEntries()
{
    // Looked up by Tool value, so entries must follow the enum; one missing at the end would have
    // width 0 and a null label.
    static const std::array<ToolEntry, numTools> entries{{{92, "Riffmill"},
                                                          {52, "Metronome"},
                                                          {52, "Snap to grid"},
                                                          {52, "Automation..."},
                                                          {44, "Tap tempo"},
                                                          {64, "Add track"},
                                                          {58, "Chord track"}}};
    return entries;
}

namespace
{
/** Hands out widths from the left of the working area, never past its right edge. */
struct LeftToRight
{
    int left, right, y, height;

    juce::Rectangle<int> take (int gap, int width)
    {
        // Gap and width are both cut at the right edge, so once space runs out the rectangles are
        // empty.
        left = std::min (left + gap, right);
        const auto taken = std::min (width, right - left);
        const juce::Rectangle<int> area (left, y, taken, height);
        left += taken;
        return area;
    }
};

/** One pass of the tool group from a right edge leftwards; returns the final right. */
int layTools (Layout& layout, int rightEdge, int leftLimit, int y, int height)
{
    // layoutFor may run this twice on one layout, so the list restarts here and both branches
    // overwrite the tool's flag and bounds.
    layout.overflow.clear();
    auto right = rightEdge;

    for (int tool = 0; tool < numTools; ++tool)
    {
        const auto width = toolEntries()[(size_t)tool].width;
        const auto x = right - width;

        // A tool that doesn't fit leaves right where it was, so a narrower one after it may still
        // be placed.
        if (x < leftLimit)
        {
            layout.toolShown[(size_t)tool] = false;
            layout.tools[(size_t)tool] = {};
            layout.overflow.push_back (tool);
        }
        else
        {
            layout.toolShown[(size_t)tool] = true;
            layout.tools[(size_t)tool] = {x, y, width, height};
            right = x - 4;
        }
    }

    return right;
}
} // namespace

Layout layoutFor (int width, int height)
{
    Layout layout;
    constexpr int y = 5;
    const auto h = std::max (0, height - 10);
    LeftToRight area{6, 6 + std::max (0, width - 12), y, h};
    const auto areaRight = area.right;

    layout.counter = area.take (0, 126);
    layout.units = area.take (4, 40);
    layout.bpmCaption = area.take (14, 34);
    layout.tempo = area.take (4, 50);
    const auto arrows = area.take (2, 18);
    layout.tempoUp = arrows.withHeight (h / 2);
    layout.tempoDown = arrows.withTrimmedTop (h / 2);
    layout.sigCaption = area.take (7, 30);
    layout.timeSig = area.take (4, 66).withY (8).withHeight (std::max (0, h - 6));

    layout.separators.push_back (area.left + 7);
    area.take (14, 0);

    // The transport group is 382 wide (330 + 52), so 191 is its half; below a bar width of 1220
    // the left fields, ending at 419 with their gap, decide instead.
    const auto x0 = std::max (area.left, width / 2 - 191);
    layout.toStart = {x0, y, 36, h};
    layout.toEnd = {x0 + 40, y, 36, h};
    layout.play = {x0 + 80, y, 54, h};
    layout.stop = {x0 + 138, y, 54, h};
    layout.record = {x0 + 196, y, 54, h};
    layout.separators.push_back (x0 + 264);
    layout.loop = {x0 + 278, y, 48, h};
    layout.punch = {x0 + 330, y, 52, h};

    const auto leftLimit = x0 + 396;
    auto right = layTools (layout, areaRight, leftLimit, y, h);

    // At width 1200 the limit is 815: the first pass hides only chordTrack (x 756), the second, 34
    // further left for the button and its gap, hides addTrack (x 784) as well.
    if (!layout.overflow.empty())
    {
        layout.overflowShown = true;
        layout.overflowButton = {areaRight - 30, y, 30, h};
        right = layTools (layout, areaRight - 34, leftLimit, y, h);
    }

    if (right < areaRight)
        layout.separators.push_back (right - 3);

    return layout;
}
} // namespace transportbar
