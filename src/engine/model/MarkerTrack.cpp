/*
 * Builds a clip track around the MARKERCLIP type and notifies listeners when it is destroyed.
 */
#include "engine/model/MarkerTrack.h"

#include "engine/Identifiers.h"

namespace engine
{

MarkerTrack::MarkerTrack (Edit& e, const juce::ValueTree& v)
    : ClipTrack (e, v, {IDs::MARKERCLIP})
{
}

MarkerTrack::~MarkerTrack()
{
    notifyListenersOfDeletion();
}

} // namespace engine
