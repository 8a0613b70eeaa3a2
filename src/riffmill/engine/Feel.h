#pragma once

namespace riffmill
{
/** The feel numbers of a resolved style that every generator's humanising reads (ticks at 480 per beat). */
struct Feel
{
    double swing = 0.0;             ///< an off-beat eighth is delayed by swing x 80 ticks
    double timingLooseness = 0.0;   ///< range in ticks of a note's random timing offset
    double velocityLooseness = 0.0; ///< range of a note's random velocity offset
    double accent = 1.0;            ///< dynamics factor 0..4 that scales the accents of bar positions
    double baseLooseness = 0.0;     ///< the genre's looseness that timingLooseness was built from
    double extraLooseness = 0.0;    ///< timingLooseness minus baseLooseness, at least 0
    int beatsPerBar = 4;            ///< the song's beats per bar clamped to 2..7

    bool operator== (const Feel&) const = default;
};
} // namespace riffmill
