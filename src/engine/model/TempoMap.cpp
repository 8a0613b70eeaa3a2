/*
 * Converts between seconds, beats and bars for a list of tempo points and time signatures. The
 * constructor repairs and sorts its input, then cuts the tempo curve into ramps on which BPM is
 * linear in beats, and finally lays out the time signature sections, which need the ramps for
 * their start times. Queries change nothing: they find the ramp or section by binary search and
 * evaluate a closed formula inside it. The ramps, their beats and their times are parallel arrays
 * sharing one index.
 */
#include "engine/model/TempoMap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine
{

namespace
{
// Below this slope a ramp is treated as constant, which avoids dividing by (almost) zero.
constexpr double flatSlope = 1.0e-12;

// Seconds taken by deltaBeats on a ramp starting at bpm with slope k (BPM per beat).
inline double secondsOnRamp (double k, double deltaBeats, double bpm) noexcept
{
    if (std::abs (k) < flatSlope)
        return 60.0 * deltaBeats / bpm;

    // Integral of 60 / (bpm + k * b) over the beats; log1p stays accurate for small slopes. From
    // 60 to 120 BPM over 4 beats, k is 15 and the result is 4 * ln 2, about 2.77 seconds.
    return (60.0 / k) * std::log1p (k * deltaBeats / bpm);
}

// Beats covered in deltaSeconds on a ramp starting at bpm with slope k.
inline double beatsOnRamp (double k, double deltaSeconds, double bpm) noexcept
{
    if (std::abs (k) < flatSlope)
        return deltaSeconds * bpm / 60.0;

    // Exact inverse of secondsOnRamp: with bpm 60 and k 15, 2.77 seconds give back 4 beats.
    return (bpm / k) * std::expm1 (k * deltaSeconds / 60.0);
}

// Converting an out-of-range double to int is undefined, hence the clamp. Half the int range also
// lets the difference of two bar indices fit in an int.
inline int toBarIndex (double bars) noexcept
{
    constexpr double limit = (double)std::numeric_limits<int>::max() / 2;
    return (int)std::clamp (bars, -limit, limit);
}

// Index of the last element <= value, or 0 when there is none. (A branchless search measured twice as slow here:
// each probe then waits for the previous load, where the branchy one runs ahead speculatively.)
inline int lastAtOrBefore (const std::vector<double>& sorted, double value) noexcept
{
    // upper_bound passes over equal elements, so the last duplicate wins: in {0, 4, 4, 8} the
    // value 4 gives index 2.
    const auto it = std::upper_bound (sorted.begin(), sorted.end(), value);
    return std::max (0, (int)(it - sorted.begin()) - 1);
}
} // namespace

//======================================================================================================================
double TempoMap::sanitiseBpm (double bpm) noexcept
{
    // Infinity also becomes the default, not the nearest limit.
    if (!std::isfinite (bpm))
        return defaultBpm;

    return std::clamp (bpm, minBpm, maxBpm);
}

float TempoMap::sanitiseCurve (float curve) noexcept
{
    // Only NaN needs its own case; infinities clamp to -1 or 1.
    if (std::isnan (curve))
        return 1.0f;

    return std::clamp (curve, -1.0f, 1.0f);
}

int TempoMap::sanitiseNumerator (int numerator) noexcept
{
    return std::clamp (numerator, 1, maxNumerator);
}

// Rounds to the nearest power of two up to 32. The <= sends ties upwards: 3 becomes 4 and 6
// becomes 8.
int TempoMap::sanitiseDenominator (int denominator) noexcept
{
    const int d = std::clamp (denominator, 1, 32);
    int best = 1;

    for (int allowed = 1; allowed <= 32; allowed *= 2)
        if (std::abs (d - allowed) <= std::abs (d - best))
            best = allowed;

    return best;
}

double TempoMap::sanitiseStartBeat (double beat) noexcept
{
    if (!std::isfinite (beat) || beat < 0.0)
        return 0.0;

    return beat;
}

//======================================================================================================================
TempoMap::TempoMap()
    : TempoMap ({}, {})
{
}

TempoMap::TempoMap (std::vector<TempoPoint> tempos, std::vector<TimeSigPoint> timeSigs)
{
    // Guarantees at least one point and so at least one ramp, which lets the queries use
    // ramps.front() unchecked.
    if (tempos.empty())
        tempos.push_back ({});

    for (auto& p : tempos)
    {
        p.startBeat = sanitiseStartBeat (p.startBeat);
        p.bpm = sanitiseBpm (p.bpm);
        p.curve = sanitiseCurve (p.curve);
    }

    // Stable, so points on the same beat keep the order given and the last of them takes effect.
    std::stable_sort (tempos.begin(), tempos.end(),
                      [] (const TempoPoint& a, const TempoPoint& b) { return a.startBeat < b.startBeat; });
    // The map has to cover beat 0. Start beats are already non-negative, so this cannot break the
    // order.
    tempos.front().startBeat = 0.0;
    tempoPoints = std::move (tempos);

    // The order matters: buildSections calls toTime, which reads the ramps.
    buildRamps();
    buildSections (std::move (timeSigs));
}

void TempoMap::buildRamps()
{
    const auto numPoints = tempoPoints.size();
    size_t numRamps = 1;

    // An upper bound for reserving: a step or straight glide takes one ramp, a curved glide
    // subRampsPerGlide, and the initial 1 is for the final point. Points without length or with
    // equal tempos may need fewer.
    for (size_t i = 0; i + 1 < numPoints; ++i)
        numRamps += isStep (tempoPoints[i].curve) || tempoPoints[i].curve == 0.0f ? 1 : (size_t)subRampsPerGlide;

    tempoPointTimes.reserve (numPoints);
    ramps.reserve (numRamps);
    rampBeats.reserve (numRamps);
    rampTimes.reserve (numRamps);
    double time = 0.0;

    auto addRamp = [this] (double beat0, double time0, double bpm0, double k)
    {
        ramps.push_back ({beat0, time0, bpm0, k});
        rampBeats.push_back (beat0);
        rampTimes.push_back (time0);
    };

    for (size_t i = 0; i < numPoints; ++i)
    {
        const auto& p = tempoPoints[i];
        // Recorded even for points that get no ramp, so the indices match tempoPoints.
        tempoPointTimes.push_back (time);

        if (i + 1 == numPoints)
        {
            // The last tempo holds without end, so every later position falls on this ramp.
            addRamp (p.startBeat, time, p.bpm, 0.0);
            break;
        }

        const auto& next = tempoPoints[i + 1];
        const double length = next.startBeat - p.startBeat;

        if (length <= 0.0)
            continue; // a later point at the same beat takes over at once

        if (isStep (p.curve) || p.bpm == next.bpm)
        {
            addRamp (p.startBeat, time, p.bpm, 0.0);
            time += secondsOnRamp (0.0, length, p.bpm);
        }
        else if (p.curve == 0.0f)
        {
            // BPM gained per beat: 120 to 140 over 8 beats gives 2.5.
            const double k = (next.bpm - p.bpm) / length;
            addRamp (p.startBeat, time, p.bpm, k);
            time += secondsOnRamp (k, length, p.bpm);
        }
        else
        {
            // bpm = P0 + (P1 - P0) s(x), s(x) = (e^{ax} - 1) / (e^a - 1), sampled at 33 equally spaced beats.
            const double a = 6.0 * (double)p.curve;
            // a is not zero here, since a zero curve took the branch above; otherwise this would
            // divide by zero. With a curve of 0.5, a is 3, and halfway from 100 to 200 BPM the
            // tempo is about 118: positive curves do most of their change late, negative ones
            // early.
            const double rise = (next.bpm - p.bpm) / std::expm1 (a);
            const double subLength = length / subRampsPerGlide;
            double beat0 = p.startBeat, bpm0 = p.bpm;

            for (int j = 1; j <= subRampsPerGlide; ++j)
            {
                // The last piece ends exactly on the next point's beat and tempo, so rounding
                // leaves no gap or jump there.
                const bool last = j == subRampsPerGlide;
                const double beat1 = last ? next.startBeat : p.startBeat + subLength * j;
                const double bpm1 = last ? next.bpm : p.bpm + rise * std::expm1 (a * j / subRampsPerGlide);
                // Each piece is a straight ramp, which is what the closed formulas above can
                // evaluate.
                const double k = (bpm1 - bpm0) / (beat1 - beat0);

                addRamp (beat0, time, bpm0, k);
                time += secondsOnRamp (k, beat1 - beat0, bpm0);
                beat0 = beat1;
                bpm0 = bpm1;
            }
        }
    }
}

void TempoMap::buildSections (std::vector<TimeSigPoint> timeSigs)
{
    // As with tempos, one section has to exist, and the first is moved to beat 0.
    if (timeSigs.empty())
        timeSigs.push_back ({});

    for (auto& t : timeSigs)
    {
        t.startBeat = sanitiseStartBeat (t.startBeat);
        t.numerator = sanitiseNumerator (t.numerator);
        t.denominator = sanitiseDenominator (t.denominator);
    }

    std::stable_sort (timeSigs.begin(), timeSigs.end(),
                      [] (const TimeSigPoint& a, const TimeSigPoint& b) { return a.startBeat < b.startBeat; });
    timeSigs.front().startBeat = 0.0;

    sections.reserve (timeSigs.size());
    sectionBeats.reserve (timeSigs.size());

    for (const auto& t : timeSigs)
    {
        TimeSigSection s;
        s.startBeat = t.startBeat;
        s.startTime = toTime (t.startBeat);
        s.numerator = t.numerator;
        s.denominator = t.denominator;
        // Beats are quarter notes, so 6/8 gives 3 and 7/8 gives 3.5. The 4.0 keeps the division
        // from being an integer one.
        s.barLengthBeats = t.numerator * 4.0 / t.denominator;

        if (!sections.empty())
        {
            // A section that ends off a bar line leaves its last bar short; the next one starts a new bar.
            const auto& previous = sections.back();
            const double barsInPrevious = (s.startBeat - previous.startBeat) / previous.barLengthBeats;
            // After 4/4 from beat 0, a change at beat 10 is 2.5 bars in, so it starts bar 3 and
            // bar 2 lasts only 2 beats. The small tolerance stops a rounding error on an exact bar
            // line from adding a bar.
            s.startBar = toBarIndex (previous.startBar + std::ceil (barsInPrevious - 1.0e-9));
        }

        sections.push_back (s);
        sectionBeats.push_back (s.startBeat);
    }
}

//======================================================================================================================
int TempoMap::findRampForBeat (double beats) const noexcept
{
    return lastAtOrBefore (rampBeats, beats);
}
int TempoMap::findRampForTime (double seconds) const noexcept
{
    return lastAtOrBefore (rampTimes, seconds);
}

double TempoMap::toTime (double beats) const noexcept
{
    // Before beat 0 the first tempo extends backwards, giving negative times. The negated test is
    // also true for NaN, which keeps it out of the search.
    if (!(beats > 0.0))
        return beats * 60.0 / ramps.front().bpm0; // also passes NaN through

    const auto& r = ramps[(size_t)findRampForBeat (beats)];
    return r.time0 + secondsOnRamp (r.k, beats - r.beat0, r.bpm0);
}

double TempoMap::toBeats (double seconds) const noexcept
{
    // Mirrors toTime before zero, so the two stay inverse there.
    if (!(seconds > 0.0))
        return seconds * ramps.front().bpm0 / 60.0;

    const auto& r = ramps[(size_t)findRampForTime (seconds)];
    return r.beat0 + beatsOnRamp (r.k, seconds - r.time0, r.bpm0);
}

double TempoMap::getBpmAtBeat (double beats) const noexcept
{
    if (!(beats > 0.0))
        return ramps.front().bpm0;

    const auto& r = ramps[(size_t)findRampForBeat (beats)];
    return r.bpm0 + r.k * (beats - r.beat0);
}

double TempoMap::getBpmAt (double seconds) const noexcept
{
    if (!(seconds > 0.0))
        return ramps.front().bpm0;

    const auto& r = ramps[(size_t)findRampForTime (seconds)];
    // BPM is linear in beats, not in seconds, so the elapsed time is turned into beats first.
    return r.bpm0 + r.k * beatsOnRamp (r.k, seconds - r.time0, r.bpm0);
}

double TempoMap::getBeatsPerSecondAt (double seconds) const noexcept
{
    return getBpmAt (seconds) / 60.0;
}

//======================================================================================================================
int TempoMap::getTimeSigSectionIndexAtBeat (double beats) const noexcept
{
    return lastAtOrBefore (sectionBeats, beats);
}

const TempoMap::TimeSigSection& TempoMap::getTimeSigSectionAtBeat (double beats) const noexcept
{
    return sections[(size_t)getTimeSigSectionIndexAtBeat (beats)];
}

const TempoMap::TimeSigSection& TempoMap::getTimeSigSectionAt (double seconds) const noexcept
{
    // Goes through beats, so a time and its beat find the same section.
    return getTimeSigSectionAtBeat (toBeats (seconds));
}

BarsAndBeats TempoMap::beatsToBarsAndBeats (double beats) const noexcept
{
    if (!std::isfinite (beats))
        return {};

    const auto& s = getTimeSigSectionAtBeat (beats);
    // In 4/4 from beat 0, beat 9.5 is bar 2 with 1.5 beats, and beat -1 is bar -1 with 3 beats.
    // The tolerance puts a beat just short of a bar line into the next bar.
    const double barsIn = std::floor ((beats - s.startBeat) / s.barLengthBeats + 1.0e-9);
    const int bar = toBarIndex (s.startBar + barsIn);
    const double beatsIntoBar = beats - (s.startBeat + (bar - s.startBar) * s.barLengthBeats);

    // That tolerance can leave a tiny negative remainder, which is raised to 0.
    return {bar, std::max (0.0, beatsIntoBar)};
}

BarsAndBeats TempoMap::toBarsAndBeats (double seconds) const noexcept
{
    return beatsToBarsAndBeats (toBeats (seconds));
}

double TempoMap::toBeats (BarsAndBeats position) const noexcept
{
    // Finds the last section starting at or before the bar; bars before the first section are
    // counted back from it.
    const auto it = std::upper_bound (sections.begin(), sections.end(), position.bars,
                                      [] (int bar, const TimeSigSection& s) { return bar < s.startBar; });
    const auto& s = sections[(size_t)std::max (0, (int)(it - sections.begin()) - 1)];

    // Beats beyond the bar's length are simply added on, using this section even if they reach
    // into the next.
    return s.startBeat + ((double)position.bars - s.startBar) * s.barLengthBeats + position.beats;
}

double TempoMap::toTime (BarsAndBeats position) const noexcept
{
    return toTime (toBeats (position));
}

double TempoMap::getBarStartBeat (int barIndex) const noexcept
{
    return toBeats (BarsAndBeats{barIndex, 0.0});
}
double TempoMap::getBarStartTime (int barIndex) const noexcept
{
    return toTime (getBarStartBeat (barIndex));
}

//======================================================================================================================
int TempoMap::getTempoPointIndexAt (double seconds) const noexcept
{
    // The index refers to the sorted points, not to the order passed to the constructor. Where
    // several points share a time, the last one is returned.
    return lastAtOrBefore (tempoPointTimes, seconds);
}

int TempoMap::getTempoPointIndexAtBeat (double beats) const noexcept
{
    // Follows the same rule by beat: the last point at or before it, or point 0 for negative
    // beats.
    const auto it = std::upper_bound (tempoPoints.begin(), tempoPoints.end(), beats,
                                      [] (double b, const TempoPoint& p) { return b < p.startBeat; });
    return std::max (0, (int)(it - tempoPoints.begin()) - 1);
}

} // namespace engine
