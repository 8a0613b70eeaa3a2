#include "ChordFollowWatcher.h"

#include "platform/CallSlot.h"

void ChordFollowWatcher::watch (juce::ValueTree tree)
{
    detach();
    watched = std::move (tree);

    if (watched.isValid())
        watched.addListener (this);
}

void ChordFollowWatcher::detach()
{
    if (watched.isValid())
        watched.removeListener (this);

    watched = {};
    stopTimer();
}

void ChordFollowWatcher::changed()
{
    lastChangeMs = juce::Time::getMillisecondCounterHiRes();
    startTimer (settleMs);
}

void ChordFollowWatcher::timerCallback()
{
    // The framework's timers may fire early after a restart; the wait is measured from the last change itself.
    if (const auto waited = juce::Time::getMillisecondCounterHiRes() - lastChangeMs; waited < settleMs)
    {
        startTimer (juce::jmax (1, juce::roundToInt (settleMs - waited)));
        return;
    }

    stopTimer();

    zell::callSlot (onChange);
}
