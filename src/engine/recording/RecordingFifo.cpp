/*
 * Carries audio from one pushing thread to one popping thread through two linked queues, one of
 * sample frames and one of chunk records that say how many frames belong together and where they
 * sit. push fills the frames first and then the record; pop goes the other way, so both queues
 * have to advance by the same amounts.
 */
#include "engine/recording/RecordingFifo.h"

namespace engine
{

// An AbstractFifo holds one item less than its size, hence the extra frame. The minimum of
// maxChunkFrames lets the largest chunk fit into an empty FIFO.
RecordingFifo::RecordingFifo (int numChannels, int capacityFrames, int maxChunks)
    : buffer (juce::jmax (1, numChannels), juce::jmax (maxChunkFrames, capacityFrames) + 1)
    , frames (juce::jmax (maxChunkFrames, capacityFrames) + 1)
    , chunks (juce::jmax (2, maxChunks))
    , chunkStore ((size_t)juce::jmax (2, maxChunks))
{
    buffer.clear();
}

bool RecordingFifo::push (const juce::AudioBuffer<float>& source, int startSample, int numFrames,
                          juce::int64 editSample, int pass) noexcept
{
    numFrames = juce::jmin (numFrames, maxChunkFrames, source.getNumSamples() - startSample);

    if (numFrames <= 0)
        return true;

    // Both queues are checked before either is touched, so a refused push leaves no frames behind
    // without a record.
    if (frames.getFreeSpace() < numFrames || chunks.getFreeSpace() < 1)
    {
        overruns.fetch_add (1);
        droppedFrames.fetch_add (numFrames);
        return false;
    }

    const auto channels = juce::jmin (buffer.getNumChannels(), source.getNumChannels());

    {
        // The frames are committed before their chunk, so the reader never sees a chunk without its frames.
        const auto scope = frames.write (numFrames);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            // A source with fewer channels than the FIFO has its last channel repeated, so mono
            // input fills both sides of a stereo FIFO.
            const auto* from = source.getReadPointer (ch < channels ? ch : channels - 1, startSample);

            if (scope.blockSize1 > 0)
                buffer.copyFrom (ch, scope.startIndex1, from, scope.blockSize1);

            if (scope.blockSize2 > 0)
                buffer.copyFrom (ch, scope.startIndex2, from + scope.blockSize1, scope.blockSize2);
        }
    }

    const auto chunkScope = chunks.write (1);
    chunkStore[(size_t)(chunkScope.blockSize1 > 0 ? chunkScope.startIndex1 : chunkScope.startIndex2)] =
        Chunk{editSample, numFrames, pass};

    const auto fill = frames.getNumReady();

    // Raises the maximum without a lock: a failed exchange reloads seen, and the loop ends once
    // seen is at least fill.
    for (auto seen = highestFill.load(); fill > seen && !highestFill.compare_exchange_weak (seen, fill);)
    {
    }

    return true;
}

bool RecordingFifo::pop (Chunk& chunk, juce::AudioBuffer<float>& dest) noexcept
{
    if (chunks.getNumReady() < 1)
        return false;

    {
        const auto chunkScope = chunks.read (1);
        chunk = chunkStore[(size_t)(chunkScope.blockSize1 > 0 ? chunkScope.startIndex1 : chunkScope.startIndex2)];
    }

    // The frames were written before the chunk was, so they are there.
    const auto n = juce::jmin (chunk.numFrames, dest.getNumSamples());
    // Consumes the whole chunk even when dest is shorter; otherwise the leftover frames would be
    // taken for the start of the next chunk.
    const auto scope = frames.read (chunk.numFrames);

    for (int ch = 0; ch < juce::jmin (dest.getNumChannels(), buffer.getNumChannels()); ++ch)
    {
        // A chunk that wraps comes in two parts: with n 1000 and 300 frames before the end, 300
        // are copied and then 700 from the start.
        const auto first = juce::jmin (scope.blockSize1, n);

        if (first > 0)
            dest.copyFrom (ch, 0, buffer, ch, scope.startIndex1, first);

        if (n - first > 0)
            dest.copyFrom (ch, first, buffer, ch, scope.startIndex2, n - first);
    }

    chunk.numFrames = n;
    return true;
}

} // namespace engine
