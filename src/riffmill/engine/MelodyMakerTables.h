#pragma once

#include <array>

/*  The melody maker's weight tables, shared by its rhythm builders and its pitch walk. Constant data. */

namespace riffmill::melodytables
{
/** Weights of the four-step cells 0..9 by busy level 0..2, before the style factors. */
const std::array<std::array<float, 10>, 3>& barCellWeights();

/** Factors a style 0..2 applies to the four-step cell weights. */
const std::array<std::array<float, 10>, 3>& styleCellFactors();

/** Weights of the two-step tail cells 0..2 by busy level 0..2. */
const std::array<std::array<float, 3>, 3>& tailCellWeights();

/** How a style weighs the parts of a pitch's cost. */
struct PitchWeights
{
    float noise;    ///< random spread
    float contour;  ///< distance from the phrase's contour
    float leap;     ///< size of the interval from the previous note
    float sameNote; ///< leap cost of repeating the previous note
};

/** The pitch weights of styles 0..2. */
const std::array<PitchWeights, 3>& pitchWeights();
} // namespace riffmill::melodytables
