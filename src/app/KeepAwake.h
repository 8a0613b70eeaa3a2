#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace zell
{
/** Keeps the display from blanking while music plays: on each timer tick, when predicate says so, the system's
    idle timers are reset once. The owner sets predicate and starts the timer at an interval well inside the
    screen-saver delay (the main window uses 20000 ms). Message thread only.
*/
class KeepAwake : public juce::Timer
{
public:
    KeepAwake();
    ~KeepAwake() override;

    /** True while the computer must stay awake; empty (never) until the owner sets it. */
    std::function<bool()> predicate;

    /** The reset done on a tick; the system's idle-timer reset unless replaced. */
    std::function<void()> resetIdleTimers;

    void timerCallback() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeepAwake)
};
} // namespace zell
