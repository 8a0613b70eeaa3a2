#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

/** Ends the test program with a failure when the scope it guards has not finished in time, so a call that hangs
    fails its test rather than holding the whole run until the CTest timeout. */
class TestWatchdog
{
public:
    TestWatchdog (const char* what, std::chrono::milliseconds limit)
        : thread (
              [this, what, limit]
              {
                  std::unique_lock lock (mutex);

                  if (!done.wait_for (lock, limit, [this] { return finished; }))
                  {
                      std::fprintf (stderr, "Watchdog: %s did not finish within %lld ms\n", what,
                                    (long long)limit.count());
                      std::fflush (stderr);
                      std::_Exit (3);
                  }
              })
    {
    }

    ~TestWatchdog()
    {
        {
            const std::lock_guard lock (mutex);
            finished = true;
        }
        done.notify_all();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread thread;
};
