#pragma once

#include "app/FreezeMonitor.h"
#include "platform/ThreadStackSampler.h"

#include <juce_events/juce_events.h>

#include <optional>

namespace zell
{
/** Starts the freeze watch of the message thread (once, on the message thread, when the main window exists).
    When ZELLBOX_TEST_FREEZE holds a whole number of seconds above 0, the message thread also sleeps that long,
    once, 3000 ms from now. */
void startFreezeWatch();

/** Stops and deletes the freeze watch; waits up to 3000 ms for its thread. Safe when it never started. */
void stopFreezeWatch();

/** Watches the thread that made it (the message thread) and writes "FreezeLog.txt" when that thread has not
    answered for more than 5 s, and a line when it answers again.

    The watched thread's timer stores the millisecond counter as a heartbeat; the watch's own thread looks at it
    every pass. A freeze report holds the stuck thread's frames and the code addresses on its stack, as module
    name + offset. A plugin whose code the stuck thread is in is blamed (failedplugins::blameCodeAt) until the
    thread answers again, so should the program be ended while stuck, the next start loads the plugin turned off.

    A quit signal that the message thread has not taken within quitSignalGraceMs (a program stuck in a plugin
    cannot ask about unsaved work) ends the process with the signal, after a last report: the project and the
    recovery file stay as they are, and the next start offers the recovery.

    Make and delete it on a thread with a message loop; nothing else is called from outside.
*/
class FreezeWatch : public juce::Thread, private juce::Timer
{
public:
    /** Timing and the log; the defaults are those of the program. */
    struct Options
    {
        int heartbeatIntervalMs = 250;
        int passIntervalMs = 500;
        FreezeMonitor::Limits limits;
        int stackCaptureTimeoutMs = 2000;
        juce::File logFile; // none: "FreezeLog.txt" in the data folder
        int quitSignalGraceMs = 10000;
    };

    static constexpr juce::int64 startOverBeyondBytes = 2097152;
    static constexpr size_t stackBufferBytes = 65536;
    static constexpr int maxFrames = 48;
    static constexpr int maxStackAddressLines = 60;

    FreezeWatch();
    explicit FreezeWatch (Options options);
    ~FreezeWatch() override;

    /** The test freeze's seconds from the text of ZELLBOX_TEST_FREEZE: a whole number above 0, else 0. */
    static int testFreezeSeconds (const juce::String& value);

    /** The text of a freeze report; no sample means the stuck thread's place could not be read. */
    static juce::String reportText (juce::uint32 lagMs,
                                    const std::optional<platform::ThreadStackSampler::Sample>& sample,
                                    const juce::String& dateTime, const juce::String& version);

    /** The line written when the thread answers again, after about recoveredAfterMs. */
    static juce::String recoveryText (juce::uint32 recoveredAfterMs);

    /** The line written before the process is ended for a quit signal it did not take within the grace. */
    static juce::String unansweredQuitText (int signalNumber, int graceMs);

private:
    void run() override;
    void timerCallback() override;
    void blamePluginIn (const std::optional<platform::ThreadStackSampler::Sample>&);

    Options options;
    juce::File logFile;
    std::atomic<juce::uint32> heartbeat;
    platform::ThreadStackSampler sampler;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FreezeWatch)
};
} // namespace zell
