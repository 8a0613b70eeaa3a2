#include "app/FreezeMonitor.h"

#include <gtest/gtest.h>

#include <vector>

using zell::FreezeMonitor;
using Event = FreezeMonitor::Outcome::Event;

namespace
{
/** A stretch of time in which something does not run. */
struct Pause
{
    juce::uint32 startMs;
    juce::uint32 lengthMs;
    bool watchToo; // the watch thread is held up as well (the computer slept, the process was stopped)

    bool covers (juce::uint32 t) const { return t - startMs < lengthMs; }
};

struct Happening
{
    juce::uint32 atMs;
    FreezeMonitor::Outcome outcome;
};

/** Runs the heartbeat (every 250 ms) and the watch (every 500 ms) in 10 ms steps; a blocked message thread makes
    its late tick as soon as it runs again. Times are relative to origin, which may sit near the counter's wrap. */
std::vector<Happening> simulate (const std::vector<Pause>& pauses, juce::uint32 durationMs, juce::uint32 origin = 1000)
{
    std::atomic<juce::uint32> heartbeat{origin};
    FreezeMonitor monitor ({}, origin);
    std::vector<Happening> happenings;
    juce::uint32 nextTick = 250;
    juce::uint32 nextPass = 500;

    auto paused = [&] (juce::uint32 t, bool forWatch)
    {
        for (const auto& p : pauses)
            if (p.covers (t) && (p.watchToo || !forWatch))
                return true;
        return false;
    };

    for (juce::uint32 t = 0; t <= durationMs; t += 10)
    {
        // The watch goes first, so after a pause it sees the heartbeat before the late tick.
        if (!paused (t, true) && t >= nextPass)
        {
            const auto outcome = monitor.pass (origin + t, heartbeat);
            if (outcome.event != Event::none)
                happenings.push_back ({t, outcome});
            nextPass = t + 500;
        }

        if (!paused (t, false) && t >= nextTick)
        {
            heartbeat = origin + t;
            nextTick = t + 250;
        }
    }
    return happenings;
}

int countOf (const std::vector<Happening>& happenings, Event event)
{
    int n = 0;
    for (const auto& h : happenings)
        n += h.outcome.event == event ? 1 : 0;
    return n;
}
} // namespace

TEST (FreezeMonitor, SevenSecondBlockGivesOneReportAndOneRecovery)
{
    for (const juce::uint32 origin : {1000u, 0xffffffffu - 6000u}) // the second wraps during the freeze
    {
        SCOPED_TRACE (origin);
        const auto happenings = simulate ({{10030, 7000, false}}, 25000, origin);
        ASSERT_EQ (happenings.size(), 2u);

        EXPECT_EQ (happenings[0].outcome.event, Event::stuck);
        EXPECT_GE (happenings[0].outcome.lagMs, 5000u);
        EXPECT_LE (happenings[0].outcome.lagMs, 5600u);

        EXPECT_EQ (happenings[1].outcome.event, Event::recovered);
        EXPECT_GE (happenings[1].outcome.recoveredAfterMs, 6750u);
        EXPECT_LE (happenings[1].outcome.recoveredAfterMs, 7750u);
        EXPECT_LT (happenings[1].atMs, 10030u + 7000u + 1000u);
    }
}

TEST (FreezeMonitor, ShortBlocksAndAHeldUpWatchWriteNothing)
{
    struct Case
    {
        const char* name;
        std::vector<Pause> pauses;
    };

    const Case cases[] = {
        {"4.9 s block", {{5000, 4900, false}}},
        {"an hour asleep", {{5000, 3600000, true}}},
        {"process stopped 8 s", {{5000, 8000, true}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto happenings = simulate (c.pauses, c.pauses[0].startMs + c.pauses[0].lengthMs + 10000);
        EXPECT_EQ (countOf (happenings, Event::stuck), 0);
        EXPECT_EQ (countOf (happenings, Event::recovered), 0);
        EXPECT_EQ (countOf (happenings, Event::heldUp), c.pauses[0].watchToo ? 1 : 0);
    }
}

TEST (FreezeMonitor, SecondFreezeAfterRecoveryGetsItsOwnReport)
{
    const auto happenings = simulate ({{3000, 6000, false}, {15000, 9000, false}}, 30000);
    ASSERT_EQ (happenings.size(), 4u);
    EXPECT_EQ (happenings[0].outcome.event, Event::stuck);
    EXPECT_EQ (happenings[1].outcome.event, Event::recovered);
    EXPECT_EQ (happenings[2].outcome.event, Event::stuck);
    EXPECT_EQ (happenings[3].outcome.event, Event::recovered);
    EXPECT_NEAR (happenings[3].outcome.recoveredAfterMs, 9000.0, 750.0);
}

TEST (FreezeMonitor, HeartbeatAfterNowCountsAsNoLag)
{
    FreezeMonitor monitor ({}, 1000);
    std::atomic<juce::uint32> heartbeat{1600};
    EXPECT_EQ (monitor.pass (1500, heartbeat).event, Event::none);

    // A pass 5.5 s after the previous one: the watch was held up, so the heartbeat starts afresh.
    heartbeat = 1500;
    EXPECT_EQ (monitor.pass (7000, heartbeat).event, Event::heldUp);
    EXPECT_EQ (heartbeat.load(), 7000u);
    EXPECT_EQ (monitor.pass (7500, heartbeat).event, Event::none);
    EXPECT_EQ (monitor.pass (8000, heartbeat).event, Event::none);
    EXPECT_EQ (monitor.pass (10000, heartbeat).event, Event::none);
    EXPECT_EQ (monitor.pass (12001, heartbeat).event, Event::stuck);
}
