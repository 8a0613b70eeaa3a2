#pragma once

#include "engine/model/BarsAndBeats.h"

#include <vector>

namespace engine
{

/** An immutable, compiled tempo and time-signature table: converts between seconds, beats and bars.

    A beat is always a quarter note and BPM always counts quarter notes; an n/d bar lasts n * 4 / d beats. The map is
    built on the message thread from the tempo sequence and then never changes, so every const member may be called
    from any thread, the audio thread included: none locks or allocates.

    Tempo between two points follows the first point's curve: exactly +1 or -1 holds the tempo and jumps at the next
    point, 0 is a straight ramp in beats, and any other value is an exponential glide evaluated as 32 straight
    sub-ramps. The last tempo holds for ever after it, and beats before 0 extrapolate with the first tempo.
*/
class TempoMap
{
public:
    /** One tempo point as the sequence holds it. */
    struct TempoPoint
    {
        double startBeat = 0.0;
        double bpm = 120.0;
        float curve = 1.0f;
    };

    /** One time-signature point as the sequence holds it. */
    struct TimeSigPoint
    {
        double startBeat = 0.0;
        int numerator = 4;
        int denominator = 4;
    };

    /** A stretch over which the tempo rises or falls linearly in beats: bpm (b) = bpm0 + k (b - beat0). */
    struct Ramp
    {
        double beat0 = 0.0;
        double time0 = 0.0;
        double bpm0 = 120.0;
        double k = 0.0;
    };

    /** A run of bars in one time signature. */
    struct TimeSigSection
    {
        double startBeat = 0.0;
        double startTime = 0.0;
        int startBar = 0;
        int numerator = 4;
        int denominator = 4;
        double barLengthBeats = 4.0;
    };

    static constexpr double minBpm = 20.0;
    static constexpr double maxBpm = 300.0;
    static constexpr double defaultBpm = 120.0;
    static constexpr int maxNumerator = 32;
    static constexpr int subRampsPerGlide = 32;

    /** 120 BPM and 4/4 from beat 0. */
    TempoMap();

    /** Builds a map from points in any order. Values are repaired the way loading repairs them (see the sanitise
        functions), points are sorted by beat keeping the given order for equal beats, and the first point of each list
        is taken to start at beat 0. An empty list means the default (120 BPM, 4/4). */
    TempoMap (std::vector<TempoPoint> tempos, std::vector<TimeSigPoint> timeSigs);

    //==================================================================================================================
    double toBeats (double seconds) const noexcept;
    double toTime (double beats) const noexcept;

    BarsAndBeats toBarsAndBeats (double seconds) const noexcept;
    BarsAndBeats beatsToBarsAndBeats (double beats) const noexcept;
    double toBeats (BarsAndBeats) const noexcept;
    double toTime (BarsAndBeats) const noexcept;

    double getBarStartBeat (int barIndex) const noexcept;
    double getBarStartTime (int barIndex) const noexcept;

    double getBpmAt (double seconds) const noexcept;
    double getBpmAtBeat (double beats) const noexcept;
    double getBeatsPerSecondAt (double seconds) const noexcept;

    /** The section in force at a beat: the last that starts at or before it, else the first. */
    const TimeSigSection& getTimeSigSectionAtBeat (double beats) const noexcept;
    const TimeSigSection& getTimeSigSectionAt (double seconds) const noexcept;
    int getTimeSigSectionIndexAtBeat (double beats) const noexcept;

    //==================================================================================================================
    /** The tempo points after repair, sorted, the first at beat 0. */
    const std::vector<TempoPoint>& getTempoPoints() const noexcept { return tempoPoints; }

    /** The start time of each repaired tempo point, in the same order. */
    const std::vector<double>& getTempoPointTimes() const noexcept { return tempoPointTimes; }

    /** Index of the tempo point in force at a time: the last starting at or before it, else 0. */
    int getTempoPointIndexAt (double seconds) const noexcept;
    int getTempoPointIndexAtBeat (double beats) const noexcept;

    const std::vector<TimeSigSection>& getTimeSigSections() const noexcept { return sections; }
    const std::vector<Ramp>& getRamps() const noexcept { return ramps; }

    //==================================================================================================================
    /** BPM limited to 20..300; NaN and infinities read as 120. */
    static double sanitiseBpm (double bpm) noexcept;
    /** Curve limited to -1..1; NaN reads as 1 (a step). */
    static float sanitiseCurve (float curve) noexcept;
    /** Numerator limited to 1..32. */
    static int sanitiseNumerator (int numerator) noexcept;
    /** Denominator snapped to the nearest of 1, 2, 4, 8, 16 and 32 (ties go up: 3 reads as 4, 6 as 8). */
    static int sanitiseDenominator (int denominator) noexcept;
    /** A start beat of a point: NaN and infinities read as 0, negative beats as 0. */
    static double sanitiseStartBeat (double beat) noexcept;

    /** True when the curve holds the tempo up to the next point instead of gliding. */
    static bool isStep (float curve) noexcept { return curve >= 1.0f || curve <= -1.0f; }

private:
    std::vector<TempoPoint> tempoPoints;
    std::vector<double> tempoPointTimes;
    std::vector<Ramp> ramps;
    std::vector<double> rampBeats, rampTimes; // copies of beat0 and time0, for cache-friendly searching
    std::vector<TimeSigSection> sections;
    std::vector<double> sectionBeats;

    void buildRamps();
    void buildSections (std::vector<TimeSigPoint>);
    int findRampForBeat (double beats) const noexcept;
    int findRampForTime (double seconds) const noexcept;
};

} // namespace engine
