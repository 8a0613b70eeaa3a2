#pragma once

namespace engine
{

/** A musical position: a zero-based bar index and the quarter notes into that bar.

    Bars before the edit's zero count negative (a count-in). `beats` counts quarter notes whatever the time signature,
    so in 6/8 it runs from 0 up to 3.
*/
struct BarsAndBeats
{
    int bars = 0;
    double beats = 0.0;

    constexpr bool operator== (const BarsAndBeats&) const noexcept = default;
};

} // namespace engine
