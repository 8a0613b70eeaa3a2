/*
 * Keeps two object lists over one SEQUENCE tree, one for its NOTE children and one for its CONTROL
 * children. Edits go to the tree and the lists follow it; the add methods then look up the object
 * made for the node they appended. Bulk edits touch just these two child types, so other children
 * and the sequence's own properties stay as they are.
 */
#include "engine/model/MidiList.h"

#include "engine/Identifiers.h"
#include "engine/ValueTreeObjectList.h"

namespace engine
{

template <typename ObjectType>
struct OwnedObjectList : public ValueTreeObjectList<ObjectType>
{
    OwnedObjectList (const juce::ValueTree& parentTree, const juce::Identifier& childType)
        : ValueTreeObjectList<ObjectType> (parentTree)
        , type (childType)
    {
        // Called here rather than in the base constructor, where virtual calls would not yet reach
        // the overrides below; type is already set, which isSuitableType needs.
        this->rebuildObjects();
    }

    // Once the base destructor runs, deleteObject no longer dispatches to this class, so the
    // objects are freed here.
    ~OwnedObjectList() override { this->freeObjects(); }

    bool isSuitableType (const juce::ValueTree& v) const override { return v.hasType (type); }
    ObjectType* createNewObject (const juce::ValueTree& v) override { return new ObjectType (v); }
    void deleteObject (ObjectType* o) override { delete o; }

    const juce::Identifier type;
};

struct MidiList::NoteList : public OwnedObjectList<MidiNote>
{
    using OwnedObjectList<MidiNote>::OwnedObjectList;
};

struct MidiList::EventList : public OwnedObjectList<MidiControllerEvent>
{
    using OwnedObjectList<MidiControllerEvent>::OwnedObjectList;
};

MidiList::MidiList()
    : MidiList (juce::ValueTree (IDs::SEQUENCE))
{
}

MidiList::MidiList (const juce::ValueTree& v)
    : state (v)
{
    notes = std::make_unique<NoteList> (state, IDs::NOTE);
    events = std::make_unique<EventList> (state, IDs::CONTROL);
}

MidiList::~MidiList() = default;

int MidiList::getMidiChannel() const
{
    // A missing channel reads as 0, and so does 17. The setter clamps instead, so passing it 0
    // stores 1.
    const auto channel = (int)state[IDs::channel];
    return channel >= 1 && channel <= 16 ? channel : 0;
}

void MidiList::setMidiChannel (int channel, juce::UndoManager* um)
{
    state.setProperty (IDs::channel, juce::jlimit (1, 16, channel), um);
}

const juce::Array<MidiNote*>& MidiList::getNotes() const
{
    return notes->objects;
}

const juce::Array<MidiControllerEvent*>& MidiList::getControllerEvents() const
{
    return events->objects;
}

juce::Array<MidiNote*> MidiList::getNotesSorted() const
{
    // Sorts a copy of the pointers; notes equal in start and pitch keep their stored order.
    auto sorted = notes->objects;
    std::stable_sort (sorted.begin(), sorted.end(),
                      [] (MidiNote* a, MidiNote* b)
                      {
                          if (a->getStartBeat() != b->getStartBeat())
                              return a->getStartBeat() < b->getStartBeat();

                          return a->getNoteNumber() < b->getNoteNumber();
                      });
    return sorted;
}

MidiNote* MidiList::addNote (int pitch, double startBeat, double lengthBeats, int velocity, int colourIndex,
                             juce::UndoManager* um)
{
    if (!std::isfinite (startBeat) || !std::isfinite (lengthBeats))
        return nullptr;

    auto note = MidiNote::createState (pitch, startBeat, lengthBeats, velocity, colourIndex);
    state.appendChild (note, um);
    return notes->getObjectFor (note);
}

void MidiList::removeNote (MidiNote& note, juce::UndoManager* um)
{
    if (note.state.getParent() == state)
        state.removeChild (note.state, um);
}

MidiControllerEvent* MidiList::addControllerEvent (double beat, int type, int value, juce::UndoManager* um,
                                                   int noteNumber)
{
    if (!std::isfinite (beat) || !MidiControllerEvent::isValidType (type))
        return nullptr;

    auto event = MidiControllerEvent::createState (beat, type, value, noteNumber);
    state.appendChild (event, um);
    return events->getObjectFor (event);
}

void MidiList::removeControllerEvent (MidiControllerEvent& event, juce::UndoManager* um)
{
    if (event.state.getParent() == state)
        state.removeChild (event.state, um);
}

// Each start is clamped on its own, so items pushed past the beat limit pile up there, and moving
// back does not restore their spacing.
void MidiList::moveAllBeatPositions (double deltaBeats, juce::UndoManager* um)
{
    if (!std::isfinite (deltaBeats) || deltaBeats == 0.0)
        return;

    for (auto* n : notes->objects)
        n->setStartAndLength (n->getStartBeat() + deltaBeats, n->getLengthBeats(), um);

    for (auto* e : events->objects)
        e->setBeatPosition (e->getBeatPosition() + deltaBeats, um);
}

void MidiList::trimOutside (double firstBeat, double lastBeat, juce::UndoManager* um)
{
    // Nodes are collected first because removing a child changes the lists being walked; the
    // ValueTree handles keep the nodes alive meanwhile.
    juce::Array<juce::ValueTree> toRemove;

    for (auto* n : notes->objects)
    {
        if (n->getEndBeat() <= firstBeat || n->getStartBeat() >= lastBeat)
            toRemove.add (n->state);
        else if (n->getStartBeat() < firstBeat || n->getEndBeat() > lastBeat)
        {
            // With a range of 4 to 8, a note from 3 to 5 becomes 4 to 5, and one from 7 to 10
            // becomes 7 to 8.
            const auto s = std::max (firstBeat, n->getStartBeat());
            const auto e = std::min (lastBeat, n->getEndBeat());
            n->setStartAndLength (s, e - s, um);
        }
    }

    // The end is exclusive: with 4 to 8, an event at 4 stays and one at 8 goes.
    for (auto* e : events->objects)
        if (e->getBeatPosition() < firstBeat || e->getBeatPosition() >= lastBeat)
            toRemove.add (e->state);

    for (auto& v : toRemove)
        state.removeChild (v, um);
}

void MidiList::addFrom (const MidiList& other, juce::UndoManager* um)
{
    // Appending to the list being walked would keep feeding the loop.
    if (&other == this)
        return;

    // A node can have only one parent, hence the copies. Nothing is merged with notes already at
    // the same beat.
    for (auto* n : other.getNotes())
        state.appendChild (n->state.createCopy(), um);

    for (auto* e : other.getControllerEvents())
        state.appendChild (e->state.createCopy(), um);
}

void MidiList::clear (juce::UndoManager* um)
{
    // Walks backwards so that a removal does not shift the indexes still to visit.
    for (int i = state.getNumChildren(); --i >= 0;)
        if (state.getChild (i).hasType (IDs::NOTE) || state.getChild (i).hasType (IDs::CONTROL))
            state.removeChild (i, um);
}

double MidiList::getLastBeat() const
{
    // Starting from 0 means that a sequence lying wholly before beat 0 also gives 0.
    double last = 0.0;

    for (auto* n : notes->objects)
        last = std::max (last, n->getEndBeat());

    for (auto* e : events->objects)
        last = std::max (last, e->getBeatPosition());

    return last;
}

} // namespace engine
