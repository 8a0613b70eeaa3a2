/*
 * Supplies the hooks through which ValueTreeObjectList turns a parent node's children into tracks.
 * Each track comes from the edit, and the list owns one reference to it, taken in
 * createNewObject() and given back in deleteObject().
 */
#include "engine/model/TrackList.h"

#include "engine/Identifiers.h"
#include "engine/model/Edit.h"

namespace engine
{

TrackList::TrackList (Edit& e, const juce::ValueTree& parentTree, int d)
    : ValueTreeObjectList<Track> (parentTree)
    , edit (e)
    , depth (d)
    , isTopLevel (parentTree.hasType (IDs::EDIT))
{
    // This has to run here, not in the base constructor: the overrides are not reachable there,
    // and isSuitableType() reads isTopLevel.
    rebuildObjects();
}

TrackList::~TrackList()
{
    // Must happen before the base destructor, where deleteObject() would no longer resolve to this
    // class.
    freeObjects();
}

bool TrackList::isContentTrack (const juce::ValueTree& v)
{
    return v.hasType (IDs::TRACK) || v.hasType (IDs::FOLDERTRACK);
}

bool TrackList::isSuitableType (const juce::ValueTree& v) const
{
    if (isContentTrack (v))
        return true;

    if (!isTopLevel)
        return false;

    // At most one marker, chord and arranger track: the first of each kind.
    if (v.hasType (IDs::MARKERTRACK) || v.hasType (IDs::CHORDTRACK) || v.hasType (IDs::ARRANGERTRACK))
        return parent.getChildWithName (v.getType()) == v;

    return false;
}

Track* TrackList::createNewObject (const juce::ValueTree& v)
{
    auto track = edit.getOrCreateTrackFor (v, depth);

    if (track == nullptr)
        return nullptr;

    // The local pointer drops its reference on return, so one is added by hand for the raw pointer
    // handed to the list.
    track->incReferenceCount();
    return track.get();
}

void TrackList::deleteObject (Track* t)
{
    t->decReferenceCount();
}

void TrackList::collectAllTracks (juce::Array<Track*>& result) const
{
    // Folder depth is bounded (FolderTrack::maxDepth), so the recursion is too.
    std::function<void (const juce::Array<Track*>&)> collect = [&] (const juce::Array<Track*>& tracks)
    {
        for (auto* t : tracks)
        {
            result.add (t);
            collect (t->getSubTracks());
        }
    };

    collect (objects);
}

} // namespace engine
