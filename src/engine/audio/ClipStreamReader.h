#pragma once

#include "engine/audio/AudioFile.h"

#include <atomic>
#include <memory>
#include <vector>

namespace engine
{
class AudioFileManager;

/** The playback graph's source of audio from a file.

    Live (asynchronous) readers: the "Audio file reader" thread decodes fixed blocks around the published read
    position (10 s ahead, 2 s behind, and the start of a loop) into a pool allocated at construction, and publishes
    each by an atomic block index. The audio thread copies from published blocks only; a block that is not there
    gives silence and counts an underrun. Files short enough to fit the pool are held whole.

    Synchronous readers (offline renders) decode what they are asked for on the calling thread, so they never miss.

    Construction, prime() and destruction on the message thread; readFrames and setReadPosition on the audio (or
    render) thread; fillSomeBlocks on the reader thread.
*/
class ClipStreamReader
{
public:
    static constexpr int blockFrames = 32768;

    ClipStreamReader (AudioFileManager&, const juce::File&, bool synchronous);
    ~ClipStreamReader();

    bool isValid() const noexcept { return info.isValid(); }
    const AudioFileInfo& getInfo() const noexcept { return info; }
    const juce::File& getFile() const noexcept { return file; }
    bool isSynchronous() const noexcept { return synchronous; }

    /** [audio] Copies frames [startFrame, startFrame + numFrames) of the file into two channels (a mono file
        into both); frames outside the file read as silence. False when part of it was not loaded (that part is
        silent and an underrun is counted). */
    bool readFrames (juce::int64 startFrame, int numFrames, float* const* dest) noexcept;

    /** [audio] Where playback reads now, and the frame a loop jumps back to (-1 for none). */
    void setReadPosition (juce::int64 frame, juce::int64 loopStartFrame = -1) noexcept;

    /** [message] Publishes a position and waits, at most timeoutMs, until the block holding it is loaded. */
    bool prime (juce::int64 frame, int timeoutMs);

    int getNumUnderruns() const noexcept { return underruns.load(); }

    /** [reader thread] Loads at most one missing block; true when it did any work. */
    bool fillSomeBlocks();

private:
    struct Slot
    {
        juce::AudioBuffer<float> data;
        std::atomic<juce::int64> blockIndex{-1};
    };

    AudioFileManager& manager;
    const juce::File file;
    const bool synchronous;
    AudioFileInfo info;
    std::unique_ptr<juce::AudioFormatReader> reader;
    std::vector<std::unique_ptr<Slot>> slots;
    juce::int64 numBlocks = 0;
    std::atomic<juce::int64> readPosition{0}, loopStartPosition{-1};
    std::atomic<int> underruns{0};
    juce::AudioBuffer<float> syncScratch;

    const Slot* findSlot (juce::int64 block) const noexcept;
    bool isWanted (juce::int64 block, juce::int64 position, juce::int64 loopStart) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipStreamReader)
};

} // namespace engine
