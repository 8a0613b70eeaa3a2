/*
 * Notices when the message thread stops answering, records where it is stuck and blames the plugin
 * it is stuck in. A timer on the message thread stores the time in an atomic heartbeat, and the
 * watch thread hands that to a FreezeMonitor on each pass. On a freeze it samples the stack, sets
 * the blame and then logs the report; on recovery it withdraws the blame. A quit signal left
 * untaken too long leads through the same sampling and blaming, then ends the process.
 */
#include "app/FreezeWatch.h"

#include "app/CrashReport.h"
#include "app/DataFolder.h"
#include "app/DiagnosticLog.h"
#include "app/FailedPlugins.h"
#include "platform/CodeLocation.h"
#include "platform/QuitSignals.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

namespace zell
{
namespace
{
FreezeWatch* theWatch = nullptr; // message thread only

juce::String oneDecimal (juce::uint32 milliseconds)
{
    return juce::String (static_cast<double> (milliseconds) / 1000.0, 1);
}
} // namespace

void startFreezeWatch()
{
    if (theWatch != nullptr)
        return;

    theWatch = new FreezeWatch();

    // The delayed call sleeps on the message thread itself, which holds up the heartbeat timer: a
    // value of 8 outlasts the default 5 s limit and so produces a report and later a recovery
    // line.
    const int seconds =
        FreezeWatch::testFreezeSeconds (juce::SystemStats::getEnvironmentVariable ("ZELLBOX_TEST_FREEZE", {}));

    // sleep_for sleeps on after the watch's sampling signal; a bare nanosleep would end early.
    if (seconds > 0)
        juce::Timer::callAfterDelay (3000, [seconds] { std::this_thread::sleep_for (std::chrono::seconds (seconds)); });
}

void stopFreezeWatch()
{
    // The pointer is cleared as it is handed to delete, so a second call deletes null, which does
    // nothing, and a later start can make a new watch.
    delete std::exchange (theWatch, nullptr);
}

FreezeWatch::FreezeWatch()
    : FreezeWatch (Options{})
{
}

// The log file is chosen from the options member, which must therefore stay declared before it.
// The heartbeat starts at the present time, so the first pass does not see a false lag.
FreezeWatch::FreezeWatch (Options optionsToUse)
    : juce::Thread ("Zellbox freeze watch")
    , options (optionsToUse)
    , logFile (options.logFile != juce::File() ? options.logFile : dataFolder().getChildFile ("FreezeLog.txt"))
    , heartbeat (juce::Time::getMillisecondCounter())
    , sampler (stackBufferBytes, maxFrames)
{
    // Both start only after every member is built, since run() uses them at once from the other
    // thread.
    startTimer (options.heartbeatIntervalMs);
    startThread();
}

FreezeWatch::~FreezeWatch()
{
    stopTimer();
    // The thread must end here, before the members it uses are destroyed. The 3000 ms exceed the
    // default 2000 ms limit of a stack capture that may be under way.
    stopThread (3000);
}

void FreezeWatch::timerCallback()
{
    // This runs only while the message loop is dispatching, so a stuck handler leaves the old time
    // standing.
    heartbeat.exchange (juce::Time::getMillisecondCounter());
}

void FreezeWatch::run()
{
    // The monitor lives on this thread's stack and needs no lock; the atomic heartbeat is what the
    // two threads share.
    FreezeMonitor monitor (options.limits, juce::Time::getMillisecondCounter());

    while (!threadShouldExit())
    {
        wait (options.passIntervalMs);

        // Stopping the thread wakes the wait early, so the flag is checked again before another
        // pass is made.
        if (threadShouldExit())
            break;

        juce::int64 signalledAt = 0;

        // This is checked before the monitor's pass and does not depend on a reported freeze. With
        // the default grace, a signal that came at 12000 ms is acted on by the first pass at or
        // after 22000 ms.
        if (const auto signal = platform::QuitSignals::signalNotTakenYet (signalledAt);
            signal != 0 && platform::QuitSignals::monotonicMilliseconds() - signalledAt >= options.quitSignalGraceMs)
        {
            const auto sample = sampler.sample (options.stackCaptureTimeoutMs);
            blamePluginIn (sample);
            DiagnosticLog::appendOrStartOver (
                logFile,
                reportText (static_cast<juce::uint32> (juce::Time::getMillisecondCounter() - heartbeat.load()), sample,
                            juce::Time::getCurrentTime().toString (true, true), crashReportVersion()) +
                    unansweredQuitText (signal, options.quitSignalGraceMs),
                startOverBeyondBytes);
            // The blame and the report have to be written before this, as the process ends here.
            platform::QuitSignals::endWithSignal (signal);
        }

        const auto outcome = monitor.pass (juce::Time::getMillisecondCounter(), heartbeat);

        if (outcome.event == FreezeMonitor::Outcome::Event::stuck)
        {
            // One sample serves both the blame and the report, so the two agree on where the
            // thread was.
            const auto sample = sampler.sample (options.stackCaptureTimeoutMs);
            blamePluginIn (sample);
            DiagnosticLog::appendOrStartOver (logFile,
                                              reportText (outcome.lagMs, sample,
                                                          juce::Time::getCurrentTime().toString (true, true),
                                                          crashReportVersion()),
                                              startOverBeyondBytes);
        }
        else if (outcome.event == FreezeMonitor::Outcome::Event::recovered)
        {
            // Busy, not stuck: nothing to hold against a plugin.
            failedplugins::forgetBlame();
            DiagnosticLog::append (logFile, recoveryText (outcome.recoveredAfterMs));
        }
    }
}

void FreezeWatch::blamePluginIn (const std::optional<platform::ThreadStackSampler::Sample>& sample)
{
    // Without frames there is nothing to judge by, and a blame set earlier in this run stays.
    if (!sample.has_value() || sample->frames.empty())
        return;

    const auto reason = "It stopped Zellbox responding on " + juce::Time::getCurrentTime().toString (true, true) + ".";
    char blamed[4096];
    // A freeze followed by an untaken quit signal samples twice; clearing first keeps only the
    // latest finding. If the new frames lie in no plugin bundle, no blame from this run remains.
    failedplugins::forgetBlame();
    failedplugins::blameCodeAt (sample->frames.data(), static_cast<int> (sample->frames.size()), reason.toRawUTF8(),
                                reason.getNumBytesAsUTF8(), blamed, sizeof (blamed));
}

int FreezeWatch::testFreezeSeconds (const juce::String& value)
{
    const auto text = value.trim();

    // Digits alone pass, so "-3", "1.5" and "5s" all give 0.
    if (text.isEmpty() || !text.containsOnly ("0123456789"))
        return 0;

    // Long enough for any test; an absurd number must not overflow the milliseconds.
    const auto seconds = text.getLargeIntValue();
    // The cap of 2000000 s is 2000000000 ms, which still fits a signed 32-bit integer.
    return seconds > 0 ? static_cast<int> (std::min<juce::int64> (seconds, 2000000)) : 0;
}

juce::String FreezeWatch::reportText (juce::uint32 lagMs,
                                      const std::optional<platform::ThreadStackSampler::Sample>& sample,
                                      const juce::String& dateTime, const juce::String& version)
{
    juce::String text;
    text << "\n===== Zellbox stopped responding " << dateTime << " =====\n"
         << "Version " << version << "  (no response for " << oneDecimal (lagMs) << " s)\n";

    if (!sample.has_value())
    {
        text << "Couldn't read where it was stuck.\n";
        return text;
    }

    text << "Stuck in (module+offset - decode Zellbox lines with addr2line -C -f -e Zellbox):\n";

    for (size_t i = 0; i < sample->frames.size(); ++i)
        text << "  " << static_cast<int> (i) << ": " << platform::CodeLocation::describe (sample->frames[i]) << "\n";

    text << "Code addresses on its stack:\n";

    int lines = 0;

    // Walks the copied stack in 8-byte words, leaving out an incomplete word at the end, and stops
    // after 60 listed addresses.
    for (size_t offset = 0; offset + sizeof (juce::uint64) <= sample->stack.size() && lines < maxStackAddressLines;
         offset += sizeof (juce::uint64))
    {
        juce::uint64 word;
        // Copied rather than read through a cast pointer, which keeps clear of alignment and
        // aliasing rules.
        std::memcpy (&word, sample->stack.data() + offset, sizeof (word));
        const auto address = static_cast<uintptr_t> (word);

        // Small values are dropped before the module lookup. A word is judged by its value alone,
        // so leftovers of finished calls can appear beside real return addresses.
        if (word > 0x10000 && platform::CodeLocation::isInsideModule (address))
        {
            text << "  sp+" << static_cast<juce::int64> (offset) << ": " << platform::CodeLocation::describe (address)
                 << "\n";
            ++lines;
        }
    }

    return text;
}

juce::String FreezeWatch::unansweredQuitText (int signalNumber, int graceMs)
{
    const auto name = signalNumber == SIGTERM ? juce::String ("SIGTERM")
                      : signalNumber == SIGINT ? juce::String ("SIGINT")
                      : signalNumber == SIGHUP ? juce::String ("SIGHUP")
                                               : "signal " + juce::String (signalNumber);
    // Continues the report written just before it; a grace of 10000 ms reads "10.0 s".
    return "  ...it did not take the quit signal (" + name + ") within " + oneDecimal ((juce::uint32)graceMs) +
           " s and was ended; its project and recovery file are as they were.\n";
}

// The time is the heartbeat's advance since the report: from 20000 to 28000 gives "8.0 s".
juce::String FreezeWatch::recoveryText (juce::uint32 recoveredAfterMs)
{
    return "  ...it recovered after about " + oneDecimal (recoveredAfterMs) + " s (Zellbox was busy, not stuck).\n";
}
} // namespace zell
