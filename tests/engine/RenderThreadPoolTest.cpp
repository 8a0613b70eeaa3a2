#include "engine/RenderThreadPool.h"

#include <gtest/gtest.h>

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

} // namespace engine::test
