/*
 * Holds the constant numbers the melody maker draws from: rhythm cells as lists of (offset,
 * length) pairs, and the rows of weights that go with them. A column of barCellWeights and
 * styleCellFactors belongs to the cell at the same index in melodyBarCells, and tailCellWeights
 * lines up with melodyTailCells in the same way, so a cell can't be moved without its columns.
 * Each table is a local static returned by reference.
 */
#include "riffmill/engine/MelodyMakerTables.h"

#include "riffmill/engine/MelodyMaker.h"

namespace riffmill
{
const std::array<RhythmCell, 10>& melodyBarCells()
{
    // (offset, length) in eighth-note steps inside a four-step cell.
    static const std::array<RhythmCell, 10> cells{{
        {{0, 4}},
        {{0, 2}},
        {{0, 2}, {2, 2}},
        {{0, 3}, {3, 1}},
        {{0, 1}, {1, 1}, {2, 2}},
        {{0, 2}, {2, 1}, {3, 1}},
        {{0, 1}, {1, 1}, {2, 1}, {3, 1}},
        {{1, 1}, {2, 2}},
        {{0, 1}, {1, 3}},
        {},
    }};
    return cells;
}

const std::array<RhythmCell, 3>& melodyTailCells()
{
    static const std::array<RhythmCell, 3> cells{{
        {{0, 2}},
        {{0, 1}, {1, 1}},
        {},
    }};
    return cells;
}

namespace melodytables
{
const std::array<std::array<float, 10>, 3>& barCellWeights()
{
    // A weight of 0 rules a cell out in every style, since the style factors multiply it. At busy
    // 0 and style 0 the rest, cell 9, comes to 3 x 0.5 = 1.5.
    static constexpr std::array<std::array<float, 10>, 3> weights{{
        {4, 4, 2, 1, 0, 0, 0, 1, 1, 3},
        {1, 2, 4, 3, 2, 2, 0, 1, 1, 1},
        {0, 1, 2, 2, 4, 4, 3, 2, 2, 0},
    }};
    return weights;
}

const std::array<std::array<float, 10>, 3>& styleCellFactors()
{
    // Style 0 keeps off the pushed cells 7 and 8 and rests less; style 1 likes them; style 2 plays the weights.
    static constexpr std::array<std::array<float, 10>, 3> factors{{
        {1, 1, 1, 1, 1, 1, 1, 0.3f, 0.3f, 0.5f},
        {1, 1, 1, 1, 1, 1, 1.3f, 2.5f, 2.5f, 1},
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    }};
    return factors;
}

const std::array<std::array<float, 3>, 3>& tailCellWeights()
{
    static constexpr std::array<std::array<float, 3>, 3> weights{{
        {3, 0, 2},
        {3, 2, 1},
        {2, 4, 0},
    }};
    return weights;
}

const std::array<PitchWeights, 3>& pitchWeights()
{
    // The values fill PitchWeights in declaration order, so reordering that struct's members would
    // silently change their meaning here.
    static constexpr std::array<PitchWeights, 3> weights{{
        {1.5f, 0.25f, 1.3f, 2.5f},
        {2.2f, 0.4f, 0.7f, 2.5f},
        {1.5f, 0.4f, 1.0f, 1.0f},
    }};
    return weights;
}
} // namespace melodytables
} // namespace riffmill
