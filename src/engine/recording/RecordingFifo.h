#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace engine
{

/** The audio a wave input hands to the recording thread: frames plus, for each pushed chunk, where it sits in the
    edit and which loop pass it belongs to, so the writer places every chunk exactly and pads what was dropped.

    Everything is allocated in the constructor. One producer (the audio thread) and one consumer (the "Recording"
    thread); a push that does not fit is dropped whole and counted, never blocking the audio thread.
*/
class RecordingFifo
{
public:
    struct Chunk
    {
        juce::int64 editSample = 0; // the edit position (device rate) of the chunk's first frame
        int numFrames = 0;
        int pass = 0; // loop pass; a change starts a new file
    };

    static constexpr int maxChunkFrames = 4096;

    RecordingFifo (int numChannels, int capacityFrames, int maxChunks = 8192);

    int getNumChannels() const noexcept { return buffer.getNumChannels(); }
    int getCapacity() const noexcept { return frames.getTotalSize() - 1; }

    /** [audio] Pushes numFrames (at most maxChunkFrames) of source from startSample; false, and counted as an
        overrun, when there is no room. */
    bool push (const juce::AudioBuffer<float>& source, int startSample, int numFrames, juce::int64 editSample,
               int pass) noexcept;

    /** [writer] Takes the next chunk into dest (which holds at least maxChunkFrames); false when none is waiting. */
    bool pop (Chunk&, juce::AudioBuffer<float>& dest) noexcept;

    bool isEmpty() const noexcept { return chunks.getNumReady() == 0; }

    /** [any] Pushes dropped because the FIFO was full, and the frames they held. */
    int getNumOverruns() const noexcept { return overruns.load(); }
    juce::int64 getNumDroppedFrames() const noexcept { return droppedFrames.load(); }

    /** [any] The most frames that were ever waiting at once. */
    int getHighestFill() const noexcept { return highestFill.load(); }

private:
    juce::AudioBuffer<float> buffer;
    juce::AbstractFifo frames;
    juce::AbstractFifo chunks;
    std::vector<Chunk> chunkStore;
    std::atomic<int> overruns{0}, highestFill{0};
    std::atomic<juce::int64> droppedFrames{0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordingFifo)
};

} // namespace engine
