/*
 * Builds the track that holds only arranger clips, and announces deletion before its base goes.
 */
#include "engine/model/ArrangerTrack.h"

#include "engine/Identifiers.h"

namespace engine
{

ArrangerTrack::ArrangerTrack (Edit& e, const juce::ValueTree& v)
    : ClipTrack (e, v, {IDs::ARRANGERCLIP})
{
}

ArrangerTrack::~ArrangerTrack()
{
    notifyListenersOfDeletion();
}

} // namespace engine
