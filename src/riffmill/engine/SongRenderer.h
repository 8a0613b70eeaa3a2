#pragma once

#include "riffmill/engine/ConductorEvents.h"
#include "riffmill/engine/RenderSupport.h"
#include "riffmill/model/Song.h"

#include <vector>

/*  The song renderer: turns a Riffmill song into a rendered band (Bed), a type-1 MIDI file in memory with a
    conductor track and one track per playing lane, plus the timed chord and section lists and a summary line.
    It runs every lane generator over the song's chord timeline, adds the section dynamics, the ending, the feature
    tracks (MIDI parts and audio references), the pattern blocks and the lead-in fill, and writes the file. It reads
    the song and never changes it; the same song always gives the same bytes. Message thread (the generators read
    the user pattern and style registries). */

namespace riffmill
{
/** The longest song a render lays out, in ticks (over 2,000 bars of 4/4, more than an hour at 120 BPM); slots
    beyond it are left out, so that a sketch with thousands of long sections cannot exhaust memory or time. */
inline constexpr double maxRenderTicks = 4000000.0;

/** Renders the whole song. A song whose timeline is empty, or whose lanes play nothing at all, gives an empty
    bed. A capo that is not a multiple of 12 renders the transposed copy of applyCapo. */
Bed renderSong (const Song& song);

/** The chord timeline a render plays: makeChordTimeline without the slots past maxRenderTicks. */
ChordTimeline renderedTimeline (const Song& song);

/** Whether a render of the song plays a lead-in bar (the first section's fill-in, drums playing) before its first
    chord. */
bool playsLeadIn (const Song& song);

/** The last step of a render: the conductor track, one track per lane that plays (solos honoured, lanes without
    notes left out), the chord and section lists, length and summary. pickup is 1 when a lead-in bar precedes the
    first chord, endingTicks the ending's length (SongEndings.h); the references' ticks count from the first chord. */
Bed assembleBed (const Song& song, const ChordTimeline& timeline, const RenderTracks& lanes, int pickup,
                 double endingTicks, const std::vector<AudioReference>& references);
} // namespace riffmill
