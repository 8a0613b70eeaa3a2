#include "engine/audio/PlayedWarpMarkers.h"

#include <algorithm>
#include <cmath>

std::vector<engine::WarpMarker> engine::playedWarpMarkers (const std::vector<WarpMarker>& markers)
{
    std::vector<WarpMarker> rising;

    for (const auto& m : markers)
        if (std::isfinite (m.sourceTime) && std::isfinite (m.warpTime) &&
            (rising.empty() || (m.warpTime > rising.back().warpTime && m.sourceTime > rising.back().sourceTime)))
            rising.push_back (m);

    // Markers that move nothing leave the clip to play as it would without them.
    const bool moves =
        std::any_of (rising.begin(), rising.end(), [] (const WarpMarker& m) { return m.sourceTime != m.warpTime; });
    return rising.size() >= 2 && moves ? rising : std::vector<WarpMarker>{};
}
