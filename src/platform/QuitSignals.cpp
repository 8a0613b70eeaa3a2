#include "platform/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace zell::platform
{
namespace
{
constexpr std::array<int, 3> quitSignals{SIGTERM, SIGINT, SIGHUP};

std::atomic<int> writeEnd{-1};
std::array<struct sigaction, quitSignals.size()> earlierActions{};

extern "C" void writeSignalToPipe (int signalNumber)
{
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char> (signalNumber);

    if (const int fd = writeEnd.load(); fd >= 0) [[maybe_unused]]
        const auto ignored = ::write (fd, &byte, 1);

    errno = savedErrno;
}
} // namespace

QuitSignals::QuitSignals (std::function<void (int)> callback)
    : onSignal (std::move (callback))
{
    int ends[2];

    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    readFd = ends[0];
    writeEnd = ends[1];

    juce::LinuxEventLoop::registerFdCallback (readFd, [this] (int) { drain(); });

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

        for (ssize_t i = 0; i < count; ++i)
            if (onSignal)
                onSignal (signals[i]);
    }
}
} // namespace zell::platform
