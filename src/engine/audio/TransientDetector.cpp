#include "engine/audio/TransientDetector.h"

#include <aubio/aubio.h>

#include <memory>

namespace engine
{
namespace
{
constexpr uint_t windowSize = 1024, hopSize = 512;

struct OnsetDeleter
{
    void operator() (aubio_onset_t* o) const { del_aubio_onset (o); }
};

struct VectorDeleter
{
    void operator() (fvec_t* v) const { del_fvec (v); }
};
} // namespace

juce::Array<double> detectTransients (juce::AudioFormatReader& reader, const std::function<bool()>& shouldStop)
{
    juce::Array<double> times;
    const auto channels = (int)juce::jmax (1u, reader.numChannels);

    if (reader.sampleRate <= 0.0 || reader.lengthInSamples <= 0)
        return times;

    std::unique_ptr<aubio_onset_t, OnsetDeleter> onset (
        new_aubio_onset ("hfc", windowSize, hopSize, (uint_t)juce::roundToInt (reader.sampleRate)));

    if (onset == nullptr)
        return times;

    aubio_onset_set_threshold (onset.get(), 0.3f);
    aubio_onset_set_minioi_s (onset.get(), 0.05f);

    std::unique_ptr<fvec_t, VectorDeleter> input (new_fvec (hopSize)), output (new_fvec (2));
    constexpr int blockHops = 64; // read 32,768 frames at a time
    juce::AudioBuffer<float> block (channels, (int)hopSize * blockHops);

    for (juce::int64 start = 0; start < reader.lengthInSamples; start += block.getNumSamples())
    {
        if (shouldStop && shouldStop())
            break;

        const auto frames = (int)juce::jmin ((juce::int64)block.getNumSamples(), reader.lengthInSamples - start);
        block.clear();
        reader.read (&block, 0, frames, start, true, channels > 1);

        for (int hop = 0; hop * (int)hopSize < frames; ++hop)
        {
            for (uint_t i = 0; i < hopSize; ++i)
            {
                const auto frame = hop * (int)hopSize + (int)i;
                float sum = 0.0f;

                for (int c = 0; c < channels; ++c)
                    sum += block.getSample (c, frame);

                input->data[i] = sum / (float)channels;
            }

            aubio_onset_do (onset.get(), input.get(), output.get());

            if (output->data[0] != 0.0f)
            {
                const auto t = (double)aubio_onset_get_last_s (onset.get());

                if (times.isEmpty() || t > times.getLast())
                    times.add (t);
            }
        }
    }

    return times;
}

} // namespace engine
