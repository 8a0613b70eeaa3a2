/*
 * Lays out a click track as plain data: it settles the length, then walks the steps and marks
 * those on a bar line. Input it cannot use gives an empty plan.
 */
#include "timeline/ClickTrack.h"

#include <cmath>

namespace zell
{
ClickTrackPlan planClickTrack (double songEndBeats, double beatsPerBar, double stepBeats)
{
    constexpr double tolerance = 0.000001;
    ClickTrackPlan plan;

    if (!std::isfinite (songEndBeats) || !std::isfinite (beatsPerBar) || !std::isfinite (stepBeats) ||
        beatsPerBar <= 0.0 || stepBeats <= 0.0)
        return plan;

    const auto songEnd = beatsPerBar > songEndBeats ? 8.0 * beatsPerBar : songEndBeats;
    plan.lengthBeats = std::ceil (songEnd);

    // Without the tolerance, a quotient rounded just above a whole number would add a step at the
    // very end.
    const auto count = (int)std::ceil (plan.lengthBeats / stepBeats - tolerance);
    plan.notes.reserve ((size_t)std::max (0, count));

    for (int i = 0; i < count; ++i)
    {
        const auto position = i * stepBeats;
        const auto intoBar = std::fmod (position, beatsPerBar);
        // Rounding can leave fmod just short of a full bar, so a remainder near either end counts
        // as the bar line.
        const auto downbeat = intoBar < tolerance || beatsPerBar - intoBar < tolerance;
        plan.notes.push_back ({position, downbeat ? clickDownbeatNote : clickOtherNote,
                               downbeat ? clickDownbeatVelocity : clickOtherVelocity});
    }

    return plan;
}
} // namespace zell
