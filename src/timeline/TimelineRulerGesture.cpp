/*
 * Turns mouse input on the ruler into changes of the loop or playhead, which the caller has to
 * apply. A press picks the kind of gesture and stores its anchor, drags compute from these, and
 * release ends it. They must therefore come in that order; a drag without an active gesture
 * returns an empty change.
 */
#include "timeline/TimelineRulerGesture.h"

namespace zell
{
std::optional<LoopRangeMarks> loopRangeMarks (double loopStart, double loopEnd,
                                              const std::function<int (double)>& timeToX)
{
    if (std::abs (loopEnd - loopStart) <= 0.0001)
        return std::nullopt;

    return LoopRangeMarks{timeToX (juce::jmin (loopStart, loopEnd)), timeToX (juce::jmax (loopStart, loopEnd))};
}

TimelineRulerGesture::Started TimelineRulerGesture::press (const Press& p, const std::function<double (double)>& snap)
{
    kind = Started::nothing;
    moved = false;
    const auto start = juce::jmin (p.loopStart, p.loopEnd), end = juce::jmax (p.loopStart, p.loopEnd);

    if (p.rightClick)
    {
        if (p.loopMarks && p.x >= p.loopMarks->x1 - 3 && p.x <= p.loopMarks->x2 + 3)
            return Started::clearLoop;

        // Elsewhere on the ruler a right click starts nothing.
        return Started::nothing;
    }

    // The handle stays right of the header even when the playhead is scrolled out to the left:
    // with a header of 150 and a playhead at 100 it spans 150 to 174.
    const auto handleLeft = juce::jmax (p.headerWidth, p.playheadX - 12);
    const auto handleRight = juce::jmax (p.headerWidth + 24, p.playheadX + 12);

    if (p.x >= handleLeft && p.x <= handleRight)
        return kind = Started::playhead;

    if (p.loopMarks && p.y <= 12)
    {
        const auto& marks = *p.loopMarks;

        if (std::abs (p.x - marks.x1) <= 6)
        {
            // The opposite edge stays fixed while this one is dragged.
            fixedTime = end;
            return kind = Started::loopEdge;
        }

        if (std::abs (p.x - marks.x2) <= 6)
        {
            fixedTime = start;
            return kind = Started::loopEdge;
        }

        if (p.y <= 10 && p.x > marks.x1 && p.x < marks.x2)
        {
            loopLength = end - start;
            // Keeps the grabbed point under the mouse: a loop from 4 to 8 grabbed at 5 and dragged
            // to 7 becomes 6 to 10, if snapping leaves 6 alone.
            grabOffset = p.time - start;
            return kind = Started::wholeLoop;
        }
    }

    fixedTime = snap (p.time);
    return kind = Started::newLoop;
}

TimelineRulerGesture::Change TimelineRulerGesture::drag (double time, const std::function<double (double)>& snap)
{
    switch (kind)
    {
    case Started::playhead:
        return {std::nullopt, snap (time)};
    case Started::wholeLoop:
    {
        const auto start = juce::jmax (0.0, snap (time - grabOffset));
        return {juce::Range<double> (start, start + loopLength), std::nullopt};
    }
    case Started::newLoop:
    case Started::loopEdge:
    {
        moved = true;
        const auto t = snap (time);
        // Ordered, so dragging past the anchor is allowed: anchor 4 and time 2 give 2 to 4.
        return {juce::Range<double> (juce::jmin (fixedTime, t), juce::jmax (fixedTime, t)), std::nullopt};
    }
    case Started::nothing:
    case Started::clearLoop:
        break;
    }

    return {};
}

std::optional<double> TimelineRulerGesture::release()
{
    // Read before the reset below wipes both values.
    const auto clicked = kind == Started::newLoop && !moved;
    kind = Started::nothing;
    moved = false;

    if (clicked)
        return fixedTime;

    return std::nullopt;
}

std::optional<juce::Range<double>> TimelineRulerGesture::loopAtEdge (double edgeTime,
                                                                     const std::function<double (double)>& snap)
{
    if (!isLoopDrag())
        return std::nullopt;

    return drag (edgeTime, snap).loop;
}
} // namespace zell
