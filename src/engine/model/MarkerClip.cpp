/*
 * Binds a marker's number to its tree property and keeps it at 1 or more.
 */
#include "engine/model/MarkerClip.h"

#include "engine/Identifiers.h"
#include "engine/model/Edit.h"

namespace engine
{

MarkerClip::MarkerClip (Edit& e, const juce::ValueTree& v)
    : Clip (e, v, ClipType::marker)
{
    markerID.referTo (state, IDs::markerID, &edit.getUndoManager(), 1);
}

MarkerClip::~MarkerClip()
{
    notifyListenersOfDeletion();
}

int MarkerClip::getMarkerID() const
{
    const auto id = markerID.get();
    // The tree may hold a number that did not come through setMarkerID, so the range is enforced
    // on reading too.
    return id >= 1 ? id : 1;
}

void MarkerClip::setMarkerID (int newID)
{
    if (isPartOfEdit())
        markerID = std::max (1, newID);
}

} // namespace engine
