#pragma once

#include <juce_core/juce_core.h>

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

    /** [any] The first quit signal that has arrived and that the message thread has not taken yet, 0 when there is
        none; arrivedMs gets when it arrived, on monotonicMilliseconds()' clock. A message thread stuck in a plugin
        never takes it: a watch can then end the process itself. */
    static int signalNotTakenYet (juce::int64& arrivedMs) noexcept;

    /** [any] Milliseconds of the monotonic clock. */
    static juce::int64 monotonicMilliseconds() noexcept;

    /** [any] Ends the process at once as the signal's default action does, so its exit status is the signal's: no
        destructor, handler or clean-up runs, and every file stays as it is. */
    [[noreturn]] static void endWithSignal (int signalNumber) noexcept;

private:
    void drain();

    std::function<void (int)> onSignal;
    int readFd = -1;

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;
};
} // namespace zell::platform
