#include "engine/audio/TransientDetector.h"

#include "platform/CallSlot.h"

#include <aubio/aubio.h>
#include <dlfcn.h>

#include <memory>
#include <type_traits>

namespace engine
{
namespace
{
constexpr uint_t windowSize = 1024, hopSize = 512;

/** aubio's functions, taken from the library by the first search. Linked in, aubio and the hundred-odd libraries
    it pulls in would be loaded at every start of the program, before main(), for a feature most runs never use. */
struct Aubio
{
    decltype (&new_aubio_onset) newOnset = nullptr;
    decltype (&del_aubio_onset) deleteOnset = nullptr;
    decltype (&aubio_onset_set_threshold) setThreshold = nullptr;
    decltype (&aubio_onset_set_minioi_s) setMinimumInterval = nullptr;
    decltype (&aubio_onset_do) detect = nullptr;
    decltype (&aubio_onset_get_last_s) lastOnset = nullptr;
    decltype (&new_fvec) newVector = nullptr;
    decltype (&del_fvec) deleteVector = nullptr;
    bool loaded = false;
};

/** Loaded once for the process and never unloaded; when the library or a function is missing, loaded is false. */
const Aubio& aubio()
{
    static const Aubio library = []
    {
        Aubio functions;
        void* const handle = dlopen ("libaubio.so.5", RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
        {
            const auto* reason = dlerror();
            juce::Logger::writeToLog ("Transient detection is off: libaubio.so.5 could not be loaded (" +
                                      juce::String::fromUTF8 (reason != nullptr ? reason : "no reason given") + ").");
            return functions;
        }

        const auto take = [handle] (auto& function, const char* name)
        {
            function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (dlsym (handle, name));
            return function != nullptr;
        };

        functions.loaded =
            take (functions.newOnset, "new_aubio_onset") && take (functions.deleteOnset, "del_aubio_onset") &&
            take (functions.setThreshold, "aubio_onset_set_threshold") &&
            take (functions.setMinimumInterval, "aubio_onset_set_minioi_s") &&
            take (functions.detect, "aubio_onset_do") && take (functions.lastOnset, "aubio_onset_get_last_s") &&
            take (functions.newVector, "new_fvec") && take (functions.deleteVector, "del_fvec");
        return functions;
    }();

    return library;
}

struct OnsetDeleter
{
    void operator() (aubio_onset_t* o) const { aubio().deleteOnset (o); }
};

struct VectorDeleter
{
    void operator() (fvec_t* v) const { aubio().deleteVector (v); }
};
} // namespace

juce::Array<double> detectTransients (juce::AudioFormatReader& reader, const std::function<bool()>& shouldStop)
{
    juce::Array<double> times;
    const auto channels = (int)juce::jmax (1u, reader.numChannels);

    if (reader.sampleRate <= 0.0 || reader.lengthInSamples <= 0 || !aubio().loaded)
        return times;

    const auto& lib = aubio();
    std::unique_ptr<aubio_onset_t, OnsetDeleter> onset (
        lib.newOnset ("hfc", windowSize, hopSize, (uint_t)juce::roundToInt (reader.sampleRate)));

    if (onset == nullptr)
        return times;

    lib.setThreshold (onset.get(), 0.3f);
    lib.setMinimumInterval (onset.get(), 0.05f);

    std::unique_ptr<fvec_t, VectorDeleter> input (lib.newVector (hopSize)), output (lib.newVector (2));
    constexpr int blockHops = 64; // read 32,768 frames at a time
    juce::AudioBuffer<float> block (channels, (int)hopSize * blockHops);

    for (juce::int64 start = 0; start < reader.lengthInSamples; start += block.getNumSamples())
    {
        if (zell::askSlot (shouldStop, false))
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

            lib.detect (onset.get(), input.get(), output.get());

            if (output->data[0] != 0.0f)
            {
                const auto t = (double)lib.lastOnset (onset.get());

                if (times.isEmpty() || t > times.getLast())
                    times.add (t);
            }
        }
    }

    return times;
}

} // namespace engine
