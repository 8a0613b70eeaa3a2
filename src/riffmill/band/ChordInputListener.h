#pragma once

#include "riffmill/band/PadMapping.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

/** The program's one listener on every MIDI input port. On the MIDI thread it forwards playing to an attached
    instrument, reports note-on times and raw notes, matches and learns pads, sends keys at or above the split to a
    lead sound and keeps which keys below it are held; on the message thread it hands on the pad actions and learn
    results and names the chord of the held keys.

    Threads: handleIncomingMidiMessage runs on the MIDI input thread(s) and calls onLeadNoteOn, onLeadNoteOff,
    onCapturedNote and onNoteOnTime there (fill them before the inputs open; keep them short and thread-safe).
    Everything else runs on the message thread, which also writes the public flags. The forward target and the
    mapping lists sit behind two spin locks that are never held together, and no callback runs under either. */
class ChordInputListener : public juce::MidiInputCallback, public juce::AsyncUpdater
{
public:
    ChordInputListener() = default;
    ~ChordInputListener() override;

    //==============================================================================
    /** A new chord name, different from the last one announced; message thread. */
    std::function<void (const juce::String& name)> onChordChanged;
    /** Every key went up in Momentary mode while a name was shown; message thread. */
    std::function<void()> onChordCleared;
    /** A mapped pad fired this PadAction; message thread. */
    std::function<void (int action)> onPadAction;
    /** Learning finished for the action with this pad (kind 0 note, 1 controller); message thread. */
    std::function<void (int action, int kind, int number)> onPadLearned;
    /** A key at or above the split went down or up; MIDI thread. */
    std::function<void (int note, int velocity)> onLeadNoteOn;
    std::function<void (int note)> onLeadNoteOff;
    /** A note while captureNotes is on; MIDI thread. */
    std::function<void (int note, int velocity, bool isNoteOn)> onCapturedNote;
    /** A note-on's high-resolution time in ms while timeNotes is on; MIDI thread. */
    std::function<void (double milliseconds)> onNoteOnTime;

    /** 1 while that note is held below the split. A panic sets them all to 0 and triggers the update, which then
        counts as every key going up. */
    std::array<std::atomic<std::uint8_t>, 128> heldNotes{};

    //==============================================================================
    std::atomic<bool> oneFinger{false};
    /** Slash chords from the lowest key; call clearChord after writing it, so the next chord is named anew. */
    std::atomic<bool> slashBass{false};
    /** Momentary: releasing every key clears the chord. */
    std::atomic<bool> releaseClears{false};
    /** The first note of the lead zone; 0 or below, no split. */
    std::atomic<int> splitNote{0};
    /** A lead sound is chosen; without one, keys in the lead zone are dropped. */
    std::atomic<bool> leadEnabled{false};
    /** Chord naming, pad matching and learning are on. */
    std::atomic<bool> listening{false};
    /** Notes go to onCapturedNote and nowhere else. */
    std::atomic<bool> captureNotes{false};
    /** Note-ons are timed to onNoteOnTime. */
    std::atomic<bool> timeNotes{false};
    /** The PadAction being learned; -1 when none. */
    std::atomic<int> learnAction{-1};

    //==============================================================================
    /** Opens every MIDI input not opened yet; a port that fails is skipped. Ports stay open until destruction. */
    void openInputs();
    /** openInputs, then listening on. */
    void startListening();
    /** Listening off, every held flag 0, the chord name emptied; no callback. */
    void stopListening();
    /** Forgets the last chord name, so the next chord is announced even under the same name. */
    void clearChord();
    /** Where channel messages are forwarded, or none. Once this has returned, nothing more reaches the old target,
        so its owner may delete it. */
    void setForwardTarget (juce::MidiMessageCollector*);

    /** The mappings in the arrangerPadMap text form, and replacing them by a text's (see padmap). */
    juce::String getPadMapText() const;
    void setPadMapText (const juce::String&);
    /** The first mapping of an action, if any. */
    std::optional<PadMapping> findMapping (int action) const;
    void clearMapping (int action);
    void clearAllMappings();

    //==============================================================================
    /** A chord's name from held notes in rising order: 1-Finger or the template match with its fallback, the slash
        form when asked for; empty when they make no chord (fewer than two notes outside 1-Finger among them). */
    static juce::String nameChord (const std::vector<int>& heldRising, bool oneFingerMode, bool slashForm);
    /** 1-Finger: the highest note is the root; one semitone below held adds "7", two "m", both "m7". */
    static juce::String oneFingerChord (const std::vector<int>& heldRising);
    /** "C" .. "B" for any pitch class, folded into 0..11 (-1 is "B"). */
    static juce::String pitchClassName (int pitchClass);

    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;
    void handleAsyncUpdate() override;

private:
    struct LearnedEvent
    {
        int action, kind, number;
    };

    juce::OwnedArray<juce::MidiInput> inputs;
    juce::SpinLock forwardLock;
    juce::MidiMessageCollector* forwardTarget = nullptr;
    juce::String chordName;
    mutable juce::SpinLock mappingLock;
    std::vector<PadMapping> mappings;
    std::vector<int> queuedActions;
    std::vector<LearnedEvent> learnedEvents;

    void learnFrom (const juce::MidiMessage&, int action);
    void nameHeldChord();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordInputListener)
};
