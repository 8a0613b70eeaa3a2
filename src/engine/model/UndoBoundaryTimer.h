#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

namespace engine
{
class UIBehaviour;

/** Ends the current undo transaction once the edit has been idle for a while, so a command that opened no
    transaction of its own (a mixer mute, a menu action) never merges into the one before.

    Idle means: no change for idleMilliseconds, no mouse button held, and no ScopedTransactionHold alive. The
    decision is made by checkForBoundary(), which tests can call with their own clock. Message thread only.
*/
class UndoBoundaryTimer : private juce::Timer
{
public:
    UndoBoundaryTimer (juce::UndoManager&, UIBehaviour&);
    ~UndoBoundaryTimer() override;

    static constexpr juce::uint32 idleMilliseconds = 350;

    /** Called for every change of the edit's tree. */
    void changeHappened (juce::uint32 nowMilliseconds);

    /** Begins a new transaction when the edit has been idle long enough; true when it did. */
    bool checkForBoundary (juce::uint32 nowMilliseconds);

    bool isWaitingForBoundary() const noexcept { return waiting; }

    void hold() noexcept { ++holdCount; }
    void release() noexcept { holdCount = std::max (0, holdCount - 1); }
    bool isHeld() const noexcept { return holdCount > 0; }

private:
    juce::UndoManager& undoManager;
    UIBehaviour& uiBehaviour;
    juce::uint32 lastChangeTime = 0;
    bool waiting = false;
    int holdCount = 0;

    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UndoBoundaryTimer)
};

} // namespace engine
