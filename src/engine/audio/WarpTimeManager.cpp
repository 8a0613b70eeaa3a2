#include "engine/audio/WarpTimeManager.h"

#include "engine/Identifiers.h"
#include "engine/model/AudioClipBase.h"

#include <cmath>

namespace engine
{

WarpTimeManager::WarpTimeManager (AudioClipBase& clipToUse)
    : clip (clipToUse)
{
}

juce::Array<WarpMarker> WarpTimeManager::getMarkers() const
{
    juce::Array<WarpMarker> markers;

    for (const auto& child : clip.state.getChildWithName (IDs::WARPMARKERS))
    {
        if (!child.hasType (IDs::WARPMARKER))
            continue;

        const WarpMarker marker{child.getProperty (IDs::sourceTime), child.getProperty (IDs::warpTime)};

        if (std::isfinite (marker.sourceTime) && std::isfinite (marker.warpTime))
            markers.add (marker);
    }

    if (markers.isEmpty())
    {
        const auto length = clip.getSourceLength();
        markers.add ({0.0, 0.0});
        markers.add ({length, length});
    }

    return markers;
}

} // namespace engine
