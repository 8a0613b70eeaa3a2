#pragma once

#include "riffmill/engine/GeneratorFunctions.h"
#include "riffmill/engine/ResolvedStyle.h"

/*  The pad lane of a rendered band: every chord voiced around E3 (padVoicing) and played held ("sustain" and any
    unknown id), on every beat ("pulse", dotted beats in compound meters) or every two beats ("swell"), or as the
    chord's punch. Pure and deterministic; message thread. */

namespace riffmill
{
/** The pad lane's events for the timeline. fullVoicings is the song's arranger setting. */
LaneEvents makePadPart (const ChordTimeline& timeline, const ResolvedStyle& style, bool fullVoicings);
} // namespace riffmill
