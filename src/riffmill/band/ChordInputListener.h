#pragma once

#include "platform/CallSlot.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>

/** The program-wide MIDI input listener: it keeps which notes are held so the chord they make can be named, and
    reports note-on times while tapping tempo. For now it opens no input; the MIDI inputs, chord naming and pads
    come with the listener itself. The held-note flags and the tap flag are read by the MIDI thread; everything
    else is message thread. */
class ChordInputListener : private juce::AsyncUpdater
{
public:
    ChordInputListener() = default;
    ~ChordInputListener() override { cancelPendingUpdate(); }

    /** One flag per MIDI note, set while the note is held. */
    std::array<std::atomic<std::uint8_t>, 128> heldNotes{};

    /** While set, every note-on with a velocity above 0 reaches onNoteOnTime. */
    std::atomic<bool> tapFlag{false};

    /** Called on the MIDI thread with a note-on's high-resolution time in ms while tapFlag is set. */
    std::function<void (double noteOnMs)> onNoteOnTime;

    /** Called on the message thread after the held notes changed, so the chord shown can follow. */
    std::function<void()> onHeldNotesChanged;

    /** Clears every held note and lets the shown chord follow one message-loop step later. */
    void clearHeldNotes()
    {
        for (auto& note : heldNotes)
            note.store (0, std::memory_order_relaxed);

        triggerAsyncUpdate();
    }

    /** Closes the inputs it listens to. */
    void stopListening() { tapFlag.store (false); }

private:
    void handleAsyncUpdate() override { zell::callSlot (onHeldNotesChanged); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordInputListener)
};
