#pragma once

#include "engine/model/TimeRange.h"

namespace engine
{

/** Where a clip sits in the edit and how far into its content it starts playing (offset, in seconds). */
struct ClipPosition
{
    TimeRange time;
    double offset = 0.0;

    constexpr double getStart() const noexcept { return time.start; }
    constexpr double getEnd() const noexcept { return time.end; }
    constexpr double getLength() const noexcept { return time.getLength(); }

    constexpr bool operator== (const ClipPosition&) const noexcept = default;
};

} // namespace engine
