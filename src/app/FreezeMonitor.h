#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace zell
{
/** The decisions of the freeze watch, one pass at a time, against the heartbeat that the watched thread stores.

    Times are millisecond counter values; differences are taken modulo 2^32, so a counter that wraps is fine.
    Used by the watch thread only.
*/
class FreezeMonitor
{
public:
    /** The limits; the defaults are those of the real watch. */
    struct Limits
    {
        juce::uint32 stuckAfterMs = 5000;    // a lag above this is a freeze
        juce::uint32 answersWithinMs = 1000; // a lag below this after a freeze is a recovery
        juce::uint32 heldUpAfterMs = 3001;   // a pass this late means the watch itself was held up
    };

    /** What a pass found. */
    struct Outcome
    {
        enum class Event
        {
            none,
            heldUp,   // the watch itself was held up; the heartbeat was set to now
            stuck,    // write a freeze report
            recovered // write the recovery line
        };

        Event event = Event::none;
        juce::uint32 lagMs = 0;            // for stuck: how long the heartbeat has been silent
        juce::uint32 recoveredAfterMs = 0; // for recovered: the heartbeat's advance since the report
    };

    FreezeMonitor (Limits limits, juce::uint32 startMs);

    /** One pass at the counter value nowMs. */
    Outcome pass (juce::uint32 nowMs, std::atomic<juce::uint32>& heartbeat);

    bool hasReported() const noexcept { return reported; }

private:
    Limits limits;
    bool reported = false;
    juce::uint32 heartbeatAtReport = 0;
    juce::uint32 previousPassMs;
};
} // namespace zell
