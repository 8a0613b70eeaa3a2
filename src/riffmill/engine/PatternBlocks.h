#pragma once

#include "riffmill/engine/ChordTimeline.h"
#include "riffmill/engine/GeneratorFunctions.h"
#include "riffmill/model/Song.h"

#include <array>
#include <vector>

/*  The user's own MIDI in a render: pattern blocks (short phrases re-rooted to each chord, looping under every
    chord or played once at chosen bars) and the MIDI parts of feature tracks (played straight through from their
    start bar). Everything is read from the MIDI bytes the song holds; a file that cannot be read gives nothing.
    Ticks at 480 per quarter note. Pure; message thread. */

namespace riffmill
{
/** One note of a pattern block's phrase, from the phrase's first note. */
struct BlockNote
{
    double start = 0.0;  ///< ticks
    double length = 0.0; ///< ticks, above 0
    int pitch = 0;
    int velocity = 0;

    bool operator== (const BlockNote&) const = default;
};

/** Which of the twelve pitch classes a scale holds. */
using ScaleMarks = std::array<bool, 12>;

/** The phrase of a block: its notes paired last in, first out per pitch, in order of their ends, moved so that
    the earliest starts at 0. */
std::vector<BlockNote> patternBlockNotes (const PatternBlock& block);

/** The pitch moved to the nearest marked pitch class: the first marked of pitch, pitch - 1, pitch + 1, pitch - 2,
    pitch + 2; unchanged when none is. */
int nearestScalePitch (const ScaleMarks& marks, int pitch);

/** The pitch a block note takes under a chord root: moved to the nearest octave position (-6..+5 semitones) from
    the block's reference root, snapped to the scale when `followScale`, clamped to 0..127. */
int blockPitch (int pitch, int chordRoot, int referenceRoot, bool followScale, const ScaleMarks& marks);

/** The block placed over the timeline: once at each chosen bar (bars counted from the whole song's first, so bars
    up to barOffset lie before the rendered part), or looped under every chord without a punch, cut at the chord's
    end. keyIndex and minor give the scale that follow mode 1 snaps to. */
LaneEvents patternBlockEvents (const PatternBlock& block, const ChordTimeline& timeline, int keyIndex, bool minor,
                               int barOffset);

/** The same placement under the name the renderer's side uses. */
inline LaneEvents patternBlockNotes (const PatternBlock& block, const ChordTimeline& timeline, int keyIndex, bool minor,
                                     int barOffset)
{
    return patternBlockEvents (block, timeline, keyIndex, minor, barOffset);
}

/** A feature track's MIDI part as events from its start bar: moved into the song's key when it follows the key,
    and either kept in place (its bar fromBar on the start bar, leadBeats later; earlier notes dropped) or moved so
    that its first note starts at 0. */
LaneEvents featureTrackEvents (const Song& song, const FeatureTrack& feature);

/** The same events under the name the renderer's side uses. */
inline LaneEvents featureTrackNotes (const Song& song, const FeatureTrack& feature)
{
    return featureTrackEvents (song, feature);
}
} // namespace riffmill
