/*
 * Looks up a set of aubio functions at run time and feeds a reader's samples to a callback as mono
 * hops. AubioLibrary::get fills one table on its first call and hands out that same table
 * afterwards. forEachMonoHop checks the table's loaded flag before it makes a vector, and
 * VectorDeleter frees that vector through the same table. Other callers must check loaded too, as
 * the pointers may be null.
 */
#include "engine/audio/AubioLibrary.h"

#include <juce_core/juce_core.h>

#include <dlfcn.h>

#include <type_traits>

namespace engine
{

const AubioLibrary& AubioLibrary::get()
{
    // A function-local static is initialised once even if several threads arrive together: the
    // others wait for the lambda, so none sees a half-filled table.
    static const AubioLibrary library = []
    {
        AubioLibrary functions;
        void* const handle = dlopen ("libaubio.so.5", RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
        {
            const auto* reason = dlerror();
            juce::Logger::writeToLog ("Onset and tempo detection are off: libaubio.so.5 could not be loaded (" +
                                      juce::String::fromUTF8 (reason != nullptr ? reason : "no reason given") + ").");
            return functions;
        }

        const auto take = [handle] (auto& function, const char* name)
        {
            // dlsym gives an untyped address; the cast takes its type from the member being
            // filled, so the signature comes from aubio's own header.
            function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (dlsym (handle, name));
            return function != nullptr;
        };

        // The chain stops at the first name not found and leaves the later pointers null, so
        // loaded is true only when the whole table is filled.
        functions.loaded =
            take (functions.newOnset, "new_aubio_onset") && take (functions.deleteOnset, "del_aubio_onset") &&
            take (functions.setOnsetThreshold, "aubio_onset_set_threshold") &&
            take (functions.setOnsetMinimumInterval, "aubio_onset_set_minioi_s") &&
            take (functions.detectOnset, "aubio_onset_do") && take (functions.lastOnset, "aubio_onset_get_last_s") &&
            take (functions.newTempo, "new_aubio_tempo") && take (functions.deleteTempo, "del_aubio_tempo") &&
            take (functions.detectBeat, "aubio_tempo_do") && take (functions.lastBeat, "aubio_tempo_get_last_s") &&
            take (functions.tempoConfidence, "aubio_tempo_get_confidence") &&
            take (functions.newVector, "new_fvec") && take (functions.deleteVector, "del_fvec");

        if (!functions.loaded)
            juce::Logger::writeToLog ("Onset and tempo detection are off: libaubio.so.5 lacks a function they use.");

        return functions;
    }();

    return library;
}

namespace
{
struct VectorDeleter
{
    void operator() (fvec_t* v) const { AubioLibrary::get().deleteVector (v); }
};
} // namespace

bool forEachMonoHop (juce::AudioFormatReader& reader, juce::Range<juce::int64> samples, uint_t hopSize,
                     const std::function<bool()>& shouldStop,
                     const std::function<void (fvec_t& hop, juce::int64 firstFrame)>& hop)
{
    const auto& lib = AubioLibrary::get();

    if (!lib.loaded || hopSize == 0)
        return false;

    samples = samples.getIntersectionWith ({0, reader.lengthInSamples});
    const auto channels = (int)juce::jmax (1u, reader.numChannels);
    std::unique_ptr<fvec_t, VectorDeleter> input (lib.newVector (hopSize));
    constexpr int blockHops = 64;
    // A block is a whole number of hops, so only the last read can end in a partial one. A hop of
    // 512 gives reads of 32768 frames.
    juce::AudioBuffer<float> block (channels, (int)hopSize * blockHops);

    for (auto start = samples.getStart(); start < samples.getEnd(); start += block.getNumSamples())
    {
        if (shouldStop != nullptr && shouldStop())
            return false;

        const auto frames = (int)juce::jmin ((juce::int64)block.getNumSamples(), samples.getEnd() - start);
        // The last read may fill only part of the buffer, yet whole hops are taken from it. For
        // 1000 frames and a hop of 512, the second hop has 488 real frames and 24 of these zeros.
        block.clear();
        reader.read (&block, 0, frames, start, true, channels > 1);

        for (int first = 0; first < frames; first += (int)hopSize)
        {
            for (uint_t i = 0; i < hopSize; ++i)
            {
                float sum = 0.0f;

                for (int c = 0; c < channels; ++c)
                    sum += block.getSample (c, first + (int)i);

                input->data[i] = sum / (float)channels;
            }

            hop (*input, start + first);
        }
    }

    return true;
}

} // namespace engine
