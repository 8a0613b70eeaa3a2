#pragma once

#include "riffmill/engine/GeneratorFunctions.h"
#include "riffmill/engine/ResolvedStyle.h"
#include "riffmill/model/Song.h"

/*  The guitar lane of a rendered band: every timeline slot played as strums, picked figures, palm-muted power
    chords, a user guitar pattern or the chord's punch, over the chord shapes of GuitarShape.h. Stateless and
    deterministic (every random-looking value is the position hash); message thread, since it reads the user
    guitar pattern registry. */

namespace riffmill
{
/** The guitar lane for a timeline: note-on/note-off pairs in generation order (the renderer sorts them), mark -1.
    fullVoicings is the song's arranger setting; capo (0..11) is the offset the song was moved up by, so shapes are
    fingered as written and sound at pitch. A null song means the Steady player, which plays the patterns as
    written; a song means the Natural player, which adds the touches of GuitarNatural.h (the song's key, mode and
    ending are read; the song is never changed). */
LaneEvents makeGuitarPart (const ChordTimeline& timeline, const ResolvedStyle& style, bool fullVoicings, int capo,
                           const Song* song = nullptr);
} // namespace riffmill
