#pragma once

#include "riffmill/engine/BassPart.h"
#include "riffmill/engine/DrumPart.h"
#include "riffmill/engine/GuitarPart.h"
#include "riffmill/engine/MelodyPart.h"
#include "riffmill/engine/NaturalPiano.h"
#include "riffmill/engine/PadPart.h"
#include "riffmill/engine/PianoPart.h"

/*  The lane generators under the names the song renderer's side uses. A null song means the Steady player (or,
    for the melody, patterns only). Message thread. */

namespace riffmill
{
/** The pad lane (makePadPart). */
inline LaneEvents padPart (const ChordTimeline& timeline, const ResolvedStyle& style, bool arranger)
{
    return makePadPart (timeline, style, arranger);
}

/** The bass lane (makeBassPart). */
inline LaneEvents bassPart (const ChordTimeline& timeline, const ResolvedStyle& style, bool arranger, const Song* song)
{
    return makeBassPart (timeline, style, arranger, song);
}

/** The piano lane (makePianoPart); each note's mark is its figure flag. */
inline LaneEvents pianoPart (const ChordTimeline& timeline, const ResolvedStyle& style, bool arranger)
{
    return makePianoPart (timeline, style, arranger);
}

/** The Natural player's pass over a finished piano lane (applyNaturalPiano), adding its pedal changes. */
inline void playPianoPart (LaneEvents& pianoEvents, std::vector<TimedValue>& sustains, const ChordTimeline& timeline,
                           const Song& song)
{
    applyNaturalPiano (pianoEvents, sustains, timeline, song);
}

/** The guitar lane (makeGuitarPart); capoShift is the song's capoShift. */
inline LaneEvents guitarPart (const ChordTimeline& timeline, const ResolvedStyle& style, bool arranger, int capoShift,
                              const Song* song)
{
    return makeGuitarPart (timeline, style, arranger, capoShift, song);
}

/** The melody lane (makeMelodyPart). */
inline LaneEvents melodyPart (const ChordTimeline& timeline, const ResolvedStyle& style, const juce::String& key,
                              const juce::String& mode, const Song* song)
{
    return makeMelodyPart (timeline, style, key, mode, song);
}

/** The drum lane (makeDrumPart). */
inline LaneEvents drumPart (const ChordTimeline& timeline, const ResolvedStyle& style, const Song* song)
{
    return makeDrumPart (timeline, style, song);
}
} // namespace riffmill
