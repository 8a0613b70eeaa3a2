/*
 * Composes a tune for one song section. The chords are laid on a grid of two steps per beat,
 * rhythm cells drawn at random become note slots, and each slot in turn takes the cheapest pitch
 * by contour, leap, motif and noise. One seeded generator feeds rhythm first and pitch after, so
 * the same input gives the same tune, and adding, removing or reordering a draw changes everything
 * that follows it. Separate helpers build a text signature of a section's harmony and a simple
 * two-notes-per-bar pattern from its chords.
 */
#include "riffmill/engine/MelodyMaker.h"

#include "riffmill/engine/ChordTimeline.h"
#include "riffmill/engine/ChordVocabulary.h"
#include "riffmill/engine/GeneratorFunctions.h"
#include "riffmill/engine/MelodyMakerTables.h"
#include "riffmill/model/ChordNames.h"

#include <cmath>
#include <limits>

namespace riffmill
{
namespace
{
constexpr std::uint64_t stateMask = (std::uint64_t (1) << 48) - 1;
constexpr std::uint64_t lcgMultiplier = 25214903917ull;
constexpr std::uint64_t lcgIncrement = 11;

std::uint64_t lcgStep (std::uint64_t state) noexcept
{
    // Unsigned overflow wraps modulo 2^64, which 2^48 divides, so the mask gives the true remainder.
    return (state * lcgMultiplier + lcgIncrement) & stateMask;
}

// Options index the style and busy tables, so out-of-range values are pulled into 0..2 before use.
int clampOption (int value)
{
    return juce::jlimit (0, 2, value);
}

/** A chord's length in bars. Lengths beyond what the chord timeline lays out are cut the same way, so the melody
    stays on the chords the band plays and absurd lengths cannot make a section without end. */
double chordBars (const Chord& chord)
{
    // Zero, negative, NaN and infinite fractions fail this test and fall back to the split flag.
    if (chord.barFraction > 0.0 && std::isfinite (chord.barFraction))
        return juce::jmin (chord.barFraction, maxChordBars);

    return chord.split ? 0.5 : 1.0;
}

int roundedSteps (double beats)
{
    // The clamp comes before the cast so that huge lengths stay within int, with room left for
    // makeMelody to double the steps.
    return (int)std::lround (juce::jlimit (0.0, (double)std::numeric_limits<int>::max() / 4, beats * 2.0));
}

/** The four-step cell weights of the options' busy level with the style's factors applied. */
std::vector<float> barCellWeightsFor (const MelodyOptions& options)
{
    const auto& weights = melodytables::barCellWeights()[(size_t)clampOption (options.busy)];
    const auto& factors = melodytables::styleCellFactors()[(size_t)clampOption (options.style)];

    // Weights and factors are multiplied pairwise, so a style's factor row needs at least as many
    // entries as the weight row.
    std::vector<float> result (weights.size());
    for (size_t i = 0; i < weights.size(); ++i)
        result[i] = weights[i] * factors[i];

    return result;
}

void appendMoved (RhythmCell& rhythm, const RhythmCell& cell, int by)
{
    for (const auto& [offset, length] : cell)
        rhythm.emplace_back (offset + by, length);
}

// The interval is an absolute distance in semitones. Style 1 makes wide moves cheaper: a leap of 7
// costs 1.2 there and 2.5 elsewhere, before the caller scales it by the leap weight.
float leapCost (int interval, int style, const melodytables::PitchWeights& weights)
{
    if (interval == 0)
        return weights.sameNote;
    if (interval <= 2)
        return 0.0f;
    if (interval <= 4)
        return 1.0f;
    if (interval <= 7)
        return style == 1 ? 1.2f : 2.5f;
    if (interval <= 9)
        return style == 1 ? 3.0f : 5.0f;

    return 9.0f;
}

/** The contour's height 0..1 at a place x (0..1) of the phrase: an arch, a fall, or a rise that drops at the end. */
float contourShape (int contour, float x)
{
    if (contour == 0)
        return std::sin (juce::MathConstants<float>::pi * x);
    if (contour == 1)
        return 1.0f - x;

    // The two branches meet at height 1 where x is 0.75; from there the fall is steep, for example
    // 0.5 at x = 0.875.
    return x < 0.75f ? x / 0.75f : (1.0f - x) * 4.0f;
}

int keyClassOf (const Song& song)
{
    // A negative index for the key counts as pitch class 0.
    return juce::jmax (0, noteIndex (song.key));
}
} // namespace

MelodyRandom::MelodyRandom (std::int64_t seed) noexcept
    : state ((std::uint64_t)seed & stateMask)
{
}

std::uint32_t MelodyRandom::nextBits() noexcept
{
    state = lcgStep (state);
    // Takes the upper 32 of the 48 state bits, since the low bits of a power-of-two generator
    // repeat after short periods.
    return (std::uint32_t) (state >> 16);
}

float MelodyRandom::next() noexcept
{
    const float value = (float)nextBits() * (1.0f / 4294967296.0f);
    // Bits near the top of the range round up to 1.0 as a float; the cap keeps the result below 1,
    // which weightedPick relies on.
    return juce::jmin (value, 0.9999999f);
}

int weightedPick (MelodyRandom& random, const std::vector<float>& weights)
{
    float sum = 0.0f;
    for (const float weight : weights)
        sum += weight;

    // Written as a negation so that a NaN sum is caught too. This exit, also taken for empty
    // weights, uses up no random draw.
    if (!(sum > 0.0f))
        return 0;

    // With weights {1, 3} and a draw of 0.5, r starts at 2, drops to 1 and then to -2, so index 1
    // is picked. A zero weight cannot turn r negative, so the loop passes over it.
    float r = random.next() * sum;

    for (size_t j = 0; j < weights.size(); ++j)
    {
        r -= weights[j];
        if (r < 0.0f)
            return (int)j;
    }

    // Reached only when rounding leaves r at zero or above after the last weight.
    return (int)weights.size() - 1;
}

HarmonyTimeline harmonyTimeline (const Song& song, const Section& section)
{
    HarmonyTimeline timeline;
    timeline.beatsPerBar = juce::jlimit (2, 7, section.beatsPerBar > 0 ? section.beatsPerBar : song.beatsPerBar);

    double beats = 0.0;

    for (const auto& chord : section.chords)
    {
        // Boundaries are rounded from the running unrounded total, so errors don't pile up and
        // each chord starts where the last one ended. Four quarter-bar chords in 3 beats end at
        // steps 2, 3, 5 and 6.
        const int start = roundedSteps (beats);
        beats += timeline.beatsPerBar * chordBars (chord);
        const int end = roundedSteps (beats);

        // A chord too short to reach a step of its own gets no segment, but its beats still count
        // towards those after it.
        if (start >= end)
            continue;

        HarmonySegment segment;
        segment.start = start;
        segment.end = end;
        segment.root = noteIndex (chord.note);

        for (const int interval : chordIntervals (chord.quality, true))
            segment.tones[(size_t)pitchClassOf (segment.root + interval)] = true;

        timeline.segments.push_back (segment);
    }

    timeline.totalSteps = roundedSteps (beats);
    return timeline;
}

// Expects segments in ascending order. A step past the end gets the last segment and one before
// the start gets the first. The reference points into the timeline, so it must not outlive it.
const HarmonySegment& segmentAt (const HarmonyTimeline& timeline, int step)
{
    static const HarmonySegment none;

    if (timeline.segments.empty())
        return none;

    const HarmonySegment* found = &timeline.segments.front();

    for (const auto& segment : timeline.segments)
    {
        if (step < segment.start)
            break;

        found = &segment;
    }

    return *found;
}

bool melodyPitchAllowed (const PitchClassMarks& scaleMarks, const HarmonySegment& segment, int pitch, bool strong)
{
    // Chord tones pass even outside the scale. For chord classes 0, 4 and 7 in the major scale on
    // 0, a weak 2 or 9 passes, while 5 and 11 are refused because they sit beside 4 and 0.
    const int pc = pitchClassOf (pitch);

    if (segment.tones[(size_t)pc])
        return true;

    if (strong)
        return false;

    // A passing tone a half step from a chord tone would rub against it.
    return scaleMarks[(size_t)pc] && !segment.tones[(size_t)((pc + 1) % 12)] &&
           !segment.tones[(size_t)((pc + 11) % 12)];
}

PitchClassMarks melodyScaleMarks (int keyClass, bool minor)
{
    PitchClassMarks marks{};

    for (const int semitones : scaleSemitones (minor))
        marks[(size_t)pitchClassOf (keyClass + semitones)] = true;

    return marks;
}

RhythmCell melodyRhythm (const MelodyOptions& options, int stepsPerBar, MelodyRandom& random)
{
    const auto weights = barCellWeightsFor (options);
    const auto& tail = melodytables::tailCellWeights()[(size_t)clampOption (options.busy)];

    RhythmCell rhythm;
    int pos = 0;

    // Whole four-step cells come first, then one two-step tail if there is room: 6 steps take one
    // cell and a tail, 8 take two cells. A single step left over stays silent.
    for (; stepsPerBar - pos >= 4; pos += 4)
        appendMoved (rhythm, melodyBarCells()[(size_t)weightedPick (random, weights)], pos);

    if (stepsPerBar - pos >= 2)
        appendMoved (rhythm, melodyTailCells()[(size_t)weightedPick (random, {tail.begin(), tail.end()})], pos);

    // A bar of rests only would leave a hole in the tune.
    if (rhythm.empty())
    {
        rhythm.emplace_back (0, 2);
        if (stepsPerBar >= 4)
            rhythm.emplace_back (2, 2);
    }

    return rhythm;
}

RhythmCell phraseEndRhythm (int stepsPerBar, int busy, MelodyRandom& random)
{
    // The held note stops two steps before the bar line to leave a breath, except in a two-step
    // bar, which it fills. An 8-step bar gives length 6.
    const RhythmCell held{{0, juce::jmax (stepsPerBar - 2, 2)}};

    if (stepsPerBar < 6)
        return held;

    const float u = random.next();

    // Both endings stop at the same place: in 8 steps, lengths 2 and 4 together also end at step
    // 6.
    if (u < (clampOption (busy) != 0 ? 0.55f : 0.25f))
        return {{0, 2}, {2, stepsPerBar - 4}};

    return held;
}

juce::String melodyRoleName (const juce::String& sectionId)
{
    auto name = sectionId.toLowerCase();

    // Trailing digits and spaces go, so "Chorus 2" and "chorus" share a role and therefore a seed
    // for the same options and take.
    while (name.isNotEmpty())
    {
        const auto last = name.getLastCharacter();

        if (!(juce::CharacterFunctions::isDigit (last) || last == ' '))
            break;

        name = name.dropLastCharacters (1);
    }

    return name.trim();
}

std::int64_t melodySeed (const juce::String& sectionId, const MelodyOptions& options, int take)
{
    const std::int64_t hash = melodyRoleName (sectionId).hashCode();

    // The sum is done in 64 bits, so a large take cannot overflow. The option factors give each of
    // the 27 combinations its own offset, at most 74, far below the distance between two takes.
    return hash * 31 + (std::int64_t)take * 1000003 + clampOption (options.range) * 17 +
           clampOption (options.busy) * 13 + clampOption (options.style) * 7;
}

std::vector<MelodySlot> melodySlots (const HarmonyTimeline& timeline, const MelodyOptions& options,
                                     MelodyRandom& random)
{
    const int stepsPerBar = timeline.stepsPerBar();
    const int total = timeline.totalSteps;
    const int style = clampOption (options.style);
    const int busy = clampOption (options.busy);

    std::vector<MelodySlot> slots;

    if (total <= 0 || stepsPerBar <= 0)
        return slots;

    // Rounds up so that a partial last bar counts: 20 steps in bars of 8 make 3 bars.
    const int bars = (total + stepsPerBar - 1) / stepsPerBar;

    // All three rhythms are drawn up front, whether or not they get used, which keeps the later
    // draws independent of which one a bar picks.
    const auto rhythmA = melodyRhythm (options, stepsPerBar, random);
    const auto rhythmB = melodyRhythm (options, stepsPerBar, random);
    const auto rhythmC = melodyRhythm (options, stepsPerBar, random);

    for (int bar = 0; bar < bars; ++bar)
    {
        const int inPhrase = bar % 4;
        // Every fourth bar and the last one close a phrase, so 6 bars have cadences at bars 3 and
        // 5, counted from 0. A one-bar section has none.
        const bool cadence = bars >= 2 && (inPhrase == 3 || bar == bars - 1);
        bool repeat = false;
        RhythmCell rhythm;

        if (cadence)
            rhythm = phraseEndRhythm (stepsPerBar, busy, random);
        else if (inPhrase == 0)
            rhythm = rhythmA;
        else if (style == 2)
        {
            if (inPhrase == 1)
                rhythm = random.next() < 0.3f ? rhythmB : rhythmA;
            else
                rhythm = rhythmA;

            // Compared by content, so a second rhythm that happens to equal the first also counts
            // as a repeat.
            repeat = rhythm == rhythmA;
        }
        else if (inPhrase == 1)
            rhythm = rhythmB;
        else if (random.next() < (style == 1 ? 0.5f : 0.7f))
        {
            // Only the third bar of a phrase gets this far, as the fourth is always a cadence. The
            // repeat flag later pulls its pitches towards the first bar's.
            repeat = true;
            rhythm = rhythmA;
        }
        else
            rhythm = rhythmC;

        int index = 0;

        for (const auto& [offset, length] : rhythm)
        {
            const int start = bar * stepsPerBar + offset;

            if (start >= total)
                break;

            // A note running past the section's end is shortened to fit; those starting beyond it
            // were dropped by the break, which relies on ascending offsets.
            const int kept = juce::jmin (length, total - start);

            if (kept > 0)
                slots.push_back ({start, kept, bar, index++, cadence, repeat, false});
        }
    }

    if (!slots.empty())
        slots.back().final = true;

    return slots;
}

juce::Array<MelodyNote> makeMelody (const Song& song, int sectionIndex, const MelodyOptions& options, int take)
{
    juce::Array<MelodyNote> notes;

    if (!juce::isPositiveAndBelow (sectionIndex, song.sections.size()))
        return notes;

    const auto& section = song.sections.getReference (sectionIndex);
    const auto grid = harmonyTimeline (song, section);

    if (grid.segments.empty() || grid.totalSteps <= 0)
        return notes;

    const int stepsPerBar = grid.stepsPerBar();
    const int bars = (grid.totalSteps + stepsPerBar - 1) / stepsPerBar;
    const int style = clampOption (options.style);
    const auto& weights = melodytables::pitchWeights()[(size_t)style];

    const int keyClass = keyClassOf (song);
    const auto scale = melodyScaleMarks (keyClass, isMinorMode (song.mode));

    const auto name = melodyRoleName (section.id);
    MelodyRandom random (melodySeed (section.id, options, take));

    // Choruses sit highest, bridges in the middle, everything else a little lower.
    int centre = 71;
    if (name.contains ("chorus") || name.contains ("hook") || name.contains ("refrain"))
        centre = 75;
    else if (name.contains ("bridge") || name.contains ("middle"))
        centre = 72;

    // Semitones on either side of the centre: a centre of 71 with range option 1 allows pitches 64
    // to 78.
    const int span = std::array<int, 3>{5, 7, 10}[(size_t)clampOption (options.range)];
    const int low = centre - span;
    const int high = centre + span;
    const float motifWeight = (style == 2 ? 1.2f : 0.6f) * 0.5f;

    const auto slots = melodySlots (grid, options, random);

    int prev = -1;
    int prev2 = -1;
    int contour = 0;
    std::vector<int> motif;

    for (size_t n = 0; n < slots.size(); ++n)
    {
        const auto& slot = slots[n];
        const int inPhrase = slot.bar % 4;
        const int inBar = slot.start % stepsPerBar;

        if (inPhrase == 0 && slot.index == 0)
        {
            // Scales 32 random bits to 0..2 by multiplying and keeping the upper half. Each phrase
            // draws a new contour and forgets the old motif.
            contour = (int)(((std::uint64_t)random.nextBits() * 3) >> 32);
            motif.clear();
        }

        // A short last phrase squeezes the whole contour into its bars: in a 6-bar section, the
        // phrase starting at bar 4 spans 2.
        const int phraseBars = juce::jmin (4, bars - (slot.bar - inPhrase));
        const float x = juce::jlimit (
            0.0f, 1.0f, ((float)inBar / (float)stepsPerBar + (float)inPhrase) / (float)juce::jmax (1, phraseBars));
        // The target keeps to the middle 60 percent of the range, leaving room on both sides; for
        // 64 to 78 it moves between 66.8 and 75.2.
        const float target = (float)low + 2.0f * (float)span * (0.2f + 0.6f * contourShape (contour, x));

        const auto& chord = segmentAt (grid, slot.start);
        const bool lastOfBar = n + 1 == slots.size() || slots[n + 1].bar != slot.bar;
        const bool rootBias = slot.cadence && lastOfBar;
        // Phrase endings, notes on every fourth step of the bar and notes of three steps or more
        // must be chord tones; the rest may be passing tones.
        const bool strict = rootBias || inBar % 4 == 0 || slot.length >= 3;

        int chosen = -1;
        float best = 0.0f;

        for (int pitch = low; pitch <= high; ++pitch)
        {
            if (!melodyPitchAllowed (scale, chord, pitch, strict))
                continue;

            // Noise is drawn only for allowed pitches, so changing one chord can shift the draws
            // behind all later notes.
            float cost = random.next() * weights.noise + std::abs ((float)pitch - target) * weights.contour;

            if (prev >= 0)
            {
                cost += leapCost (std::abs (pitch - prev), style, weights) * weights.leap;

                // After a big leap the tune turns back rather than leaping on the same way.
                if (prev2 >= 0 && std::abs (prev - prev2) >= 5 && pitch != prev && (pitch > prev) == (prev > prev2))
                    cost += 1.5f;
            }

            // Notes are matched by their index in the bar; where the first bar had fewer notes,
            // the extra ones are free of this pull.
            if (slot.repeat && (size_t)slot.index < motif.size())
                cost += (float)std::abs (pitch - motif[(size_t)slot.index]) * motifWeight;

            // The root is favoured on the section's final note but made slightly dearer at earlier
            // phrase endings, so those sound less finished.
            if (rootBias && pitchClassOf (pitch) == chord.root)
                cost += slot.final ? -3.0f : 1.0f;

            // Costs can be negative, so an unset choice, not the cost, marks the first candidate.
            // On a tie the lower pitch stays.
            if (chosen < 0 || cost < best)
            {
                chosen = pitch;
                best = cost;
            }
        }

        if (chosen < 0)
        {
            // If no pitch is allowed, the lowest chord root in range is used. The narrowest range
            // has 11 pitches and can miss one class: 66 to 76 holds no class 5, which leaves the
            // centre.
            chosen = centre;
            for (int pitch = low; pitch <= high; ++pitch)
            {
                if (pitchClassOf (pitch) == chord.root)
                {
                    chosen = pitch;
                    break;
                }
            }
        }

        // Pushed once per slot of the phrase's first bar, so motif positions equal slot indices.
        if (inPhrase == 0 && !slot.cadence)
            motif.push_back (chosen);

        prev2 = prev;
        prev = chosen;
        // Times are doubled to four steps per beat, and the pitch is stored relative to the key
        // note at 72 and up: pitch 74 in key class 2 becomes 0.
        notes.add ({2 * slot.start, chosen - keyClass - 72, 2 * slot.length});
    }

    return notes;
}

juce::String melodySignature (const Song& song, int sectionIndex)
{
    if (!juce::isPositiveAndBelow (sectionIndex, song.sections.size()))
        return {};

    const auto& section = song.sections.getReference (sectionIndex);
    const int keyClass = keyClassOf (song);

    juce::String signature;
    signature << (section.beatsPerBar > 0 ? section.beatsPerBar : song.beatsPerBar)
              << (isMinorMode (song.mode) ? "m" : "M") << ":";

    // Roots are taken relative to the key, so moving key and chords together leaves the signature
    // unchanged: root 0 in key class 7 gives 5. Lengths are in 24ths of a bar, so half a bar is
    // 12.
    for (const auto& chord : section.chords)
        signature << pitchClassOf (noteIndex (chord.note) - keyClass) << chord.quality
                  << (int)std::lround (chordBars (chord) * 24.0) << ",";

    return signature;
}

UserMelodyPattern melodyPatternFromSection (const Song& song, const juce::String& sectionId, int bars, int stepsPerBeat)
{
    UserMelodyPattern pattern;
    pattern.name = {};
    pattern.bars = juce::jlimit (1, 8, bars);
    pattern.spBeat = stepsPerBeat == 4 ? 4 : 2;

    const Section* section = nullptr;
    for (const auto& candidate : song.sections)
    {
        if (candidate.id == sectionId)
        {
            section = &candidate;
            break;
        }
    }

    if (section == nullptr || section->chords.isEmpty())
        return pattern;

    const int stepsPerBar = juce::jlimit (2, 7, song.beatsPerBar) * pattern.spBeat;
    const int chordCount = section->chords.size();
    // Seeded from the chord count and tempo alone, so the same song gives the same pattern on
    // every call.
    std::uint64_t state =
        (std::uint64_t) ((std::int64_t)chordCount * 104729 + (std::int64_t)song.bpm * 7919) & stateMask;

    const int keyClass = noteIndex (song.key);
    const bool minor = isMinorMode (song.mode);

    const auto degreeOf = [&] (const Chord& chord)
    {
        // Maps the distance from the key to a scale degree. Thirds, sixths and sevenths belonging
        // to the other mode, and all other chromatic roots, become degree 1.
        switch (pitchClassOf (noteIndex (chord.note) - keyClass))
        {
        case 0:
            return 1;
        case 2:
            return 2;
        case 3:
            return minor ? 3 : 1;
        case 4:
            return minor ? 1 : 3;
        case 5:
            return 4;
        case 7:
            return 5;
        case 8:
            return minor ? 6 : 1;
        case 9:
            return minor ? 1 : 6;
        case 10:
            return minor ? 7 : 1;
        case 11:
            return minor ? 1 : 7;
        default:
            return 1;
        }
    };

    const auto addNote = [&] (int step, int degree, int length)
    {
        pattern.steps.add (step);
        pattern.degs.add (degree);
        pattern.octs.add (0);
        pattern.lens.add (length);
    };

    for (int i = 0; i < pattern.bars; ++i)
    {
        // Takes one chord per bar whatever its length, and wraps round, so the chord after the
        // last is the first.
        const int v = degreeOf (section->chords.getReference (i % chordCount));
        const int e = degreeOf (section->chords.getReference ((i + 1) % chordCount));

        addNote (i * stepsPerBar, v, stepsPerBar / 2);

        // A passing note a step short of the next chord's degree, never on the degree just played.
        int g = v < e ? e - 1 : (e == 7 ? 6 : e + 1);
        // From degree 4 to 5 the first guess is 4 again, so it becomes 5; from 7 to 7 it is 6 and
        // stands.
        if (g == v)
            g = v == 7 ? 6 : v + 1;

        state = lcgStep (state);
        // The state's top bit decides whether the second note waits a quarter bar. In 8 steps it
        // starts at 4 or 6 with length 2, so it never crosses the bar line.
        const bool late = ((state >> 47) & 1) != 0;
        addNote (i * stepsPerBar + stepsPerBar / 2 + (late ? stepsPerBar / 4 : 0), g, stepsPerBar / 4);
    }

    return pattern;
}
} // namespace riffmill
