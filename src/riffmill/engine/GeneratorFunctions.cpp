/*
 * Supplies the shared arithmetic for making notes: repeatable timing and velocity shifts, chord
 * pitches, and the place of each slot in its section. The random-looking shifts come from
 * positionHash alone, so equal inputs give equal results and no state is kept between calls. Chord
 * pitches start from an interval list such as chordIntervals returns, which the voicing functions
 * place in an octave. For smooth changes the caller passes the preceding chord to voiceLead
 * itself.
 */
#include "riffmill/engine/GeneratorFunctions.h"

#include "riffmill/engine/ChordVocabulary.h"
#include "riffmill/model/ChordNames.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace riffmill
{
namespace
{
/** Nearest integer, halves away from zero. */
int roundAway (double value)
{
    return (int)std::lround (value);
}

bool isOffBeatEighth (int step)
{
    return step % 4 == 2; // the sign of the remainder follows the step, so negative steps never swing
}

} // namespace

double positionHash (double x)
{
    // The product's fraction serves as the random value. Adding 1 keeps x = 0 away from sin (0),
    // which would give exactly 0, and subtracting the floor keeps negative products in range too.
    const double y = std::sin ((x + 1.0) * 12.9898) * 43758.5453;
    return y - std::floor (y);
}

int humanTiming (int step, int lane, const Feel& feel)
{
    const double h = positionHash (13.0 * step + 97.0 * lane);
    // Stretches the hash from 0..1 to -1..1, so a looseness of 10 gives shifts from -10 to 10
    // ticks.
    int ticks = roundAway ((2.0 * h - 1.0) * feel.timingLooseness);

    if (isOffBeatEighth (step))
        ticks += roundAway (feel.swing * 80.0);

    return ticks;
}

int swingOffset (int step, double swing)
{
    return isOffBeatEighth (step) ? roundAway (swing * 80.0) : 0;
}

int humanVelocity (int base, int step, int lane, const Feel& feel)
{
    // Wraps negative steps as well: step -1 becomes 15. The accent pattern repeats every 16 steps
    // whatever the beats per bar.
    const int p = ((step % 16) + 16) % 16;
    int accent = 1;

    if (p == 0)
        accent = 6;
    else if (p == 8)
        accent = 3;
    else if (p % 4 != 0)
        accent = (p % 2 != 0) ? -5 : -2;

    const double h = positionHash (7.0 * step + 53.0 * lane);
    // With base 90, accent 1 and no looseness, step 0 gives 96, step 8 gives 93, step 4 gives 91,
    // step 2 gives 88 and step 3 gives 85.
    return clampMidi (roundAway ((2.0 * h - 1.0) * feel.velocityLooseness + accent * feel.accent + base));
}

int extraTiming (int step, const Feel& feel)
{
    if (!(feel.extraLooseness > 0.0))
        return 0;

    // 485 is 5 x 97, so this is the hash humanTiming uses for lane 5, scaled by the extra
    // looseness only.
    const double h = positionHash (13.0 * step + 485.0);
    return roundAway ((2.0 * h - 1.0) * feel.extraLooseness);
}

int clampMidi (int value)
{
    return juce::jlimit (0, 127, value);
}

void addChordNotes (LaneEvents& events, const std::vector<int>& pitches, double start, int length, int punch,
                    int velocity)
{
    // Punch 3 leaves the chord silent.
    if (punch == 3)
        return;

    // Punch 2 cuts the chord to at most 240 ticks, half a beat: a length of 960 becomes 240, while
    // 120 stays.
    const double end = start + (punch == 2 ? juce::jmin (length, 240) : length);

    for (const int pitch : pitches)
    {
        const int note = clampMidi (pitch);
        // Note-on and note-off are appended pitch by pitch, so the events of a chord are not in
        // time order.
        events.push_back ({start, true, note, velocity, -1});
        events.push_back ({end, false, note, 0, -1});
    }
}

std::vector<int> chordIntervals (const juce::String& quality, bool fullVoicings)
{
    // Both vocabularies hold the same rows, so the flag never changes the result.
    juce::ignoreUnused (fullVoicings);

    if (const auto* intervals = findQualityIntervals (quality))
        return *intervals;

    // An unknown quality sounds as a major triad.
    return {0, 4, 7};
}

int sectionRole (const juce::String& sectionId)
{
    const auto id = sectionId.toLowerCase();

    // Matches part of the id and comes before the verse test, so "Pre-Chorus" and "Chorus Intro"
    // both give 7.
    if (id.contains ("chorus") || id.contains ("hook"))
        return 7;
    if (id.contains ("verse") || id.contains ("intro"))
        return -3;

    return 0;
}

std::vector<BarPosition> barPositions (const ChordTimeline& timeline)
{
    struct Bar
    {
        int sectionIndex = 0;
        int pass = 0;
        int barIndex = 0;
        bool chorus = false;
        bool punch = false;
    };

    std::vector<Bar> bars;
    std::vector<size_t> barOfSlot;
    barOfSlot.reserve (timeline.size());

    for (size_t i = 0; i < timeline.size(); ++i)
    {
        const auto& slot = timeline[i];
        const bool samePass =
            !bars.empty() && bars.back().sectionIndex == slot.sectionIndex && bars.back().pass == slot.pass;

        // samePass implies an earlier slot, so i - 1 is valid here. A bar continues until a slot
        // has endsBar set or the section or pass changes.
        if (samePass && !timeline[i - 1].endsBar)
        {
            bars.back().punch = bars.back().punch || slot.punch != 0;
        }
        else
        {
            Bar bar;
            bar.sectionIndex = slot.sectionIndex;
            bar.pass = slot.pass;
            bar.barIndex = samePass ? bars.back().barIndex + 1 : 0;
            bar.chorus = sectionRole (slot.sectionId) > 0;
            bar.punch = slot.punch != 0;
            bars.push_back (bar);
        }

        barOfSlot.push_back (bars.size() - 1);
    }

    // Counts need a second pass, since a bar's total is unknown until its whole pass has been
    // read. Three slots of one pass, the second and third ending bars, get bar indices 0, 0, 1 and
    // a count of 2 each. A punch on the second slot also marks the first.
    std::map<std::pair<int, int>, int> barCounts;

    for (const auto& bar : bars)
    {
        auto& count = barCounts[{bar.sectionIndex, bar.pass}];
        count = juce::jmax (count, bar.barIndex + 1);
    }

    std::vector<BarPosition> positions;
    positions.reserve (timeline.size());

    for (const auto index : barOfSlot)
    {
        const auto& bar = bars[index];
        positions.push_back ({bar.barIndex, barCounts[{bar.sectionIndex, bar.pass}], bar.chorus, bar.punch});
    }

    return positions;
}

std::array<int, 4> walkTones (const std::vector<int>& intervals)
{
    const int third = intervals.size() > 1 ? intervals[1] : 4;
    const int fifth = intervals.size() > 2 ? intervals[2] : 7;
    // A third of 3 or less takes the minor seventh, a larger one the major sixth: {0, 3, 7} gives
    // {0, 3, 7, 10} and {0, 4, 7, 11} gives {0, 4, 7, 9}.
    return {0, third, fifth, third <= 3 ? 10 : 9};
}

std::vector<int> padVoicing (int rootClass, const std::vector<int>& intervals, int inversion)
{
    std::vector<int> home;
    home.reserve (intervals.size());

    for (const int interval : intervals)
        home.push_back (52 + pitchClassOf (rootClass + interval - 52));

    // Raises the tones below the chosen one by octaves, so that it becomes the lowest. C major
    // starts as {60, 52, 55}; inversion 0 gives 60, 64, 67 and inversion 2 gives 55, 60, 64.
    // Sorting must wait, because inversion counts in interval order. An inversion out of range
    // changes nothing.
    if (inversion >= 0 && inversion < (int)home.size())
    {
        const int floorPitch = home[(size_t)inversion];

        for (auto& pitch : home)
            while (pitch < floorPitch)
                pitch += 12;
    }

    std::vector<int> voicing;

    for (const int pitch : home)
    {
        const int clamped = clampMidi (pitch);

        // Intervals an octave apart, such as 2 and 14, fold onto one pitch, which must sound only
        // once.
        if (std::find (voicing.begin(), voicing.end(), clamped) == voicing.end())
            voicing.push_back (clamped);
    }

    std::sort (voicing.begin(), voicing.end());
    return voicing;
}

std::vector<int> voicingNear (int rootClass, const std::vector<int>& intervals, int centre)
{
    std::vector<int> pitches;
    pitches.reserve (intervals.size());

    for (const int interval : intervals)
    {
        const int c = pitchClassOf (rootClass + interval);
        // Picks the octave nearest the centre. Around 60, class 7 gives 55; class 6 is a tie
        // between 54 and 66 and goes up to 66.
        pitches.push_back (clampMidi (c + 12 * roundAway ((centre - c) / 12.0)));
    }

    return pitches;
}

std::vector<int> voiceLead (int rootClass, const std::vector<int>& intervals, const std::vector<int>& previous,
                            int centre)
{
    if (previous.empty())
        return voicingNear (rootClass, intervals, centre);

    std::vector<int> pitches;
    pitches.reserve (intervals.size());

    for (const int interval : intervals)
    {
        const int c = pitchClassOf (rootClass + interval);
        int best = c + 24;
        int bestDistance = std::numeric_limits<int>::max();

        // Tries five octaves per tone and keeps the one closest to any previous note. After {60,
        // 64, 67}, F major becomes {65, 69, 60}, in interval order and not by height.
        for (int candidate = c + 24; candidate <= c + 72; candidate += 12)
        {
            int distance = std::numeric_limits<int>::max();

            for (const int note : previous)
                distance = juce::jmin (distance, std::abs (candidate - note));

            // The strict comparison keeps the lower octave on a tie.
            if (distance < bestDistance)
            {
                bestDistance = distance;
                best = candidate;
            }
        }

        pitches.push_back (juce::jmin (best, 127));
    }

    return pitches;
}

void centreVoicing (std::vector<int>& pitches, double spread)
{
    if (pitches.empty())
        return;

    // Whole octaves keep the chord's shape. The limit of 8 bounds the work for far-off input. A
    // window narrower than an octave can be jumped over: with spread 2, a mean of 58 rises to 70,
    // and the next loop brings it back to 58 and stops.
    for (int i = 0; i < 8 && meanOf (pitches) < 64.0 - spread; ++i)
        for (auto& pitch : pitches)
            pitch += 12;

    for (int i = 0; i < 8 && meanOf (pitches) > 64.0 + spread; ++i)
        for (auto& pitch : pitches)
            pitch -= 12;

    // Clamping comes last, since doing it between shifts would bend the intervals.
    for (auto& pitch : pitches)
        pitch = clampMidi (pitch);
}

double meanOf (const std::vector<int>& values)
{
    // Avoids dividing by zero for an empty list.
    if (values.empty())
        return 0.0;

    double sum = 0.0;
    for (const int value : values)
        sum += value;

    return sum / (double)values.size();
}

} // namespace riffmill
