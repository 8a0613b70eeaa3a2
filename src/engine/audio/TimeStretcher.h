#pragma once

namespace engine
{

/** The time-stretch and pitch-shift modes a clip can ask for. The values are stored in a clip's "stretchMode". */
class TimeStretcher
{
public:
    enum Mode
    {
        disabled = 0,
        rubberband = 4,
        melodyne = 5 // played as rubberband
    };

    /** A stored value as a mode; unknown values read as disabled. */
    static Mode modeFromInt (int value) noexcept
    {
        return value == rubberband ? rubberband : value == melodyne ? melodyne : disabled;
    }
};

} // namespace engine
