#pragma once

namespace engine
{

/** The scale of a key change, stored as its number in PITCH's `scale` property. */
enum class ScaleType
{
    major = 0,
    minor = 1,
    ionian = 2,
    dorian = 3,
    phrygian = 4,
    lydian = 5,
    mixolydian = 6,
    aeolian = 7,
    locrian = 8,
    harmonicMinor = 9,
    melodicMinor = 10
};

constexpr int numScaleTypes = 11;

/** Minor and aeolian count as minor keys; every other scale counts as major. */
constexpr bool isMinorScale (int scale) noexcept
{
    return scale == (int)ScaleType::minor || scale == (int)ScaleType::aeolian;
}

} // namespace engine
