#pragma once

#include "engine/model/MidiControllerEvent.h"
#include "engine/model/MidiNote.h"

namespace engine
{

/** One SEQUENCE: a take of a MIDI clip, with its notes and controller events in sequence beats.

    Note and event objects keep their address while their tree stays; an undo that re-adds a tree makes a new
    object, so callers keep notes by membership, not by a pointer across undo. Message thread only.
*/
class MidiList
{
public:
    /** A view over a SEQUENCE tree (which may be detached). */
    explicit MidiList (const juce::ValueTree& sequenceState);
    ~MidiList();

    /** An empty, detached sequence. */
    MidiList();

    juce::ValueTree state;

    /** 1..16, or 0 for none (played as 1). */
    int getMidiChannel() const;
    void setMidiChannel (int channel1to16, juce::UndoManager*);

    /** In stored order. */
    const juce::Array<MidiNote*>& getNotes() const;
    const juce::Array<MidiControllerEvent*>& getControllerEvents() const;

    /** The notes sorted by start beat (then pitch). */
    juce::Array<MidiNote*> getNotesSorted() const;

    MidiNote* addNote (int pitch, double startBeat, double lengthBeats, int velocity, int colourIndex,
                       juce::UndoManager*);
    void removeNote (MidiNote&, juce::UndoManager*);

    MidiControllerEvent* addControllerEvent (double beat, int type, int value, juce::UndoManager*, int noteNumber = -1);
    void removeControllerEvent (MidiControllerEvent&, juce::UndoManager*);

    void moveAllBeatPositions (double deltaBeats, juce::UndoManager*);

    /** Removes what lies outside [firstBeat, lastBeat) and shortens notes that cross its end. */
    void trimOutside (double firstBeat, double lastBeat, juce::UndoManager*);

    /** Appends copies of another list's notes and events. */
    void addFrom (const MidiList&, juce::UndoManager*);
    void clear (juce::UndoManager*);

    /** The last note end or event beat; 0 when empty. */
    double getLastBeat() const;

private:
    struct NoteList;
    struct EventList;
    std::unique_ptr<NoteList> notes;
    std::unique_ptr<EventList> events;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiList)
};

} // namespace engine
