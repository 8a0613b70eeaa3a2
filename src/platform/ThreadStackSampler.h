#pragma once

#include "platform/SafeMemoryReader.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <semaphore.h>
#include <vector>

namespace zell::platform
{
/** Takes the call stack and the raw stack memory of one thread of this process from another thread.

    The sampled thread is interrupted by a real-time signal; its handler captures the frames of the interrupted
    code and copies the stack from the interrupted stack pointer upwards into buffers made beforehand, then
    posts a semaphore. The sampled thread stands still only for that copy. A thread that has the signal blocked,
    or does not run the handler in time, gives no sample.

    Construct on the thread to sample; sample() from any other thread.
*/
class ThreadStackSampler
{
public:
    /** Prepares to sample the calling thread, copying at most stackBytes of stack and maxFrames frames. */
    explicit ThreadStackSampler (size_t stackBytes = 65536, int maxFrames = 48);
    ~ThreadStackSampler();

    /** Whether the signal and the semaphore could be set up. */
    bool isValid() const noexcept { return valid; }

    /** What one sample found. */
    struct Sample
    {
        std::vector<uintptr_t> frames; // innermost first
        uintptr_t stackPointer = 0;
        std::vector<uint8_t> stack; // copied from the stack pointer upwards
    };

    /** Interrupts the sampled thread and waits up to timeoutMs for its sample; none when it could not be had. */
    std::optional<Sample> sample (int timeoutMs);

    /** The real-time signal used (0 when none was free). */
    static int signalNumber() noexcept;

    ThreadStackSampler (const ThreadStackSampler&) = delete;
    ThreadStackSampler& operator= (const ThreadStackSampler&) = delete;

private:
    enum State
    {
        idle,
        requested,
        capturing,
        done,
        abandoned
    };

    static void handleSignal (int, siginfo_t*, void*);
    void captureHere (void* context) noexcept;

    pthread_t target;
    pid_t targetThreadId;
    bool valid = false;
    bool semaphoreMade = false;
    sem_t finished;
    std::mutex samplingLock;
    std::atomic<int> state{idle};

    SafeMemoryReader reader;
    std::vector<uint8_t> stackBuffer;
    std::vector<uintptr_t> capturedFrames;
    std::vector<uintptr_t> frames;
    size_t stackBytesCopied = 0;
    uintptr_t stackPointer = 0;
    int frameCount = 0;
};
} // namespace zell::platform
