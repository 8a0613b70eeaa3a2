/*
 * Works out the piano roll's toolbar positions, the clip to follow and the scroll-bar thumbs from
 * plain numbers. The functions share no state that changes; the two slot tables are built once and
 * handed out by reference. pitchBarThumb and pitchRowsForBarStart mirror each other, so rows
 * within 0..127 survive a trip through the bar.
 */
#include "tracks/PianoRollContentRules.h"

namespace zell
{
namespace
{
constexpr int toolbarEdge = 6;
constexpr double beatTolerance = 1.0e-6;
} // namespace

const std::vector<ToolbarSlot>& pianoRollToolbarLeft()
{
    static const std::vector<ToolbarSlot> slots{{52, 4}, {52, 4}, {46, 4}, {52, 4}, {64, 16}, {64, 16}, {34, 4},
                                                {70, 10}, {80, 8}, {56, 2}, {140, 8}, {42, 2}, {118, 12}, {80, 0}};
    return slots;
}

const std::vector<ToolbarSlot>& pianoRollToolbarRight()
{
    static const std::vector<ToolbarSlot> slots{{56, 10}, {210, 4}, {40, 14}};
    return slots;
}

ToolbarLayout layOutToolbar (int width, const std::vector<ToolbarSlot>& fromLeft,
                             const std::vector<ToolbarSlot>& fromRight)
{
    ToolbarLayout layout;
    width = juce::jmax (0, width);
    // Half the width caps the edge, so start never passes end: a width of 7 gives an edge of 3 and
    // leaves x 3 to 4.
    const auto edge = juce::jmin (toolbarEdge, width / 2);
    auto start = edge, end = width - edge;
    const auto take = [&] (int wanted) { return juce::jlimit (0, juce::jmax (0, end - start), wanted); };

    // With the piano roll's slots and a width of 100, the first item gets 38 to 94, the second the
    // 22 pixels left after the gap, and the third and all left-hand items a width of 0 at x 6.
    for (const auto& slot : fromRight)
    {
        const auto w = take (slot.width);
        layout.right.push_back (juce::Range<int> (end - w, end));
        end -= w;
        end -= take (slot.gapAfter);
    }

    for (const auto& slot : fromLeft)
    {
        const auto w = take (slot.width);
        layout.left.push_back (juce::Range<int> (start, start + w));
        start += w;
        start += take (slot.gapAfter);
    }

    return layout;
}

int chooseFollowClip (const std::vector<FollowCandidate>& clips, double p, double e)
{
    if (p < e - beatTolerance)
        return -1;

    int sameTrackUnder = -1, nextOnTrack = -1, otherTrackUnder = -1;

    for (int i = 0; i < (int)clips.size(); ++i)
    {
        const auto& c = clips[(size_t)i];
        const auto under = c.startBeat - beatTolerance <= p && p < c.endBeat - beatTolerance;

        if (c.onShownTrack)
        {
            if (under && !c.isShown)
                sameTrackUnder = i;

            if (c.startBeat >= e - beatTolerance
                && (nextOnTrack < 0 || c.startBeat < clips[(size_t)nextOnTrack].startBeat))
                nextOnTrack = i;
        }
        else if (under && otherTrackUnder < 0)
        {
            otherTrackUnder = i;
        }
    }

    const auto chosen = sameTrackUnder >= 0 ? sameTrackUnder : nextOnTrack >= 0 ? nextOnTrack : otherTrackUnder;
    // The loop can pick the shown clip itself, for instance an empty one that starts at its own
    // end; that counts as staying.
    return chosen >= 0 && clips[(size_t)chosen].isShown ? -1 : chosen;
}

juce::Range<double> pitchBarThumb (int lowestNote, int highestNote) noexcept
{
    return {127.0 - highestNote, 128.0 - lowestNote};
}

std::pair<int, int> pitchRowsForBarStart (double barStart, int lowestNote, int highestNote) noexcept
{
    // Rows 48 to 72 have a bar start of 55 and a span of 24. A start of 120 would put the top at
    // 7, so it is lifted to 24 and the rows become 0 to 24.
    const auto span = juce::jlimit (0, 127, highestNote - lowestNote);
    const auto highest = juce::jlimit (span, 127, juce::roundToInt (127.0 - barStart));
    return {highest - span, highest};
}

double timeBarLimit (double clipLengthBeats) noexcept
{
    return juce::jmax (clipLengthBeats, 1.0);
}

juce::Range<double> timeBarThumb (double scroll, double visibleBeats, double clipLengthBeats) noexcept
{
    const auto limit = timeBarLimit (clipLengthBeats);
    const auto start = juce::jlimit (0.0, limit, scroll);
    return {start, start + juce::jlimit (0.0, limit, visibleBeats)};
}
} // namespace zell
