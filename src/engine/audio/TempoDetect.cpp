#include "engine/audio/TempoDetect.h"

#include "engine/audio/AubioLibrary.h"
#include "engine/audio/TransientDetector.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace engine
{
namespace
{
constexpr uint_t windowSize = 1024, hopSize = 512;

struct TempoDeleter
{
    void operator() (aubio_tempo_t* t) const { AubioLibrary::get().deleteTempo (t); }
};

struct VectorDeleter
{
    void operator() (fvec_t* v) const { AubioLibrary::get().deleteVector (v); }
};

struct Intervals
{
    double median = 0.0, spread = 1.0;
};

double quantile (const std::vector<double>& sorted, double q)
{
    const auto position = q * (double)(sorted.size() - 1);
    const auto below = (size_t)position;
    const auto above = std::min (below + 1, sorted.size() - 1);
    return sorted[below] + (position - (double)below) * (sorted[above] - sorted[below]);
}

Intervals measure (const juce::Array<double>& times)
{
    std::vector<double> gaps;

    for (int i = 1; i < times.size(); ++i)
        gaps.push_back (times[i] - times[i - 1]);

    if (gaps.empty())
        return {};

    std::sort (gaps.begin(), gaps.end());
    const auto median = quantile (gaps, 0.5);

    if (median <= 0.0)
        return {};

    return {median, (quantile (gaps, 0.75) - quantile (gaps, 0.25)) / median};
}

/** The interval that best fits every time, each counted at its nearest whole number of intervals from the first:
    the times of beats and onsets fall on hops, so a median of their gaps is off by up to a hop. */
double fitInterval (const juce::Array<double>& times, double interval)
{
    double sumX = 0, sumY = 0, sumXX = 0, sumXY = 0;
    const auto n = (double)times.size();

    for (const auto t : times)
    {
        const auto x = std::round ((t - times.getFirst()) / interval);
        sumX += x;
        sumY += t;
        sumXX += x * x;
        sumXY += x * t;
    }

    const auto denominator = n * sumXX - sumX * sumX;

    if (denominator <= 0.0)
        return interval;

    const auto slope = (n * sumXY - sumX * sumY) / denominator;
    return std::abs (slope / interval - 1.0) < 0.1 ? slope : interval;
}
/** The share of the beats with an onset within 60 ms: the tracker keeps a steady beat going through a tone or
    noise too, where nothing in the sound marks it. */
double onsetSupport (const juce::Array<double>& beats, const juce::Array<double>& onsets)
{
    if (beats.isEmpty())
        return 0.0;

    int supported = 0;

    for (const auto beat : beats)
    {
        const auto* next = std::lower_bound (onsets.begin(), onsets.end(), beat - 0.06);
        supported += next != onsets.end() && *next <= beat + 0.06 ? 1 : 0;
    }

    return (double)supported / beats.size();
}
} // namespace

TempoDetect::Result TempoDetect::fromTimes (const juce::Array<double>& beats, const juce::Array<double>& onsets)
{
    Result result;

    if (beats.size() < 2)
        return result;

    auto chosen = beats;
    auto intervals = measure (beats);
    const auto onsetIntervals = measure (onsets);

    // On a steady click the tracker's beats fall on clicks but skip some, or lock on to every second or third:
    // steady onsets under most of the beats give the interval instead.
    if (onsets.size() >= minBeats && onsetIntervals.spread < maxSpread && onsetIntervals.median > 0.0 &&
        onsetSupport (beats, onsets) >= minOnsetSupport)
    {
        chosen = onsets;
        intervals = onsetIntervals;
    }

    const auto interval = fitInterval (chosen, intervals.median);
    const auto support = onsetSupport (chosen, onsets);
    result.bpm = interval > 0.0 ? 60.0 / interval : 0.0;
    result.confidence = (float)juce::jlimit (0.0, 1.0, (1.0 - intervals.spread) * support);
    result.ok = chosen.size() >= minBeats && intervals.spread < maxSpread && support >= minOnsetSupport &&
                result.bpm >= minBpm && result.bpm <= maxBpm;
    return result;
}

juce::Array<double> TempoDetect::findOnsets (juce::AudioFormatReader& reader, juce::Range<juce::int64> samples,
                                            const std::function<bool()>& shouldStop)
{
    // With 1024 frames every 512 the detector misses most clicks of a steady click track.
    return detectTransients (reader, samples, shouldStop, 512, 256);
}

TempoDetect::Result TempoDetect::detect (juce::AudioFormatReader& reader, juce::Range<juce::int64> samples,
                                         const std::function<bool()>& shouldStop)
{
    const auto& lib = AubioLibrary::get();

    if (reader.sampleRate <= 0.0 || !lib.loaded)
        return {};

    samples = samples.getIntersectionWith ({0, reader.lengthInSamples});
    std::unique_ptr<aubio_tempo_t, TempoDeleter> tempo (
        lib.newTempo ("default", windowSize, hopSize, (uint_t)juce::roundToInt (reader.sampleRate)));

    if (tempo == nullptr)
        return {};

    std::unique_ptr<fvec_t, VectorDeleter> output (lib.newVector (2));
    const auto rangeStart = (double)samples.getStart() / reader.sampleRate;
    juce::Array<double> beats;

    const auto finished = forEachMonoHop (reader, samples, hopSize, shouldStop,
                                          [&] (fvec_t& hop, juce::int64)
                                          {
                                              lib.detectBeat (tempo.get(), &hop, output.get());

                                              if (output->data[0] != 0.0f)
                                                  beats.add (rangeStart + (double)lib.lastBeat (tempo.get()));
                                          });

    if (!finished)
        return {};

    const auto onsets = findOnsets (reader, samples, shouldStop);

    if (shouldStop != nullptr && shouldStop())
        return {};

    return fromTimes (beats, onsets);
}

} // namespace engine
