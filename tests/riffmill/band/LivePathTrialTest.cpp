/*
 * Feeds made-up block times to the trial that decides between a single thread and the pool, and
 * checks the verdict for each pair of timings. Each case also checks that the two ways alternate,
 * that a decision holds against a later huge time, and that a reset clears it.
 */
#include "riffmill/band/LivePathTrial.h"

#include <gtest/gtest.h>

namespace band::test
{

TEST (LivePathTrialTest, BlocksAlternateUntilEachWayIsTimedThenThePoolIsKeptOnlyWhenClearlyFaster)
{
    struct Case
    {
        const char* name;
        float single, pooled, pooledSlowBlocks; // microseconds; the slowest tenth of the pooled blocks apart
        bool choosesPool;
    };

    const Case cases[] = {
        {"the pool takes half the time", 200, 100, 100, true},
        {"the pool saves less than a fifth", 200, 170, 170, false},
        {"the pool is slower", 100, 140, 140, false},
        {"a fast median but slow blocks past the single thread's", 200, 100, 400, false},
        {"just at the required share", 100, 80, 80, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LivePathTrial trial;
        int pooledBlocks = 0, singleBlocks = 0;

        for (int block = 0; !trial.isDecided(); ++block)
        {
            ASSERT_LT (block, 2 * LivePathTrial::trialsEach) << "the trial never ends";
            const auto pooled = trial.nextIsPooled();
            EXPECT_EQ (pooled, block % 2 == 1) << "the two ways take turns";

            // The pooled blocks from the 90% mark on take the slow time. With 100 trials each,
            // blocks 90 to 100 would be slow: eleven, just over a tenth, which leaves the median
            // alone.
            if (pooled)
                trial.add (true, ++pooledBlocks > LivePathTrial::trialsEach * 9 / 10 - 1 ? c.pooledSlowBlocks : c.pooled);
            else
                trial.add (false, c.single + (float)(++singleBlocks % 3)); // a little jitter
        }

        EXPECT_EQ (trial.usesPool(), c.choosesPool);

        // Decided, it stays so: later times change nothing.
        trial.add (true, 1.0e6f);
        EXPECT_EQ (trial.usesPool(), c.choosesPool);

        trial.reset();
        EXPECT_FALSE (trial.isDecided());
        EXPECT_FALSE (trial.usesPool());
    }
}

} // namespace band::test
