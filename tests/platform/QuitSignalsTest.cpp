#include "platform/QuitSignals.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
extern "C" void earlierHandler (int) {}

using Handler = void (*) (int);

Handler currentHandler (int signalNumber)
{
    struct sigaction action
    {
    };
    sigaction (signalNumber, nullptr, &action);
    return action.sa_handler;
}
} // namespace

// Each signal reaches the message thread once, the process lives on, and the earlier handlers come back.
TEST (QuitSignals, EachSignalArrivesOnTheMessageThreadOnceAndEndsNothing)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const int signals[] = {SIGTERM, SIGINT, SIGHUP};

    for (const int s : signals)
        std::signal (s, earlierHandler);

    std::vector<int> received;
    bool onMessageThread = true;
    {
        zell::platform::QuitSignals quitSignals (
            [&] (int s)
            {
                received.push_back (s);
                onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
            });
        ASSERT_TRUE (quitSignals.isActive());

        for (const int s : signals)
            ASSERT_EQ (raise (s), 0);

        // From another thread, as a signal may land on any.
        std::thread ([] { kill (getpid(), SIGTERM); }).join();

        for (int i = 0; i < 200 && received.size() < 4; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        EXPECT_EQ (received, (std::vector<int>{SIGTERM, SIGINT, SIGHUP, SIGTERM}));
        EXPECT_TRUE (onMessageThread);
    }

    for (const int s : signals)
    {
        SCOPED_TRACE (s);
        EXPECT_EQ (currentHandler (s), &earlierHandler);
        std::signal (s, SIG_DFL);
    }
}

// A signal the message loop has not taken yet is known, with when it came, until the loop takes it; a second one
// keeps the first's time. Ending with a signal gives the process that signal's status.
TEST (QuitSignals, ASignalNotYetTakenIsKnownUntilTheLoopTakesItAndEndingGivesItsStatus)
{
    juce::ScopedJuceInitialiser_GUI gui;
    int taken = 0;
    zell::platform::QuitSignals quitSignals ([&] (int) { ++taken; });
    juce::int64 since = 0;
    EXPECT_EQ (zell::platform::QuitSignals::signalNotTakenYet (since), 0);

    const auto before = zell::platform::QuitSignals::monotonicMilliseconds();
    ASSERT_EQ (raise (SIGHUP), 0);
    juce::Thread::sleep (20);
    ASSERT_EQ (raise (SIGTERM), 0);
    EXPECT_EQ (zell::platform::QuitSignals::signalNotTakenYet (since), SIGHUP);
    EXPECT_GE (since, before);
    EXPECT_LT (since, before + 20);

    for (int i = 0; i < 200 && taken < 2; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    EXPECT_EQ (taken, 2);
    EXPECT_EQ (zell::platform::QuitSignals::signalNotTakenYet (since), 0);

    const auto child = fork();

    if (child == 0)
        zell::platform::QuitSignals::endWithSignal (SIGTERM);

    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGTERM) << status;
}
