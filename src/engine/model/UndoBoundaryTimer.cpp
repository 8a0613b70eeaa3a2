/*
 * Closes the undo transaction after a quiet spell: a change stamps the time and starts a 50 ms
 * poll, which runs until checkForBoundary() clears the waiting flag.
 */
#include "engine/model/UndoBoundaryTimer.h"

#include "engine/UIBehaviour.h"

namespace engine
{

UndoBoundaryTimer::UndoBoundaryTimer (juce::UndoManager& um, UIBehaviour& ui)
    : undoManager (um)
    , uiBehaviour (ui)
{
}

UndoBoundaryTimer::~UndoBoundaryTimer()
{
    stopTimer();
}

void UndoBoundaryTimer::changeHappened (juce::uint32 now)
{
    if (undoManager.isPerformingUndoRedo())
        return;

    lastChangeTime = now;
    waiting = true;

    if (!isTimerRunning())
        startTimer (50);
}

bool UndoBoundaryTimer::checkForBoundary (juce::uint32 now)
{
    if (!waiting || isHeld() || uiBehaviour.isMouseButtonDown())
        return false;

    // Unsigned subtraction stays right when the counter wraps: from 4294967290 to 10 gives 16.
    if (now - lastChangeTime < idleMilliseconds)
        return false;

    // Cleared even when the transaction turns out empty, so that the poll can stop.
    waiting = false;

    if (undoManager.getNumActionsInCurrentTransaction() == 0)
        return false;

    undoManager.beginNewTransaction();
    return true;
}

void UndoBoundaryTimer::timerCallback()
{
    checkForBoundary (juce::Time::getMillisecondCounter());

    if (!waiting)
        stopTimer();
}

} // namespace engine
