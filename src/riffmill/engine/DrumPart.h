#pragma once

#include "riffmill/engine/ChordTimeline.h"
#include "riffmill/engine/GeneratorFunctions.h"
#include "riffmill/engine/ResolvedStyle.h"

namespace riffmill
{
/** Writes the drum lane of a band: each slot's groove over the part of its bar that the slot covers, fills at the
    ends of bars and into sections, and punches as crash and kick. With a song (the Natural player) it adds section
    crashes, pushes, pickups, the lighter first pass, the harder chorus, a final hit when the song has no ending
    and merges doubled hits; a null song plays the patterns as written. Muted drums give nothing. Never changes
    its inputs; deterministic; message thread (reads the user pattern registries). */
LaneEvents makeDrumPart (const ChordTimeline& timeline, const ResolvedStyle& style, const Song* song);
} // namespace riffmill
