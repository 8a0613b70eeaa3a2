/*
 * Keeps a MIDI clip's takes as objects over its SEQUENCE children and flattens the current take
 * with its loop. The chosen take and loop range live in the clip's tree; getters bring stored
 * values into range, and setters act only while the clip is part of the edit. createSequenceLooped
 * gets the take from getSequence, picks the events inside the loop and lays copies of them end to
 * end over the clip in a detached tree, leaving the stored take untouched.
 */
#include "engine/model/MidiClip.h"

#include "engine/Identifiers.h"
#include "engine/ValueTreeObjectList.h"
#include "engine/model/Edit.h"

namespace engine
{

struct MidiClip::TakeList : public ValueTreeObjectList<MidiList>
{
    explicit TakeList (const juce::ValueTree& clipState)
        : ValueTreeObjectList<MidiList> (clipState)
    {
        // Called here because the base constructor cannot reach the overrides below. The
        // destructor frees the objects itself for the same reason.
        rebuildObjects();
    }
    ~TakeList() override { freeObjects(); }

    bool isSuitableType (const juce::ValueTree& v) const override { return v.hasType (IDs::SEQUENCE); }
    MidiList* createNewObject (const juce::ValueTree& v) override { return new MidiList (v); }
    void deleteObject (MidiList* l) override { delete l; }
};

namespace
{
// Unrolling stops here, so a file with a tiny loop over a long clip cannot make it run away.
constexpr double minimumLoopBeats = 1.0 / 64.0;
constexpr int maxUnrolledEvents = 200000;

// Non-finite values are caught first, as NaN would pass through jlimit. The ceiling allows five
// beats for each second of the longest edit, which is 300 BPM throughout.
double sanitiseBeats (double b)
{
    return std::isfinite (b) ? juce::jlimit (0.0, EditLimits::maxEditTimeSeconds * 5.0, b) : 0.0;
}
} // namespace

MidiClip::MidiClip (Edit& e, const juce::ValueTree& v)
    : Clip (e, v, ClipType::midi)
{
    auto* um = &edit.getUndoManager();
    loopStartBeats.referTo (state, IDs::loopStartBeats, um, 0.0);
    loopLengthBeats.referTo (state, IDs::loopLengthBeats, um, 0.0);
    currentTake.referTo (state, IDs::currentTake, um, 0);
    quantisation.referTo (state, IDs::quantisation, um);
    groove.referTo (state, IDs::groove, um);

    takes = std::make_unique<TakeList> (state);
    // Lets getSequence return a reference even when the clip has no takes.
    emptyList = std::make_unique<MidiList>();
    pluginList = std::make_unique<PluginList> (edit);
    pluginList->initialise (state);
}

MidiClip::~MidiClip()
{
    notifyListenersOfDeletion();
    pluginList.reset();
    takes.reset();
}

juce::ValueTree MidiClip::createSequenceState (int channel)
{
    juce::ValueTree sequence (IDs::SEQUENCE);
    sequence.setProperty (IDs::channel, juce::jlimit (1, 16, channel), nullptr);
    return sequence;
}

MidiList& MidiClip::getSequence() const
{
    if (takes->objects.isEmpty())
        return *emptyList;

    return *takes->objects[juce::jlimit (0, takes->objects.size() - 1, getCurrentTake())];
}

int MidiClip::getNumTakes() const
{
    return takes->objects.size();
}

int MidiClip::getCurrentTake() const
{
    // The inner max keeps the upper bound from being -1 when there are no takes. A stored index of
    // 5 with three takes reads as 2.
    return juce::jlimit (0, std::max (0, getNumTakes() - 1), currentTake.get());
}

void MidiClip::setCurrentTake (int index)
{
    if (isPartOfEdit() && juce::isPositiveAndBelow (index, getNumTakes()))
        currentTake = index;
}

bool MidiClip::isLooping() const
{
    return getLoopLengthBeats() > 0.0;
}

double MidiClip::getLoopStartBeats() const
{
    return sanitiseBeats (loopStartBeats.get());
}

double MidiClip::getLoopLengthBeats() const
{
    return sanitiseBeats (loopLengthBeats.get());
}

void MidiClip::setLoopRangeBeats (BeatRange range)
{
    if (!isPartOfEdit() || !std::isfinite (range.start) || !std::isfinite (range.end))
        return;

    // Both ends are sanitised before the length is taken, so -2 to 6 is stored as start 0 and
    // length 6. A length of 0 turns looping off.
    const auto r = BeatRange::between (sanitiseBeats (range.start), sanitiseBeats (range.end));
    loopStartBeats = r.start;
    loopLengthBeats = r.getLength();
}

// Only the length is cleared, as that is what isLooping tests; the loop start stays stored.
void MidiClip::disableLooping()
{
    if (isPartOfEdit() && getLoopLengthBeats() > 0.0)
        loopLengthBeats = 0.0;
}

double MidiClip::getContentStartBeat() const
{
    // Places the loop start at the clip start: a clip at beat 16 looping from beat 4 has its
    // content starting at beat 12.
    if (isLooping())
        return getStartBeat() - getLoopStartBeats();

    return Clip::getContentStartBeat();
}

std::unique_ptr<MidiList> MidiClip::createSequenceLooped() const
{
    const auto& sequence = getSequence();

    if (!isLooping())
        return std::make_unique<MidiList> (sequence.state.createCopy());

    // The copy is built as a tree first and viewed once at the end, so unrolling stays linear.
    auto unrolled = sequence.state.createCopy();

    // Runs backwards so that a removal does not shift children still to be visited. Properties
    // such as the channel stay in the copy.
    for (int i = unrolled.getNumChildren(); --i >= 0;)
        if (unrolled.getChild (i).hasType (IDs::NOTE) || unrolled.getChild (i).hasType (IDs::CONTROL))
            unrolled.removeChild (i, nullptr);

    const auto loopStart = getLoopStartBeats();
    const auto loopLength = std::max (minimumLoopBeats, getLoopLengthBeats());
    const auto loopEnd = loopStart + loopLength;
    const auto clipLengthBeats = getEndBeat() - getStartBeat();
    juce::Array<MidiNote*> loopNotes;
    juce::Array<MidiControllerEvent*> loopEvents;

    // The range excludes its end, so an event exactly there is left out rather than doubling the
    // start of the next pass. A note that begins before the loop is dropped even if it sounds into
    // it.
    for (auto* n : sequence.getNotes())
        if (n->getStartBeat() >= loopStart && n->getStartBeat() < loopEnd)
            loopNotes.add (n);

    for (auto* e : sequence.getControllerEvents())
        if (e->getBeatPosition() >= loopStart && e->getBeatPosition() < loopEnd)
            loopEvents.add (e);

    // Without this, passes over an empty loop would add nothing and the event cap would never stop
    // them.
    if (loopNotes.isEmpty() && loopEvents.isEmpty())
        return std::make_unique<MidiList> (unrolled);

    // Every pass adds at least one event, so the cap bounds the passes too.
    int numAdded = 0;

    for (double passStart = 0.0; passStart < clipLengthBeats && numAdded < maxUnrolledEvents; passStart += loopLength)
    {
        for (auto* n : loopNotes)
        {
            // With a loop of beats 4 to 8, a 10-beat clip and a note from 6 to 9, the note is cut
            // at 8 and lands at 2 to 4, then at 6 to 8; the third pass would start it at 10, so it
            // is skipped.
            const auto startInClip = passStart + n->getStartBeat() - loopStart;

            if (startInClip >= clipLengthBeats)
                continue;

            const auto endInClip =
                std::min (passStart + std::min (n->getEndBeat(), loopEnd) - loopStart, clipLengthBeats);
            auto note = n->state.createCopy();
            // Adding the loop start back returns to sequence beats, matching getContentStartBeat,
            // so the first pass keeps its original positions.
            note.setProperty (IDs::b, loopStart + startInClip, nullptr);
            note.setProperty (IDs::l, MidiNote::sanitiseLength (endInClip - startInClip), nullptr);
            unrolled.appendChild (note, nullptr);
            ++numAdded;
        }

        for (auto* e : loopEvents)
        {
            const auto beatInClip = passStart + e->getBeatPosition() - loopStart;

            if (beatInClip < clipLengthBeats)
            {
                auto copy = e->state.createCopy();
                copy.setProperty (IDs::b, loopStart + beatInClip, nullptr);
                unrolled.appendChild (copy, nullptr);
            }

            // Counted even when the event falls past the clip's end, which happens only in the
            // last pass.
            ++numAdded;
        }
    }

    return std::make_unique<MidiList> (unrolled);
}

juce::String MidiClip::getQuantisation() const
{
    return quantisation.get();
}
juce::String MidiClip::getGroove() const
{
    return groove.get();
}

// Ignored once the clip has left the edit, so a removed clip adds nothing to the undo history.
void MidiClip::setQuantisation (const juce::String& q)
{
    if (isPartOfEdit())
        quantisation = q;
}

void MidiClip::setGroove (const juce::String& g)
{
    if (isPartOfEdit())
        groove = g;
}

PluginList* MidiClip::getPluginList()
{
    // Null once the destructor has released the chain.
    return pluginList.get();
}

} // namespace engine
