#pragma once

#include "engine/audio/WarpTimeManager.h"

#include <vector>

namespace engine
{
/** The markers a clip plays of those it holds: a map read from a file may fold back, so only markers past the
    previous kept one on both axes count; none when fewer than two are left or none moves the audio. Any thread
    but the audio thread (it allocates). */
std::vector<WarpMarker> playedWarpMarkers (const std::vector<WarpMarker>&);
} // namespace engine
