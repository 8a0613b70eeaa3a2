#include "engine/RenderThreadPool.h"

#include <gtest/gtest.h>

#include <ctime>
#include <set>

namespace engine::test
{

TEST (RenderThreadPoolTest, EveryTaskRunsOnceAcrossThreadsAndNestedBatchesFinish)
{
    struct Case
    {
        const char* name;
        int workers, outer, inner;
    };

    const Case cases[] = {
        {"no workers: all on the caller", 0, 40, 0},  {"one task stays on the caller", 4, 1, 0},
        {"more tasks than threads", 3, 500, 0},       {"each task starts a batch of its own", 3, 24, 16},
        {"nested batches on a wide pool", 8, 64, 32},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RenderThreadPool pool (c.workers);
        EXPECT_EQ (pool.getConcurrency(), c.workers + 1);

        for (int round = 0; round < 20; ++round)
        {
            std::vector<std::atomic<int>> runs ((size_t)(c.outer * std::max (1, c.inner)));
            std::mutex idsLock;
            std::set<std::thread::id> threads;

            pool.parallelFor (c.outer,
                              [&] (int i)
                              {
                                  {
                                      const std::lock_guard<std::mutex> sl (idsLock);
                                      threads.insert (std::this_thread::get_id());
                                  }

                                  if (c.inner == 0)
                                      runs[(size_t)i].fetch_add (1);
                                  else
                                      pool.parallelFor (c.inner,
                                                        [&] (int j) { runs[(size_t)(i * c.inner + j)].fetch_add (1); });
                              });

            for (size_t i = 0; i < runs.size(); ++i)
                ASSERT_EQ (runs[i].load(), 1) << "task " << i << " in round " << round;

            if (c.workers == 0 || c.outer == 1)
                EXPECT_EQ (threads, std::set<std::thread::id>{std::this_thread::get_id()});
        }
    }
}

TEST (RenderThreadPoolTest, TasksRunAtOnce)
{
    // Four tasks that each wait for all four to have started can only finish when they run side by side.
    RenderThreadPool pool (3);
    std::atomic<int> started{0};
    std::atomic<bool> allMet{true};

    pool.parallelFor (4,
                      [&] (int)
                      {
                          started.fetch_add (1);
                          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

                          while (started.load() < 4)
                              if (std::chrono::steady_clock::now() > deadline)
                              {
                                  allMet = false;
                                  return;
                              }
                      });

    EXPECT_TRUE (allMet.load());
}

TEST (RenderThreadPoolTest, InOrderTasksThatWaitForEarlierOnesFinishBesideNestedBatches)
{
    // Each task waits for the one before it and starts a batch of its own, whose waiting caller helps with other
    // batches: it must never take up an in-order task that would wait for the task beneath it on its own stack.
    for (const int workers : {0, 1, 7})
    {
        SCOPED_TRACE (workers);
        RenderThreadPool pool (workers);

        for (int round = 0; round < 50; ++round)
        {
            constexpr int numTasks = 24;
            std::vector<std::atomic<int>> finished (numTasks);
            std::atomic<int> outOfOrder{0}, innerRuns{0};

            pool.parallelForInOrder (numTasks,
                                     [&] (int i)
                                     {
                                         if (i > 0)
                                             while (finished[(size_t)(i - 1)].load() == 0)
                                                 std::this_thread::yield();

                                         pool.parallelFor (8, [&] (int) { innerRuns.fetch_add (1); });

                                         if (i > 0 && finished[(size_t)(i - 1)].load() != 1)
                                             outOfOrder.fetch_add (1);

                                         finished[(size_t)i].fetch_add (1);
                                     });

            for (int i = 0; i < numTasks; ++i)
                ASSERT_EQ (finished[(size_t)i].load(), 1) << "task " << i << " in round " << round;

            EXPECT_EQ (innerRuns.load(), numTasks * 8);
            EXPECT_EQ (outOfOrder.load(), 0);
        }
    }
}

TEST (RenderThreadPoolTest, WorkersParkBetweenBatchesThatComeAFewTimesABlock)
{
    // A live callback hands out a small batch every few milliseconds: the workers must park in between rather
    // than spin the gap away. Spinning for even half a millisecond after each batch would cost 8 x 0.5 ms a batch.
    RenderThreadPool pool (8);
    std::atomic<int> runs{0};
    auto cpuNow = []
    {
        timespec t{};
        clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
        return (double)t.tv_sec + 1.0e-9 * (double)t.tv_nsec;
    };

    constexpr int batches = 60;
    const auto cpuBefore = cpuNow();

    for (int b = 0; b < batches; ++b)
    {
        pool.parallelFor (9, [&] (int) { runs.fetch_add (1); });
        std::this_thread::sleep_for (std::chrono::milliseconds (3));
    }

    const auto cpuUsed = cpuNow() - cpuBefore;
    EXPECT_EQ (runs.load(), batches * 9);
    EXPECT_LT (cpuUsed, batches * 8 * 0.5e-3 / 3) << "the workers used " << cpuUsed << " s of CPU over " << batches
                                                  << " batches";
}

} // namespace engine::test
