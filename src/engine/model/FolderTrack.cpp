/*
 * Builds a folder's plugin chain and its list of sub-tracks over the same FOLDERTRACK tree.
 */
#include "engine/model/FolderTrack.h"

#include "engine/Identifiers.h"
#include "engine/model/Edit.h"
#include "engine/model/TrackList.h"

namespace engine
{

FolderTrack::FolderTrack (Edit& e, const juce::ValueTree& v, int d)
    : Track (e, v)
    , pluginList (e)
    , depth (d)
{
    pluginList.initialise (state);
    submix.referTo (state, IDs::submix, &edit.getUndoManager(), false);

    // Bounds how deep track objects nest: a folder at depth 31 makes a list for depth 32, while
    // one at 32 makes none and reports no sub-tracks.
    if (depth + 1 <= maxDepth)
        subTracks = std::make_unique<TrackList> (edit, state, depth + 1);
}

FolderTrack::~FolderTrack()
{
    // Listeners hear of the deletion while the sub-tracks still exist.
    notifyListenersOfDeletion();
    subTracks.reset();
}

bool FolderTrack::isSubmixFolder() const
{
    return submix.get();
}

void FolderTrack::setSubmix (bool shouldBeSubmix)
{
    if (isPartOfEdit())
        submix = shouldBeSubmix;
}

juce::Array<Track*> FolderTrack::getSubTracks() const
{
    return subTracks != nullptr ? subTracks->objects : juce::Array<Track*>();
}

} // namespace engine
