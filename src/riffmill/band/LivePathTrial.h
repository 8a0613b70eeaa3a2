#pragma once

#include <algorithm>
#include <array>

/** Whether the band's sources render faster live on the render pool than one after another on the audio thread,
    found by timing the device's own blocks: after a device setup, blocks that play alternate between the two ways
    until each has been timed trialsEach times, then the pool is chosen only when its median block is clearly
    shorter and its slow blocks are no slower. The choice then holds until the next setup.

    Fixed storage and no allocation: the audio thread keeps it; reset while the callback is stopped. */
class LivePathTrial
{
public:
    static constexpr int trialsEach = 48;

    /** The pool must take at most this share of the single thread's median block. */
    static constexpr float requiredShare = 0.8f;

    void reset() noexcept
    {
        counts = {};
        decided = false;
        pool = false;
    }

    bool isDecided() const noexcept { return decided; }
    bool usesPool() const noexcept { return decided && pool; }

    /** How the next block that plays should render while the trial runs. */
    bool nextIsPooled() const noexcept { return counts[1] < counts[0]; }

    /** The time one playing block took, rendered on the pool or not. */
    void add (bool pooled, float microseconds) noexcept
    {
        if (decided)
            return;

        auto& count = counts[pooled ? 1 : 0];

        if (count < trialsEach)
            times[pooled ? 1 : 0][(size_t)count++] = microseconds;

        if (counts[0] == trialsEach && counts[1] == trialsEach)
        {
            pool = poolIsFaster (times[0], times[1]);
            decided = true;
        }
    }

    /** The rule on two sets of block times (sorted here). */
    static bool poolIsFaster (std::array<float, trialsEach> single, std::array<float, trialsEach> pooled) noexcept
    {
        std::sort (single.begin(), single.end());
        std::sort (pooled.begin(), pooled.end());
        const auto median = trialsEach / 2, slow = trialsEach * 9 / 10;
        return pooled[median] <= requiredShare * single[median] && pooled[slow] <= single[slow];
    }

private:
    std::array<std::array<float, trialsEach>, 2> times{};
    std::array<int, 2> counts{};
    bool decided = false, pool = false;
};
