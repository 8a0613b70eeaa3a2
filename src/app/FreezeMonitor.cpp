#include "app/FreezeMonitor.h"

namespace zell
{
FreezeMonitor::FreezeMonitor (Limits limitsToUse, juce::uint32 startMs)
    : limits (limitsToUse)
    , previousPassMs (startMs)
{
}

FreezeMonitor::Outcome FreezeMonitor::pass (juce::uint32 nowMs, std::atomic<juce::uint32>& heartbeat)
{
    Outcome outcome;
    const auto sincePreviousPass = nowMs - previousPassMs;
    previousPassMs = nowMs;

    // The computer slept or the process was stopped: the silence was not the message thread's fault.
    if (sincePreviousPass >= limits.heldUpAfterMs)
    {
        heartbeat.exchange (nowMs);
        reported = false;
        outcome.event = Outcome::Event::heldUp;
        return outcome;
    }

    const auto beat = heartbeat.load();
    // A tick between the two reads puts the heartbeat after now.
    const auto signedLag = static_cast<juce::int32> (nowMs - beat);
    const auto lag = signedLag > 0 ? static_cast<juce::uint32> (signedLag) : 0u;

    if (reported && lag < limits.answersWithinMs)
    {
        reported = false;
        outcome.event = Outcome::Event::recovered;
        outcome.recoveredAfterMs = beat - heartbeatAtReport;
    }
    else if (!reported && lag > limits.stuckAfterMs)
    {
        reported = true;
        heartbeatAtReport = beat;
        outcome.event = Outcome::Event::stuck;
        outcome.lagMs = lag;
    }

    return outcome;
}
} // namespace zell
