/*
 * Feeds a mono mix hop by hop to an aubio onset detector and collects the onset times in seconds.
 * The overload without a range passes the whole file's range to the other one, which does the
 * work. The detector and its output vector are held by unique_ptrs whose deleters call back into
 * the library.
 */
#include "engine/audio/TransientDetector.h"

#include "engine/audio/AubioLibrary.h"

#include <memory>

namespace engine
{
namespace
{
struct OnsetDeleter
{
    void operator() (aubio_onset_t* o) const { AubioLibrary::get().deleteOnset (o); }
};

struct VectorDeleter
{
    void operator() (fvec_t* v) const { AubioLibrary::get().deleteVector (v); }
};
} // namespace

juce::Array<double> detectTransients (juce::AudioFormatReader& reader, const std::function<bool()>& shouldStop)
{
    return detectTransients (reader, {0, reader.lengthInSamples}, shouldStop);
}

juce::Array<double> detectTransients (juce::AudioFormatReader& reader, juce::Range<juce::int64> samples,
                                      const std::function<bool()>& shouldStop, int windowSize, int hopSize)
{
    juce::Array<double> times;
    const auto& lib = AubioLibrary::get();

    if (reader.sampleRate <= 0.0 || reader.lengthInSamples <= 0 || !lib.loaded || hopSize <= 0 ||
        windowSize < hopSize)
        return times;

    std::unique_ptr<aubio_onset_t, OnsetDeleter> onset (
        lib.newOnset ("hfc", (uint_t)windowSize, (uint_t)hopSize, (uint_t)juce::roundToInt (reader.sampleRate)));

    if (onset == nullptr)
        return times;

    lib.setOnsetThreshold (onset.get(), 0.3f);
    lib.setOnsetMinimumInterval (onset.get(), 0.05f);
    std::unique_ptr<fvec_t, VectorDeleter> output (lib.newVector (2));
    // The detector counts time from the first hop it is given, so the range's start is added back:
    // at 48000 Hz, a range from sample 96000 adds 2.0 s.
    const auto rangeStart = (double)samples.getStart() / reader.sampleRate;

    forEachMonoHop (reader, samples, (uint_t)hopSize, shouldStop,
                    [&] (fvec_t& hop, juce::int64)
                    {
                        lib.detectOnset (onset.get(), &hop, output.get());

                        if (output->data[0] != 0.0f)
                        {
                            const auto t = rangeStart + (double)lib.lastOnset (onset.get());

                            // Taking strictly later times alone keeps the list ascending and free
                            // of duplicates, which the binary search over onsets in TempoDetect
                            // needs.
                            if (times.isEmpty() || t > times.getLast())
                                times.add (t);
                        }
                    });

    return times;
}

} // namespace engine
