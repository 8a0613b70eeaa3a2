#pragma once

#include "riffmill/engine/BassPatterns.h"
#include "riffmill/engine/GeneratorFunctions.h"
#include "riffmill/engine/ResolvedStyle.h"
#include "riffmill/model/Song.h"

#include <array>
#include <utility>

/*  The bass lane of a rendered band: an anchor note per chord slot (following slash basses smoothly), the
    section's bass choice over it (a step pattern, the two-beat figure, the walk or the chord's punch), the
    anticipation of the next chord on the last eighth of a full bar and, with the Natural player, approach notes,
    octave jumps, a held last note and a louder chorus. Pure and deterministic; message thread. */

namespace riffmill
{
/** The bass lane's events for the timeline. fullVoicings is the song's arranger setting; a null song means the
    Steady player, a song the Natural player (its key, mode and ending are read, the song is never changed). */
LaneEvents makeBassPart (const ChordTimeline& timeline, const ResolvedStyle& style, bool fullVoicings,
                         const Song* song);

/** The bass note each slot stands on, in timeline order: 36 + the root's pitch class, or, around slash chords,
    the pitch of the bass class in 28..52 nearest the previous anchor (the lower one on a tie). */
std::vector<int> bassAnchors (const ChordTimeline& timeline);

/** A passing note into target: from the first usable pitch at or below the target (a chord tone, or a scale tone
    with no chord tone a semitone away), moved |n| usable pitches down (n < 0) or up (n > 0). */
int approachNote (int target, int n, int keyRoot, bool minor, const std::array<bool, 12>& chordTones);

/** A two-note run into target, approached from the side of `from`: two passing notes away, then one. A run that
    would reach below `lowest` comes down from above instead. */
std::pair<int, int> approachRun (int target, int from, int lowest, int keyRoot, bool minor,
                                 const std::array<bool, 12>& chordTones);
} // namespace riffmill
