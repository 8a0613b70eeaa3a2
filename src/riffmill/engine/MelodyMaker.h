#pragma once

#include "riffmill/model/Song.h"
#include "riffmill/model/UserPatterns.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

/*  The melody maker: writes the melody notes of one section from a style, a busyness, a range and a take number.
    Unlike the part generators it draws from a seeded generator of its own, seeded from the section's name, the
    take and the options, so that each take is another melody and the same inputs always give the same one.

    Time inside the maker counts eighth-note steps from the section's start (two per beat); the stored
    MelodyNote records count sixteenths. Pure functions over the song records apart from the generator the
    caller owns; the tables are constant data built on first use. Message thread. */

namespace riffmill
{
/** The melody maker's choices: style, busyness and range, each clamped to 0..2 where used. */
struct MelodyOptions
{
    int style = 0;
    int busy = 1;
    int range = 1;

    bool operator== (const MelodyOptions&) const = default;
};

/** The maker's random generator: the 48-bit linear congruential generator of drand48. The caller seeds it and
    owns it; every draw advances it once. */
struct MelodyRandom
{
    std::uint64_t state = 0;

    MelodyRandom() = default;

    /** Starts from the low 48 bits of the seed (a negative seed in two's complement). */
    explicit MelodyRandom (std::int64_t seed) noexcept;

    /** Advances the state one step and returns its upper 32 bits. */
    std::uint32_t nextBits() noexcept;

    /** Advances the state one step and returns a value in [0, 0.9999999]. */
    float next() noexcept;
};

/** One chord of a section on the maker's grid of eighth-note steps. */
struct HarmonySegment
{
    int start = 0;                ///< first step
    int end = 0;                  ///< step after the last
    std::array<bool, 12> tones{}; ///< the chord's tones by pitch class
    int root = 0;                 ///< pitch class 0..11

    bool operator== (const HarmonySegment&) const = default;
};

/** A section's chords as the melody maker sees them: one pass, repeats not unrolled. */
struct HarmonyTimeline
{
    std::vector<HarmonySegment> segments; ///< in time order; chords of no length are left out
    int totalSteps = 0;
    int beatsPerBar = 4; ///< the section's own or the song's, clamped to 2..7

    int stepsPerBar() const noexcept { return beatsPerBar * 2; }

    bool operator== (const HarmonyTimeline&) const = default;
};

/** Twelve flags, one per pitch class. */
using PitchClassMarks = std::array<bool, 12>;

/** An (offset, length) pair in eighth-note steps: a note of a rhythm. */
using StepSpan = std::pair<int, int>;

/** A list of (offset, length) pairs: one of the maker's rhythm cells, or a bar's rhythm. */
using RhythmCell = std::vector<StepSpan>;

/** One note place of a melody, before its pitch is chosen. */
struct MelodySlot
{
    int start = 0;        ///< step from the section's start
    int length = 0;       ///< steps
    int bar = 0;          ///< 0-based bar of the section
    int index = 0;        ///< place of the slot inside its bar
    bool cadence = false; ///< the bar closes a four-bar phrase or the section
    bool repeat = false;  ///< the bar repeats the phrase's first rhythm and leans on its pitches
    bool final = false;   ///< the section's last slot

    bool operator== (const MelodySlot&) const = default;
};

/** The four-bar cells (index 0..9, 9 a rest) and the two-step tail cells (index 0..2, 2 a rest). */
const std::array<RhythmCell, 10>& melodyBarCells();
const std::array<RhythmCell, 3>& melodyTailCells();

/** An index into the weights, drawn in proportion to them; 0 without a draw when they sum to 0 or less. */
int weightedPick (MelodyRandom& random, const std::vector<float>& weights);

/** The section's chords on the eighth-note grid. */
HarmonyTimeline harmonyTimeline (const Song& song, const Section& section);

/** The same grid under the name the melody maker's callers use. */
inline HarmonyTimeline sectionHarmonyGrid (const Song& song, const Section& section)
{
    return harmonyTimeline (song, section);
}

/** The segment in force at a step: the last one starting at or before it, else the first. A timeline without
    segments gives a segment with no tones. */
const HarmonySegment& segmentAt (const HarmonyTimeline& timeline, int step);

/** Whether a pitch may sound over a segment: a chord tone always; on a weak step also a scale tone that is not a
    half step from a chord tone. */
bool melodyPitchAllowed (const PitchClassMarks& scaleMarks, const HarmonySegment& segment, int pitch, bool strong);

/** The scale marks of a key (pitch class 0..11) in the major or the natural minor scale. */
PitchClassMarks melodyScaleMarks (int keyClass, bool minor);

/** One bar's rhythm as (start step, length) pairs, built from four-step cells and a two-step tail. */
RhythmCell melodyRhythm (const MelodyOptions& options, int stepsPerBar, MelodyRandom& random);

/** The rhythm of a phrase's last bar: a long note, or a short one and a long one. */
RhythmCell phraseEndRhythm (int stepsPerBar, int busy, MelodyRandom& random);

/** The section name as the maker reads its role: lower case, trailing digits and blanks cut, then trimmed. */
juce::String melodyRoleName (const juce::String& sectionId);

/** The seed of a take: the role name's hash mixed with the take and the (clamped) options. */
std::int64_t melodySeed (const juce::String& sectionId, const MelodyOptions& options, int take);

/** The note places of a section: three bar rhythms, then each bar's choice among them and the phrase ends.
    Advances the generator by the draws it makes. */
std::vector<MelodySlot> melodySlots (const HarmonyTimeline& timeline, const MelodyOptions& options,
                                     MelodyRandom& random);

/** The melody of one section; empty when the index is out of range, the section has no chords or no length. */
juce::Array<MelodyNote> makeMelody (const Song& song, int sectionIndex, const MelodyOptions& options, int take);

/** The section's harmony signature, for telling later whether its chords changed under its melody; empty for an
    index out of range. */
juce::String melodySignature (const Song& song, int sectionIndex);

/** A melody pattern that walks the chords of the section with that exact id: the chord's degree on each downbeat,
    then a step towards the next chord. Empty lists when no section has the id or it has no chords. */
UserMelodyPattern melodyPatternFromSection (const Song& song, const juce::String& sectionId, int bars,
                                            int stepsPerBeat);
} // namespace riffmill
