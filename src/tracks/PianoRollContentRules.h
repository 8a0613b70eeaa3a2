#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The rules the piano roll's toolbar and window content apply, apart from any component so tests can call them.
    Message thread or any: they touch nothing but their arguments. */
namespace zell
{
/** One toolbar item to lay out: its width and the gap after it. */
struct ToolbarSlot
{
    int width = 0, gapAfter = 0;
};

/** The toolbar's x ranges: the right-hand items first, from 6 pixels inside the right edge, then the left-hand
    items from x 6; each item and gap takes its width or what is left (6 pixels kept at each end). Results are
    (x, width) pairs in the order the items were given. */
struct ToolbarLayout
{
    std::vector<juce::Range<int>> left, right;
};

ToolbarLayout layOutToolbar (int width, const std::vector<ToolbarSlot>& fromLeft,
                             const std::vector<ToolbarSlot>& fromRight);

/** The piano-roll toolbar's items from the left (Play, Stop, Solo, Loop, Follow, Draw, "Grid", the grid box,
    Quantize, "Strength", its slider, "Swing", its slider, Humanize) and from the right (Dock, the clip box, "Show"). */
const std::vector<ToolbarSlot>& pianoRollToolbarLeft();
const std::vector<ToolbarSlot>& pianoRollToolbarRight();

/** A clip as the follow rule sees it, in edit beats. */
struct FollowCandidate
{
    double startBeat = 0.0, endBeat = 0.0;
    bool onShownTrack = false;
    bool isShown = false;
};

/** Which clip the editor flips to once the playhead (p, edit beats) has passed the shown clip's end (e): a clip of
    the same track under the playhead (the last such), else the next one starting on that track, else the first clip
    of another track under the playhead. The index into the candidates (in track then clip order), or -1 to stay. */
int chooseFollowClip (const std::vector<FollowCandidate>&, double playheadBeat, double shownEndBeat);

/** The vertical bar's thumb over 0..128 for the pitch rows shown. */
juce::Range<double> pitchBarThumb (int lowestNote, int highestNote) noexcept;

/** The pitch rows after the vertical bar moved to a start: the span kept, the top within span..127. */
std::pair<int, int> pitchRowsForBarStart (double barStart, int lowestNote, int highestNote) noexcept;

/** The horizontal bar's limit (clip length, at least 1) and its thumb for a scroll and the beats visible. */
double timeBarLimit (double clipLengthBeats) noexcept;
juce::Range<double> timeBarThumb (double scroll, double visibleBeats, double clipLengthBeats) noexcept;
} // namespace zell
