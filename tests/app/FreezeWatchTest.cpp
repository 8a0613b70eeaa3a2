/*
 * Tests the freeze watch at three levels: its text functions with hand-made samples, a live watch
 * with short times on the test's own message loop, and the built program run as a child process.
 * In the live tests the message thread is made to stand still by a posted call while the watch
 * writes to a temporary log, whose text is then taken apart. Expected code addresses are worked
 * out as offsets from the module's load address, so they hold wherever the loader puts the
 * modules.
 */
#include "app/DataFolder.h"
#include "app/FreezeWatch.h"

#include "ChildProcessSupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

using zell::FreezeWatch;

namespace
{
// Where the message thread stands still; its return address must show up among the reported frames.
// sleep_for goes on sleeping after the sampling signal, as stuck code would stay stuck.
__attribute__ ((noinline)) void standStillFor (int milliseconds)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
    // Leaves something to do after the sleep; otherwise the call could become a tail call and no
    // return address inside this function would be on the stack.
    asm volatile("" ::: "memory");
}

// Stands still with the sampling signal held pending, so a capture has to run into its timeout.
// The mask belongs to the calling thread alone, so this must run on the message thread itself.
__attribute__ ((noinline)) void standStillWithSignalsBlockedFor (int milliseconds)
{
    sigset_t all, previous;
    sigfillset (&all);
    pthread_sigmask (SIG_BLOCK, &all, &previous);
    std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
    // A signal that arrived during the sleep is delivered here, long after a 200 ms capture
    // timeout has passed.
    pthread_sigmask (SIG_SETMASK, &previous, nullptr);
}

template <typename Function>
uintptr_t moduleBaseOf (Function* function)
{
    Dl_info info{};
    // Yields 0 when no loaded module contains the address; an offset worked out from that would be
    // the plain address.
    return dladdr (reinterpret_cast<void*> (function), &info) != 0 ? reinterpret_cast<uintptr_t> (info.dli_fbase) : 0;
}

juce::String programFileName()
{
    return juce::File ("/proc/self/exe").getLinkedTarget().getFileName();
}

/** The frames of the "Stuck in" list as module+offset texts. */
juce::StringArray stuckFrames (const juce::String& report)
{
    juce::StringArray lines, frames;
    // The rest of the heading line also has a colon but no two leading spaces, so it is passed
    // over. "  0: Zellbox+0x1a2b" gives "Zellbox+0x1a2b".
    lines.addLines (report.fromFirstOccurrenceOf ("Stuck in (", false, false)
                        .upToFirstOccurrenceOf ("Code addresses on its stack:", false, false));
    for (const auto& line : lines)
        if (line.startsWith ("  ") && line.containsChar (':'))
            frames.add (line.fromFirstOccurrenceOf (": ", false, false).trim());
    return frames;
}

double secondsAfter (const juce::String& text, const juce::String& marker)
{
    // Number parsing stops at the first character that doesn't fit: "5.2 s)" gives 5.2. A missing
    // marker gives 0, which fails the callers' lower bounds.
    return text.fromFirstOccurrenceOf (marker, false, false).getDoubleValue();
}

/** A watch with short times, on a message loop of the test's own thread. */
struct ShortFreezeWatch : ::testing::Test
{
    // Declared first, so the message manager outlives the other members.
    juce::ScopedJuceInitialiser_GUI gui;
    juce::TemporaryFile log{".txt"};

    static FreezeWatch::Options shortOptions (int captureTimeoutMs)
    {
        FreezeWatch::Options options;
        options.heartbeatIntervalMs = 20;
        options.passIntervalMs = 40;
        // Lies between the two blocks used here: 200 ms must pass unnoticed, 1500 ms must be
        // reported.
        options.limits.stuckAfterMs = 600;
        options.limits.answersWithinMs = 150;
        options.stackCaptureTimeoutMs = captureTimeoutMs;
        return options;
    }

    // Runs the block on the message thread, as a posted call, under a live watch and returns the
    // whole log.
    juce::String runWithBlock (int captureTimeoutMs, std::function<void()> block)
    {
        auto options = shortOptions (captureTimeoutMs);
        options.logFile = log.getFile();
        auto watch = std::make_unique<FreezeWatch> (options);
        EXPECT_EQ (watch->getThreadName(), "Zellbox freeze watch");

        auto* messages = juce::MessageManager::getInstance();
        messages->runDispatchLoopUntil (200);
        messages->callAsync ([] { standStillFor (200); }); // below the limit: nothing
        // The 300 ms left after the short block let the heartbeat resume, so the two blocks don't
        // add up to one.
        messages->runDispatchLoopUntil (500);
        messages->callAsync (std::move (block));
        // The time includes the block: after 1500 ms of standing still, about a second remains for
        // the recovery to be noticed and logged.
        messages->runDispatchLoopUntil (2500);
        watch.reset();
        return childtest::fileTextFrom (log.getFile(), 0);
    }
};
} // namespace

TEST (FreezeWatchTestFreeze, WholeSecondsAboveZeroOnly)
{
    struct Case
    {
        const char* text;
        int seconds;
    };

    // Spaces around the number are accepted, but anything else beside the digits gives 0. The huge
    // value is capped at 2000000 s, which still fits a 32-bit int as milliseconds.
    const Case cases[] = {{"8", 8},  {" 7 ", 7}, {"0", 0},
                          {"-3", 0}, {"abc", 0}, {"8abc", 0},
                          {"", 0},   {"2.5", 0}, {"99999999999", 2000000}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (FreezeWatch::testFreezeSeconds (c.text), c.seconds);
    }
}

TEST (FreezeWatchReport, FramesAndCodeAddressesOnTheStack)
{
    zell::platform::ThreadStackSampler::Sample sample;
    // A few bytes past the entry, as a return address would be.
    const auto inProgram = reinterpret_cast<uintptr_t> (&standStillFor) + 4;
    const auto inLibc = reinterpret_cast<uintptr_t> (&::getpid);
    auto heap = std::make_unique<int> (1);
    sample.frames = {inProgram, 0x1234};
    // Words are 8 bytes apart, so these sit at sp+0, 8, 16 and 24. The small number and the heap
    // pointer are not code addresses and must be left out, while the offsets of the other two stay
    // as they are.
    const juce::uint64 words[] = {0x100, reinterpret_cast<uintptr_t> (heap.get()), inLibc, inProgram};
    sample.stack.resize (sizeof (words) + 5); // a trailing part word is not read
    std::memcpy (sample.stack.data(), words, sizeof (words));

    const auto report = FreezeWatch::reportText (5240, sample, "4 Mar 2024 3:07:09pm", "1.0.11");
    const auto program = programFileName() + "+0x" +
                         juce::String::toHexString ((juce::int64) (inProgram - moduleBaseOf (&standStillFor)));
    const auto libc = "libc.so.6+0x" + juce::String::toHexString ((juce::int64) (inLibc - moduleBaseOf (&::getpid)));

    juce::String expected;
    expected << "\n===== Zellbox stopped responding 4 Mar 2024 3:07:09pm =====\n"
             << "Version 1.0.11  (no response for 5.2 s)\n"
             << "Stuck in (module+offset - decode Zellbox lines with addr2line -C -f -e Zellbox):\n"
             << "  0: " << program << "\n"
             << "  1: 0x1234\n"
             << "Code addresses on its stack:\n"
             << "  sp+16: " << libc << "\n"
             << "  sp+24: " << program << "\n";
    EXPECT_EQ (report, expected);

    // Without a sample the heading and the lag remain, and one sentence replaces both lists.
    EXPECT_EQ (FreezeWatch::reportText (5000, std::nullopt, "now", "1.0.11"),
               "\n===== Zellbox stopped responding now =====\nVersion 1.0.11  (no response for 5.0 s)\n"
               "Couldn't read where it was stuck.\n");

    EXPECT_EQ (FreezeWatch::recoveryText (7049),
               "  ...it recovered after about 7.0 s (Zellbox was busy, not stuck).\n");
}

TEST (FreezeWatchReport, AtMostSixtyStackAddresses)
{
    zell::platform::ThreadStackSampler::Sample sample;
    const auto inLibc = reinterpret_cast<uintptr_t> (&::getpid);
    // Every word qualifies as a code address, so only the limit can shorten the list.
    const std::vector<juce::uint64> words (200, inLibc);
    sample.stack.resize (words.size() * sizeof (juce::uint64));
    std::memcpy (sample.stack.data(), words.data(), sample.stack.size());

    juce::StringArray addressLines;
    for (const auto& line : juce::StringArray::fromLines (FreezeWatch::reportText (6000, sample, "now", "1.0.11")))
        if (line.startsWith ("  sp+"))
            addressLines.add (line);

    ASSERT_EQ (addressLines.size(), 60);
    // The sixtieth line is word 59, at 59 x 8 = 472 bytes.
    EXPECT_EQ (addressLines[59], "  sp+472: libc.so.6+0x" +
                                     juce::String::toHexString ((juce::int64) (inLibc - moduleBaseOf (&::getpid))));
}

TEST_F (ShortFreezeWatch, ReportsTheStuckThreadsFramesAndItsRecovery)
{
    const auto text = runWithBlock (2000, [] { standStillFor (1500); });
    ASSERT_TRUE (text.isNotEmpty());
    // Checked on the raw text, since the next step turns the line ends into plain newlines.
    EXPECT_TRUE (childtest::hasOnlyCrLfLineEnds (text));

    const auto report = text.replace ("\r\n", "\n");
    EXPECT_EQ (report.indexOf ("\n===== Zellbox stopped responding "), 0) << report;
    // The first heading starts at index 1, after the newline, so a search from 2 finds only a
    // second one.
    EXPECT_EQ (report.indexOf (2, "===== Zellbox stopped responding"), -1) << "only the long block is reported";
    EXPECT_TRUE (report.contains ("Version " ZELLBOX_VERSION "  (no response for "));

    const auto lag = secondsAfter (report, "(no response for ");
    EXPECT_GE (lag, 0.6);
    EXPECT_LE (lag, 1.0);

    // One frame is the return address inside the function where the message thread stands still.
    const auto frames = stuckFrames (report);
    const auto functionOffset = reinterpret_cast<uintptr_t> (&standStillFor) - moduleBaseOf (&standStillFor);
    bool foundTheStuckFunction = false;

    for (const auto& frame : frames)
        if (frame.startsWith (programFileName() + "+0x"))
        {
            const auto offset =
                static_cast<uintptr_t> (frame.fromFirstOccurrenceOf ("+0x", false, false).getHexValue64());
            // A return address lies past the function's entry; 0x100 bytes are allowed for its
            // body.
            foundTheStuckFunction =
                foundTheStuckFunction || (offset > functionOffset && offset < functionOffset + 0x100);
        }

    EXPECT_GE (frames.size(), 3) << report;
    EXPECT_TRUE (foundTheStuckFunction) << report;
    EXPECT_TRUE (report.contains ("Code addresses on its stack:\n  sp+")) << report;

    const auto recovered = secondsAfter (report, "  ...it recovered after about ");
    EXPECT_TRUE (report.endsWith (" s (Zellbox was busy, not stuck).\n")) << report;
    EXPECT_GE (recovered, 1.4) << report;
    EXPECT_LE (recovered, 2.0);
}

TEST_F (ShortFreezeWatch, SaysSoWhenTheStuckThreadCannotBeReached)
{
    // The capture gives up about 800 ms into the block (600 + 200), with the signals still blocked
    // until 1500 ms.
    const auto report = runWithBlock (200, [] { standStillWithSignalsBlockedFor (1500); }).replace ("\r\n", "\n");
    EXPECT_TRUE (report.contains (" s)\nCouldn't read where it was stuck.\n  ...it recovered after about ")) << report;
    EXPECT_FALSE (report.contains ("Stuck in"));
}

// The real program with ZELLBOX_TEST_FREEZE: it stands still 3 s after the watch starts, for 7 s.
TEST (FreezeWatchProgram, TestFreezeIsReportedAndRecovers)
{
    if (!childtest::haveDisplay())
        GTEST_SKIP() << "needs a display";

    const auto log = zell::dataFolder().getChildFile ("FreezeLog.txt");
    // A log left from an earlier run could already hold the recovery line and end the wait at
    // once.
    log.deleteFile();

    const auto child = childtest::startProgram (ZELLBOX_APP_PATH, {"ZELLBOX_TEST_FREEZE=7"});
    ASSERT_GT (child, 0);

    juce::String text;

    // The freeze ends about 10 s after the watch starts; the limit of 40 s leaves room for a slow
    // start.
    for (int waited = 0; waited < 40000 && !text.contains ("it recovered"); waited += 100)
    {
        juce::Thread::sleep (100);
        text = childtest::fileTextFrom (log, 0);
    }

    // Comes before the checks on the report, so a failed one doesn't leave the program running.
    kill (child, SIGKILL);
    childtest::waitForChild (child, 10000);

    const auto report = text.replace ("\r\n", "\n");
    ASSERT_TRUE (report.contains ("\n===== Zellbox stopped responding ")) << report;
    EXPECT_TRUE (report.contains ("Version 1.0.11  (no response for ")) << report;
    const auto lag = secondsAfter (report, "(no response for ");
    EXPECT_GE (lag, 5.0);
    EXPECT_LE (lag, 6.5);
    EXPECT_TRUE (report.contains ("Stuck in (module+offset")) << report;
    EXPECT_TRUE (stuckFrames (report).joinIntoString (" ").contains ("Zellbox+0x")) << report;

    const auto recovered = secondsAfter (report, "  ...it recovered after about ");
    EXPECT_GE (recovered, 6.5);
    EXPECT_LE (recovered, 8.0);
}
