/*
 * Lists, finds, inserts, moves and deletes the tracks of an edit by working on its value tree.
 * Changes of structure go to the tree through undoManager, and the matching track objects are then
 * looked up by tree, so the tree leads and the objects follow. A TrackInsertPoint is resolved in
 * two steps shared by inserting and moving: getParentTreeFor picks the tree to insert into,
 * getChildIndexFor the position in it. New track trees are filled in while still detached, without
 * undo, so the one undoable action of an insert is attaching the finished tree.
 */
#include "engine/model/Edit.h"

#include "engine/EngineAssert.h"
#include "engine/Identifiers.h"
#include "engine/model/TrackList.h"

namespace engine
{

namespace
{
juce::ValueTree makePluginState (const juce::String& type, EditItemID id)
{
    juce::ValueTree plugin (IDs::PLUGIN);
    plugin.setProperty (IDs::type, type, nullptr);
    id.writeID (plugin, nullptr);
    return plugin;
}
} // namespace

juce::Array<Track*> Edit::getAllTracks() const
{
    juce::Array<Track*> tracks;

    // With no top-level list the edit answers with no tracks, and the typed lists built on this
    // one come out empty too.
    if (topLevelTracks != nullptr)
        topLevelTracks->collectAllTracks (tracks);

    return tracks;
}

juce::Array<Track*> Edit::getTopLevelTracks() const
{
    return topLevelTracks != nullptr ? topLevelTracks->objects : juce::Array<Track*>();
}

juce::Array<AudioTrack*> Edit::getAudioTracks() const
{
    juce::Array<AudioTrack*> result;

    for (auto* t : getAllTracks())
        if (auto* a = dynamic_cast<AudioTrack*> (t))
            result.add (a);

    return result;
}

juce::Array<ClipTrack*> Edit::getClipTracks() const
{
    juce::Array<ClipTrack*> result;

    for (auto* t : getAllTracks())
        if (auto* c = dynamic_cast<ClipTrack*> (t))
            result.add (c);

    return result;
}

// Counts in the tree rather than through getAllTracks, since folders nested past
// FolderTrack::maxDepth make no objects for their contents, which must still count towards the
// track limit. A folder counts as well as what it holds, so a folder with two content tracks gives
// 3. The explicit stack keeps deep nesting off the call stack.
int Edit::getNumContentTracks() const
{
    int count = 0;
    std::vector<juce::ValueTree> stack{state};

    while (!stack.empty())
    {
        const auto v = stack.back();
        stack.pop_back();

        for (const auto& child : v)
            if (TrackList::isContentTrack (child))
            {
                ++count;

                if (child.hasType (IDs::FOLDERTRACK))
                    stack.push_back (child);
            }
    }

    return count;
}

// A null parent means the top level. A parent that is no folder, has left the edit or belongs to
// another edit gives an invalid tree, which the inserting and moving methods take as a refusal.
juce::ValueTree Edit::getParentTreeFor (TrackInsertPoint point) const
{
    if (point.parent == nullptr)
        return state;

    if (!point.parent->isFolderTrack() || !point.parent->isPartOfEdit() || &point.parent->edit != this)
        return {};

    return point.parent->state;
}

// The place just after the preceding track, if that really is a child of the parent; otherwise the
// place of the first content track, which keeps new tracks behind the fixed ones at the front.
// With children marker, chord, A, B, preceding A gives 3 and no preceding track gives 2.
int Edit::getChildIndexFor (TrackInsertPoint point) const
{
    const auto parent = getParentTreeFor (point);

    if (point.preceding != nullptr && point.preceding->state.getParent() == parent)
        return parent.indexOf (point.preceding->state) + 1;

    for (int i = 0; i < parent.getNumChildren(); ++i)
        if (TrackList::isContentTrack (parent.getChild (i)))
            return i;

    return parent.getNumChildren();
}

AudioTrack::Ptr Edit::insertNewAudioTrack (TrackInsertPoint point, bool addDefaultPlugins)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    auto parent = getParentTreeFor (point);

    if (!parent.isValid() || getNumContentTracks() >= getLimits().maxNumTracks)
        return {};

    juce::ValueTree track (IDs::TRACK);
    createNewItemID().writeID (track, nullptr);
    // The number comes from a count that includes audio tracks inside folders: with three in the
    // edit, the new one is "Track 4". The item ID, not the name, identifies a track.
    track.setProperty (IDs::name, "Track " + juce::String (getAudioTracks().size() + 1), nullptr);

    // Added before the track is attached, so undoing the insert takes the plugins away with it.
    // The order of the calls is their order in the tree.
    if (addDefaultPlugins)
    {
        track.appendChild (makePluginState ("volume", createNewItemID()), nullptr);
        track.appendChild (makePluginState ("level", createNewItemID()), nullptr);
    }

    parent.addChild (track, getChildIndexFor (point), &undoManager);
    // Looked up rather than constructed here, so that a tree has just one track object. A failed
    // lookup passes through the cast as null.
    return dynamic_cast<AudioTrack*> (findTrackForState (track));
}

FolderTrack::Ptr Edit::insertNewFolderTrack (TrackInsertPoint point, bool asSubmix)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    auto parent = getParentTreeFor (point);

    if (!parent.isValid() || getNumContentTracks() >= getLimits().maxNumTracks)
        return {};

    juce::ValueTree folder (IDs::FOLDERTRACK);
    createNewItemID().writeID (folder, nullptr);

    // Written only when true, because FolderTrack reads a missing property as false.
    if (asSubmix)
        folder.setProperty (IDs::submix, true, nullptr);

    parent.addChild (folder, getChildIndexFor (point), &undoManager);
    return dynamic_cast<FolderTrack*> (findTrackForState (folder));
}

void Edit::moveTrack (Track::Ptr track, TrackInsertPoint point)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    // Fixed tracks, such as the marker track, are not content tracks and so cannot be moved.
    if (track == nullptr || &track->edit != this || !track->isPartOfEdit() || !TrackList::isContentTrack (track->state))
        return;

    auto newParent = getParentTreeFor (point);

    if (!newParent.isValid())
        return;

    // A folder cannot go inside itself.
    for (auto v = newParent; v.isValid(); v = v.getParent())
        if (v == track->state)
            return;

    // A track cannot follow itself, so such a request leaves it where it is.
    if (point.preceding == track.get())
        return;

    auto oldParent = track->state.getParent();
    auto newIndex = getChildIndexFor (point);

    if (oldParent == newParent)
    {
        const auto oldIndex = oldParent.indexOf (track->state);

        // The index was found with the track still in place, and taking it out shifts later
        // children down by one. In A, B, C, moving A after B gives index 2, which becomes 1 for
        // the order B, A, C. Moving C after A gives 1, which needs no correction.
        if (newIndex > oldIndex)
            --newIndex;

        if (newIndex != oldIndex)
            oldParent.moveChild (oldIndex, newIndex, &undoManager);

        return;
    }

    // A tree can have only one parent, so it has to leave the old one first. This handle keeps the
    // tree alive in between, and the Ptr parameter does the same for the track object.
    auto trackState = track->state;
    oldParent.removeChild (trackState, &undoManager);
    newParent.addChild (trackState, getChildIndexFor (point), &undoManager);
}

void Edit::deleteTrack (Track* track)
{
    ENGINE_ASSERT_MESSAGE_THREAD;

    if (track == nullptr || &track->edit != this || !track->isPartOfEdit())
        return;

    // Removing the tree may drop the last other reference to the track, so this one holds the
    // object until the removal is complete.
    Track::Ptr keepAlive (track);
    auto trackState = track->state;
    trackState.getParent().removeChild (trackState, &undoManager);
}

// The first top-level match wins and folders are not searched; null means there is none. The chord
// and arranger lookups work the same way.
MarkerTrack* Edit::getMarkerTrack() const
{
    for (auto* t : getTopLevelTracks())
        if (auto* m = dynamic_cast<MarkerTrack*> (t))
            return m;

    return nullptr;
}

ChordTrack* Edit::getChordTrack() const
{
    for (auto* t : getTopLevelTracks())
        if (auto* c = dynamic_cast<ChordTrack*> (t))
            return c;

    return nullptr;
}

ArrangerTrack* Edit::getArrangerTrack() const
{
    for (auto* t : getTopLevelTracks())
        if (auto* a = dynamic_cast<ArrangerTrack*> (t))
            return a;

    return nullptr;
}

int Edit::findTopLevelInsertIndex (const juce::ValueTree& parent, Track*) const
{
    // Fixed tracks go after any others of their kind, before the content tracks.
    for (int i = 0; i < parent.getNumChildren(); ++i)
        if (TrackList::isContentTrack (parent.getChild (i)))
            return i;

    return parent.getNumChildren();
}

// Needs topLevelTracks to be set up, since the reference returned is to the object made there for
// the new tree while addChild runs. Adding the track is undoable, so the reference should not be
// kept across an undo.
ChordTrack& Edit::ensureChordTrack()
{
    if (auto* existing = getChordTrack())
        return *existing;

    juce::ValueTree track (IDs::CHORDTRACK);
    createNewItemID().writeID (track, nullptr);
    track.setProperty (IDs::name, "Chord", nullptr);
    state.addChild (track, findTopLevelInsertIndex (state, nullptr), &undoManager);

    auto* created = getChordTrack();
    jassert (created != nullptr);
    return *created;
}

MarkerTrack& Edit::ensureMarkerTrack()
{
    if (auto* existing = getMarkerTrack())
        return *existing;

    juce::ValueTree track (IDs::MARKERTRACK);
    createNewItemID().writeID (track, nullptr);
    track.setProperty (IDs::name, "Markers", nullptr);
    state.addChild (track, findTopLevelInsertIndex (state, nullptr), &undoManager);

    auto* created = getMarkerTrack();
    jassert (created != nullptr);
    return *created;
}

// The cache can still know a track whose tree has been removed but which something keeps alive,
// hence the isPartOfEdit check.
Track* Edit::findTrackForID (EditItemID id) const
{
    if (auto* t = trackCache.findFor (id); t != nullptr && t->isPartOfEdit())
        return t;

    return nullptr;
}

Clip* Edit::findClipForID (EditItemID id) const
{
    if (auto* c = clipCache.findFor (id); c != nullptr && c->isPartOfEdit())
        return c;

    return nullptr;
}

// Unlike the lookup by ID, this one does not check that the track is still in the edit.
Track* Edit::findTrackForState (const juce::ValueTree& v) const
{
    return v.isValid() ? trackCache.findFor (v) : nullptr;
}

Clip* Edit::findClipForState (const juce::ValueTree& v) const
{
    return v.isValid() ? clipCache.findFor (v) : nullptr;
}

// The cache comes first so that a tree returning through a move or an undo gets its existing
// object back if that is still alive. The new object's first reference is the Ptr returned. Other
// tree types give null.
Track::Ptr Edit::getOrCreateTrackFor (const juce::ValueTree& v, int folderDepth)
{
    if (auto* existing = trackCache.findFor (v))
        return existing;

    if (v.hasType (IDs::TRACK))
        return new AudioTrack (*this, v);

    if (v.hasType (IDs::FOLDERTRACK))
        return new FolderTrack (*this, v, folderDepth);

    if (v.hasType (IDs::MARKERTRACK))
        return new MarkerTrack (*this, v);

    if (v.hasType (IDs::CHORDTRACK))
        return new ChordTrack (*this, v);

    if (v.hasType (IDs::ARRANGERTRACK))
        return new ArrangerTrack (*this, v);

    return {};
}

} // namespace engine
