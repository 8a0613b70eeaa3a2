/*
 * sample() publishes its object in currentRequest, signals the target thread and waits on a
 * semaphore; the handler on that thread fills the object's buffers and posts. The atomic state
 * decides who owns the buffers: the handler may write only after moving it from requested to
 * capturing, and sample() may give up only by moving it from requested to abandoned. samplingLock
 * keeps one object's samples and its destruction apart, and handlersRunning lets the destructor
 * wait for handlers.
 */
#include "platform/ThreadStackSampler.h"

#include "platform/SignalContext.h"
#include "platform/SignalStackTrace.h"

#include <cerrno>
#include <ctime>
#include <sys/syscall.h>
#include <unistd.h>

namespace zell::platform
{
namespace
{
std::atomic<ThreadStackSampler*> currentRequest{nullptr};
std::atomic<int> handlersRunning{0};
std::atomic<int> chosenSignal{0};

pid_t currentThreadId() noexcept
{
    return static_cast<pid_t> (::syscall (SYS_gettid));
}

// sem_timedwait() takes an absolute CLOCK_REALTIME time. 1500 ms after 10.7 s, the sum is 11 s and
// 1200000000 ns, which carries over to 12.2 s.
timespec deadlineAfter (int milliseconds)
{
    timespec t{};
    clock_gettime (CLOCK_REALTIME, &t);
    t.tv_sec += milliseconds / 1000;
    t.tv_nsec += static_cast<long> (milliseconds % 1000) * 1000000L;

    if (t.tv_nsec >= 1000000000L)
    {
        t.tv_nsec -= 1000000000L;
        ++t.tv_sec;
    }
    return t;
}

bool waitFor (sem_t& semaphore, int milliseconds)
{
    const auto deadline = deadlineAfter (milliseconds);

    for (;;)
    {
        if (sem_timedwait (&semaphore, &deadline) == 0)
            return true;
        // An interrupted wait resumes with the same absolute deadline, so signals do not lengthen
        // it.
        if (errno != EINTR)
            return false;
    }
}
} // namespace

// The search runs once per process and the handler stays installed. With no free signal the result
// stays 0, and objects report themselves invalid.
int ThreadStackSampler::signalNumber() noexcept
{
    static std::once_flag once;

    std::call_once (once,
                    []
                    {
                        // A real-time signal that nobody in the process handles yet.
                        for (int sig = SIGRTMIN + 4; sig <= SIGRTMAX - 2; ++sig)
                        {
                            struct sigaction existing
                            {
                            };

                            // An ignored signal counts as taken too, since SIG_IGN is not SIG_DFL.
                            if (sigaction (sig, nullptr, &existing) != 0 || existing.sa_handler != SIG_DFL ||
                                (existing.sa_flags & SA_SIGINFO) != 0)
                                continue;

                            struct sigaction action
                            {
                            };
                            action.sa_sigaction = &ThreadStackSampler::handleSignal;
                            action.sa_flags = SA_SIGINFO | SA_RESTART;
                            sigemptyset (&action.sa_mask);

                            if (sigaction (sig, &action, nullptr) == 0)
                            {
                                chosenSignal = sig;
                                return;
                            }
                        }
                    });

    return chosenSignal.load();
}

// The target is whichever thread runs this constructor. The raw capture gets 64 extra entries for
// frames that are cut off later, so 48 wanted frames mean 112 captured. All buffers are sized here
// because the handler must not allocate.
ThreadStackSampler::ThreadStackSampler (size_t stackBytes, int maxFrames)
    : target (pthread_self())
    , targetThreadId (currentThreadId())
    , stackBuffer (stackBytes)
    , capturedFrames (static_cast<size_t> (maxFrames + 64))
    , frames (static_cast<size_t> (maxFrames))
{
    SignalStackTrace::prepare();
    semaphoreMade = sem_init (&finished, 0, 0) == 0;
    valid = semaphoreMade && reader.isValid() && signalNumber() != 0 && maxFrames > 0;
}

ThreadStackSampler::~ThreadStackSampler()
{
    {
        const std::lock_guard<std::mutex> lock (samplingLock);
        auto* self = this;
        // The request is cleared before the counter is read, while a handler raises the counter
        // before it loads the request. So a handler either finds no request or is waited for.
        currentRequest.compare_exchange_strong (self, nullptr);
        state = abandoned;
    }

    // A handler that already picked this object up finishes before it goes.
    while (handlersRunning.load() != 0)
        sched_yield();

    if (semaphoreMade)
        sem_destroy (&finished);
}

void ThreadStackSampler::handleSignal (int, siginfo_t*, void* context)
{
    const int savedErrno = errno;
    handlersRunning.fetch_add (1);

    if (auto* sampler = currentRequest.load())
        if (sampler->targetThreadId == currentThreadId())
        {
            int expected = requested;

            // A signal delivered after sample() gave up finds abandoned here and leaves the
            // buffers alone.
            if (sampler->state.compare_exchange_strong (expected, capturing))
            {
                sampler->captureHere (context);
                sampler->state = done;
                sem_post (&sampler->finished);
            }
        }

    handlersRunning.fetch_sub (1);
    errno = savedErrno;
}

void ThreadStackSampler::captureHere (void* context) noexcept
{
    const auto ip = SignalContext::instructionPointer (context);
    stackPointer = SignalContext::stackPointer (context);

    const int captured = SignalStackTrace::capture (capturedFrames.data(), static_cast<int> (capturedFrames.size()));
    frameCount = SignalStackTrace::interruptedFrames (capturedFrames.data(), captured, ip, stackPointer, reader,
                                                      frames.data(), static_cast<int> (frames.size()));
    stackBytesCopied = stackPointer != 0 ? reader.read (stackPointer, stackBuffer.data(), stackBuffer.size()) : 0;
}

std::optional<ThreadStackSampler::Sample> ThreadStackSampler::sample (int timeoutMs)
{
    const std::lock_guard<std::mutex> lock (samplingLock);

    if (!valid)
        return std::nullopt;

    // Removes posts left by an earlier sample whose wait had already ended; one of those would end
    // the new wait before its capture.
    while (sem_trywait (&finished) == 0)
    {
    }

    state = requested;
    currentRequest = this;

    bool captured = false;

    if (pthread_kill (target, signalNumber()) == 0)
    {
        captured = waitFor (finished, timeoutMs);

        if (!captured)
        {
            // If the exchange succeeds, no handler has begun and none will. If it fails, the state
            // is already capturing or done, so the post gets up to one more second.
            int expected = requested;

            // Too late to call it off: the handler is copying, and is quick.
            if (!state.compare_exchange_strong (expected, abandoned))
                captured = waitFor (finished, 1000);
        }
    }

    currentRequest = nullptr;

    if (!captured || state.load() != done)
    {
        state = abandoned;
        return std::nullopt;
    }

    state = idle;
    Sample result;
    // Only the filled part of each buffer is copied, so the buffers keep their size for the next
    // sample.
    result.frames.assign (frames.begin(), frames.begin() + frameCount);
    result.stackPointer = stackPointer;
    result.stack.assign (stackBuffer.begin(), stackBuffer.begin() + static_cast<std::ptrdiff_t> (stackBytesCopied));
    return result;
}
} // namespace zell::platform
