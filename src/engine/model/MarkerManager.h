#pragma once

#include "engine/model/MarkerClip.h"

namespace engine
{

/** The edit's markers: the marker track's clips. Message thread only. */
class MarkerManager
{
public:
    explicit MarkerManager (Edit&);

    /** Sorted by start. */
    juce::Array<MarkerClip*> getMarkers() const;

    /** The highest markerID + 1 (1 when there are none), looked up on every call. */
    int getNextUniqueID() const;

    /** A marker with this number; creates the marker track if needed. Null at the track's clip limit. */
    MarkerClip::Ptr createMarker (int number, double time, double length = 0.0);

    /** The first marker starting after t, and the last starting before it. */
    MarkerClip* getNextMarker (double t) const;
    MarkerClip* getPrevMarker (double t) const;

private:
    Edit& edit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarkerManager)
};

} // namespace engine
