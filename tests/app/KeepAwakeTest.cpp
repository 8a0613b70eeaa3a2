#include "UiTestSupport.h"

#include "app/KeepAwake.h"

namespace
{
TEST (KeepAwake, ResetsTheIdleTimersOnlyWhileThePredicateHolds)
{
    juce::ScopedJuceInitialiser_GUI gui;
    zell::KeepAwake keepAwake;
    EXPECT_TRUE ((bool) keepAwake.resetIdleTimers);

    int resets = 0;
    keepAwake.resetIdleTimers = [&] { ++resets; };

    // No predicate yet: nothing to keep awake for.
    keepAwake.timerCallback();
    EXPECT_EQ (resets, 0);

    bool playing = false;
    keepAwake.predicate = [&] { return playing; };
    keepAwake.timerCallback();
    EXPECT_EQ (resets, 0);

    // One reset for each tick while music plays.
    playing = true;
    keepAwake.timerCallback();
    keepAwake.timerCallback();
    EXPECT_EQ (resets, 2);

    playing = false;
    keepAwake.timerCallback();
    EXPECT_EQ (resets, 2);
}
} // namespace
