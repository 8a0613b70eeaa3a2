#pragma once

#include <functional>

namespace zell::platform
{
/** Turns the signals a desktop sends to end a program (SIGTERM at logout, SIGINT from a terminal, SIGHUP when the
    terminal goes) into one call on the message thread, so the program closes as its window's close does instead
    of dying on the spot. The handler only writes the signal's number to a pipe; the message loop reads it. While
    this lives, those signals no longer end the process. Make and delete it on the message thread; at most one at a
    time. */
class QuitSignals
{
public:
    /** Installs the handlers; onSignal runs on the message thread once per signal received. */
    explicit QuitSignals (std::function<void (int signalNumber)> onSignal);
    /** Gives the signals their earlier handlers back. */
    ~QuitSignals();

    /** Whether the handlers and the pipe are in place. */
    bool isActive() const noexcept { return readFd >= 0; }

private:
    void drain();

    std::function<void (int)> onSignal;
    int readFd = -1;

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;
};
} // namespace zell::platform
