/*
 * A C signal handler notes the first pending signal and its arrival time in two atomics, then
 * writes the number to a pipe that drain() empties on JUCE's event loop. A handler gets no object
 * to work on, so the pipe's write end, the note and the earlier actions live at file scope.
 * drain() clears the note; while it stays set, another thread can read it and call
 * endWithSignal().
 */
#include "platform/QuitSignals.h"

#include "platform/CallSlot.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <ctime>
#include <unistd.h>

namespace zell::platform
{
namespace
{
constexpr std::array<int, 3> quitSignals{SIGTERM, SIGINT, SIGHUP};

std::atomic<int> writeEnd{-1};
std::array<struct sigaction, quitSignals.size()> earlierActions{};
std::atomic<int> untakenSignal{0};
std::atomic<juce::int64> untakenSinceMs{0};

juce::int64 nowMs() noexcept
{
    timespec now{};
    ::clock_gettime (CLOCK_MONOTONIC, &now);
    return static_cast<juce::int64> (now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

extern "C" void writeSignalToPipe (int signalNumber)
{
    // The interrupted code may be about to read errno, which the calls below can change.
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char> (signalNumber);

    // The first one not yet taken is the one a stuck program is ended for.
    if (int none = 0; untakenSignal.load() == 0)
    {
        // Stored before the number, while signalNotTakenYet() loads the number first, so whoever
        // sees a number finds a time with it.
        untakenSinceMs.store (nowMs());
        untakenSignal.compare_exchange_strong (none, signalNumber);
    }

    if (const int fd = writeEnd.load(); fd >= 0) [[maybe_unused]]
        const auto ignored = ::write (fd, &byte, 1);

    errno = savedErrno;
}
} // namespace

QuitSignals::QuitSignals (std::function<void (int)> callback)
    : onSignal (std::move (callback))
{
    int ends[2];

    // Non-blocking, so a full pipe fails the handler's write instead of hanging it, and drain()'s
    // loop ends once the pipe is empty.
    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    readFd = ends[0];
    writeEnd = ends[1];

    juce::LinuxEventLoop::registerFdCallback (readFd, [this] (int) { drain(); });

    // Installed last, so the first signal already finds the pipe and its reader.
    for (size_t i = 0; i < quitSignals.size(); ++i)
    {
        struct sigaction action
        {
        };
        action.sa_handler = writeSignalToPipe;
        sigemptyset (&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction (quitSignals[i], &action, &earlierActions[i]);
    }
}

QuitSignals::~QuitSignals()
{
    if (readFd < 0)
        return;

    // The earlier handlers come back before the pipe closes, so later signals no longer head for
    // it.
    for (size_t i = 0; i < quitSignals.size(); ++i)
        sigaction (quitSignals[i], &earlierActions[i], nullptr);

    juce::LinuxEventLoop::unregisterFdCallback (readFd);
    ::close (writeEnd.exchange (-1));
    ::close (readFd);
}

void QuitSignals::drain()
{
    unsigned char signals[64];

    for (;;)
    {
        const auto count = ::read (readFd, signals, sizeof (signals));

        if (count <= 0)
            return;

        // Cleared before the callbacks, so a signal that arrives while one runs is noted afresh.
        untakenSignal.store (0);

        for (ssize_t i = 0; i < count; ++i)
            zell::callSlot (onSignal, signals[i]);
    }
}

int QuitSignals::signalNotTakenYet (juce::int64& arrivedMs) noexcept
{
    const auto signal = untakenSignal.load();
    arrivedMs = untakenSinceMs.load();
    return signal;
}

juce::int64 QuitSignals::monotonicMilliseconds() noexcept
{
    return nowMs();
}

void QuitSignals::endWithSignal (int signalNumber) noexcept
{
    struct sigaction byDefault
    {
    };
    byDefault.sa_handler = SIG_DFL;
    sigemptyset (&byDefault.sa_mask);
    ::sigaction (signalNumber, &byDefault, nullptr);

    // raise() would leave a blocked signal pending, so it is unblocked in this thread first.
    sigset_t only;
    sigemptyset (&only);
    sigaddset (&only, signalNumber);
    ::pthread_sigmask (SIG_UNBLOCK, &only, nullptr);
    ::raise (signalNumber);

    // A signal whose default is to go on (none of the quit signals) still ends the process.
    ::_exit (128 + signalNumber);
}
} // namespace zell::platform
