#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <optional>

namespace zell
{
/** Where the loop range shows on the ruler: the x of its earlier and later point and the 12 by 12 box right of it
    that a right click also clears. */
struct LoopRangeMarks
{
    int x1 = 0, x2 = 0;

    juce::Rectangle<int> clearBox() const noexcept { return {x2 + 3, 0, 12, 12}; }
};

/** A press, drag and release on the timeline's ruler (below the markers): the playhead handle, a new loop swept
    out, a loop edge or the whole loop dragged, and the right click that clears the loop. Times come in already
    taken as at least 0; `snap` is the panel's grid snap. Plain class, message thread only, driven by tests with
    made-up presses. */
class TimelineRulerGesture
{
public:
    /** What the ruler shows at the press. */
    struct Press
    {
        int x = 0, y = 0;
        bool rightClick = false;
        double time = 0.0; // at x, at least 0, not snapped
        int headerWidth = 0;
        int playheadX = 0;
        std::optional<LoopRangeMarks> loopMarks; // none without a loop range
        double loopStart = 0.0, loopEnd = 0.0;   // either order
    };

    enum class Started
    {
        nothing,
        clearLoop, // the caller clears the loop range
        playhead,  // the caller moves the playhead to the snapped time
        loopEdge,
        wholeLoop,
        newLoop
    };

    Started press (const Press&, const std::function<double (double)>& snap);

    /** What a drag to a time changes: the loop range (ordered) or the playhead. */
    struct Change
    {
        std::optional<juce::Range<double>> loop;
        std::optional<double> position;
    };

    Change drag (double time, const std::function<double (double)>& snap);

    /** Ends the gesture; a click in the ruler that never moved answers the time the playhead goes to. */
    std::optional<double> release();

    /** A drag held past an edge of the panel: the loop range the time at that edge gives, while a loop drag runs. */
    std::optional<juce::Range<double>> loopAtEdge (double edgeTime, const std::function<double (double)>& snap);

    bool isActive() const noexcept { return kind != Started::nothing; }
    bool isLoopDrag() const noexcept
    {
        return kind == Started::loopEdge || kind == Started::wholeLoop || kind == Started::newLoop;
    }

private:
    Started kind = Started::nothing;
    double fixedTime = 0.0; // the anchor of a new loop or the edge that stays
    bool moved = false;
    double loopLength = 0.0, grabOffset = 0.0;
};

/** The loop range's marks on the ruler, or none when its points lie 0.0001 s or less apart. */
std::optional<LoopRangeMarks> loopRangeMarks (double loopStart, double loopEnd,
                                              const std::function<int (double)>& timeToX);
} // namespace zell
