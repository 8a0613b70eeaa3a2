/*
 * Finds, numbers and creates markers through the edit's marker track, keeping no list of its own,
 * so results match the track at the time of the call. The next and previous searches depend on
 * getMarkers being sorted by start.
 */
#include "engine/model/MarkerManager.h"

#include "engine/model/Edit.h"

namespace engine
{

MarkerManager::MarkerManager (Edit& e)
    : edit (e)
{
}

juce::Array<MarkerClip*> MarkerManager::getMarkers() const
{
    juce::Array<MarkerClip*> markers;

    if (auto* track = edit.getMarkerTrack())
        for (auto* c : track->getClips())
            if (auto* m = dynamic_cast<MarkerClip*> (c))
                markers.add (m);

    return markers;
}

// Gaps are not refilled: markers 1 and 5 give 6.
int MarkerManager::getNextUniqueID() const
{
    int highest = 0;

    for (auto* m : getMarkers())
        highest = std::max (highest, m->getMarkerID());

    return highest + 1;
}

MarkerClip::Ptr MarkerManager::createMarker (int number, double time, double length)
{
    auto& track = edit.ensureMarkerTrack();
    const auto start = Clip::clampTime (time);
    // The finite check stops an infinite length, which std::max would let through; negative
    // lengths become 0.
    const auto markerLength = std::isfinite (length) ? std::max (0.0, length) : 0.0;
    auto clip = track.insertNewClip (ClipType::marker, {}, {start, start + markerLength});

    auto* marker = dynamic_cast<MarkerClip*> (clip.get());

    if (marker != nullptr)
        marker->setMarkerID (number);

    return marker;
}

// The comparison is strict, so a marker exactly at t is passed over and repeated calls step
// onwards.
MarkerClip* MarkerManager::getNextMarker (double t) const
{
    for (auto* m : getMarkers())
        if (m->getStart() > t)
            return m;

    return nullptr;
}

MarkerClip* MarkerManager::getPrevMarker (double t) const
{
    MarkerClip* previous = nullptr;

    // Being sorted, the last match is the nearest one before t.
    for (auto* m : getMarkers())
        if (m->getStart() < t)
            previous = m;

    return previous;
}

} // namespace engine
