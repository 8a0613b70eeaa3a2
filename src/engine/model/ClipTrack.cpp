/*
 * Keeps a track's clip objects in step with the clip elements of its value tree, and adds clips by
 * adding elements to that tree. An insert checks the track's types and limit, prepares a clip
 * tree, appends it through the undo manager and then asks the edit for the object that now views
 * it. The edit's clip cache is asked before a clip is made, so an element already viewed by an
 * object is not given a second one.
 */
#include "engine/model/ClipTrack.h"

#include "engine/EngineAssert.h"
#include "engine/Identifiers.h"
#include "engine/ValueTreeObjectList.h"
#include "engine/model/ArrangerClip.h"
#include "engine/model/ChordClip.h"
#include "engine/model/Edit.h"
#include "engine/model/EditOperations.h"
#include "engine/model/MarkerClip.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/MidiClip.h"
#include "engine/model/WaveAudioClip.h"

namespace engine
{

struct ClipTrack::ClipList : public ValueTreeObjectList<Clip>
{
    ClipList (ClipTrack& t)
        : ValueTreeObjectList<Clip> (t.state)
        , track (t)
    {
        // Has to run here: in the base constructor the overrides below could not be reached yet
        // and track would not be set.
        rebuildObjects();
    }
    // Freed here because deleteObject is virtual and this override is gone once the base
    // destructor runs.
    ~ClipList() override { freeObjects(); }

    bool isSuitableType (const juce::ValueTree& v) const override
    {
        // An element whose times break the limit gets no object, but this test leaves it in the
        // tree.
        return track.clipTypes.contains (v.getType()) && Clip::findTimeBeyondLimit (v).isEmpty();
    }

    Clip* createNewObject (const juce::ValueTree& v) override
    {
        auto clip = track.edit.getOrCreateClipFor (v);

        if (clip == nullptr)
            return nullptr;

        // The list stores plain pointers, so a reference is taken by hand before the local one
        // lets go. Without it a new clip would be deleted on return; deleteObject gives the
        // reference back.
        clip->incReferenceCount();
        return clip.get();
    }

    void deleteObject (Clip* c) override { c->decReferenceCount(); }

    ClipTrack& track;
};

//======================================================================================================================
Clip::Ptr Edit::getOrCreateClipFor (const juce::ValueTree& v)
{
    if (auto* existing = clipCache.findFor (v))
        return existing;

    if (v.hasType (IDs::AUDIOCLIP))
        return new WaveAudioClip (*this, v);

    if (v.hasType (IDs::MIDICLIP))
        return new MidiClip (*this, v);

    if (v.hasType (IDs::CHORDCLIP))
        return new ChordClip (*this, v);

    if (v.hasType (IDs::MARKERCLIP))
        return new MarkerClip (*this, v);

    if (v.hasType (IDs::ARRANGERCLIP))
        return new ArrangerClip (*this, v);

    return {};
}

//======================================================================================================================
ClipTrack::ClipTrack (Edit& e, const juce::ValueTree& v, juce::Array<juce::Identifier> types)
    : Track (e, v)
    , clipTypes (std::move (types))
{
    // The list filters elements by clipTypes, which must therefore be set first.
    clipList = std::make_unique<ClipList> (*this);
}

ClipTrack::~ClipTrack()
{
    clipList.reset();
}

juce::Array<Clip*> ClipTrack::getClips() const
{
    // Sorts a copy, so the list keeps its tree order and callers may change the track while they
    // walk the result.
    auto clips = clipList->objects;
    std::stable_sort (clips.begin(), clips.end(), [] (Clip* a, Clip* b) { return a->getStart() < b->getStart(); });
    return clips;
}

int ClipTrack::getNumClips() const
{
    return clipList->objects.size();
}

bool ClipTrack::canContainClipType (ClipType t) const
{
    return clipTypes.contains (Clip::getElementType (t));
}

bool ClipTrack::canAddClip() const
{
    return getNumClips() < edit.getLimits().maxClipsInTrack;
}

Clip::Ptr ClipTrack::insertNewClip (ClipType t, const juce::String& clipName, TimeRange range)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    if (!isPartOfEdit() || !canContainClipType (t) || !canAddClip())
        return {};

    juce::ValueTree clip (Clip::getElementType (t));
    edit.createNewItemID().writeID (clip, nullptr);
    clip.setProperty (IDs::name, clipName, nullptr);

    const auto clipStart = Clip::clampTime (range.start);
    const auto minimumLength = t == ClipType::marker ? 0.0 : 0.001;
    // A NaN, infinite or negative length becomes the minimum: a MIDI range from 10 to 10 gives
    // 0.001 s, a marker 0. The upper bound is the time left after the start, raised to the minimum
    // so that jlimit's bounds cannot cross when the start is at the limit.
    const auto clipLength =
        juce::jlimit (minimumLength, std::max (minimumLength, EditLimits::maxEditTimeSeconds - clipStart),
                      std::isfinite (range.getLength()) ? range.getLength() : minimumLength);
    clip.setProperty (IDs::start, clipStart, nullptr);
    clip.setProperty (IDs::length, clipLength, nullptr);

    if (t == ClipType::midi)
        clip.appendChild (MidiClip::createSequenceState (1), nullptr);

    if (t == ClipType::marker)
        clip.setProperty (IDs::markerID, edit.getMarkerManager().getNextUniqueID(), nullptr);

    // The properties above were set without undo on a loose tree, so undoing this one append
    // removes the whole clip.
    state.appendChild (clip, getUndoManager());
    return edit.findClipForState (clip);
}

Clip::Ptr ClipTrack::insertClipWithState (juce::ValueTree clip)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    if (!isPartOfEdit() || !clip.isValid() || !clipTypes.contains (clip.getType()) || !canAddClip())
        return {};

    // A tree that belongs somewhere else is copied rather than taken away from its parent.
    if (clip.getParent().isValid())
        clip = clip.createCopy();

    // Ids are settled before the append, because a copy still carries the id of its original.
    edit.assignIDsForInsertion (clip);
    state.appendChild (clip, getUndoManager());
    return edit.findClipForState (clip);
}

WaveAudioClip::Ptr ClipTrack::insertWaveClip (const juce::String& clipName, const juce::String& sourceOrFile,
                                              ClipPosition position, bool deleteExistingClips)
{
    if (!isPartOfEdit() || !canContainClipType (ClipType::wave))
        return {};

    const auto range = TimeRange::between (Clip::clampTime (position.time.start), Clip::clampTime (position.time.end));

    if (deleteExistingClips)
        for (auto* c : getClips())
            if (c->getPosition().time.overlaps (range))
                deleteRegionOfClip (*c, range);

    if (!canAddClip())
        return {};

    // Absolute paths are turned into the edit's own source form; other text, such as a project
    // item id, is stored as given.
    const auto source =
        juce::File::isAbsolutePath (sourceOrFile) ? edit.makeSourceString (juce::File (sourceOrFile)) : sourceOrFile;

    auto clip = WaveAudioClip::createState (edit, clipName, source, range, position.offset);
    state.appendChild (clip, getUndoManager());
    return dynamic_cast<WaveAudioClip*> (edit.findClipForState (clip));
}

MidiClip::Ptr ClipTrack::insertMIDIClip (TimeRange range, const juce::String& clipName)
{
    return dynamic_cast<MidiClip*> (insertNewClip (ClipType::midi, clipName, range).get());
}

Clip* ClipTrack::findClipForID (EditItemID id) const
{
    for (auto* c : clipList->objects)
        if (c->itemID == id)
            return c;

    return nullptr;
}

double ClipTrack::getLength() const
{
    double end = 0.0;

    // Looks at each clip because the one that starts last need not end last: clips at 0 to 10 and
    // 2 to 4 give 10.
    for (auto* c : clipList->objects)
        end = std::max (end, c->getEnd());

    return end;
}

} // namespace engine
