#pragma once

#include "engine/audio/AudioFile.h"

#include <array>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace engine
{
class AudioFileManager;
class SharedAudioFile;
struct DecodedBlock;

/** The playback graph's source of audio from a file, one per clip.

    Every reader of a file shares the manager's one decoder of it (SharedAudioFile). Live (asynchronous) readers
    hold decoded blocks only while playback is near: the clip's node publishes, each block, the source frames the
    read-ahead window will reach (10 s ahead of the playhead, 2 s behind, continued at the transport loop's start),
    and the "Audio file reader" thread loads those blocks from the manager's shared pool (a block that several clips
    of one file want is decoded once) and gives back the rest. Each block takes a pool block per channel of the file,
    so a mono file takes one. The audio thread copies from published blocks only; a block that is not there gives
    silence and counts an underrun.

    Synchronous readers (offline renders) decode what they are asked for on the calling thread, so they never miss.
    They decode a large run of frames at once and serve the graph's small blocks from it, so a render reads its
    files in few, large reads.

    Construction, requestWindow, prime and destruction on the message thread; readFrames and setWindow on the audio
    (or render) thread; fillSomeBlocks on the reader thread.
*/
class ClipStreamReader
{
public:
    static constexpr int blockFrames = 32768;
    static constexpr double secondsAhead = 10.0, secondsBehind = 2.0;

    /** Blocks due sooner than this are loaded, for every reader, before any block due later. */
    static constexpr double urgentSeconds = 1.0;

    /** The source frames a clip will read soon: up to six ranges, the soonest first, each with the seconds of
        playback before its first frame is needed. */
    struct Window
    {
        struct Range
        {
            juce::int64 start = 0, end = 0;
            double leadSeconds = 0.0;
        };

        static constexpr int maxRanges = 6;
        std::array<Range, maxRanges> ranges{};
        int numRanges = 0;

        /** Adds [start, end) unless it is empty or the window is full. */
        void add (juce::int64 start, juce::int64 end, double leadSeconds) noexcept;
        bool isEmpty() const noexcept { return numRanges == 0; }
        bool operator== (const Window&) const noexcept;
    };

    ClipStreamReader (AudioFileManager&, const juce::File&, bool synchronous);
    ~ClipStreamReader();

    bool isValid() const noexcept { return source != nullptr; }
    const AudioFileInfo& getInfo() const noexcept { return info; }
    const juce::File& getFile() const noexcept { return file; }
    bool isSynchronous() const noexcept { return synchronous; }

    /** Whether the file on disk is still the one this reader decodes. */
    bool isUpToDate() const;

    /** [audio] Copies frames [startFrame, startFrame + numFrames) of the file into two channels (a mono file
        into both); frames outside the file read as silence. False when part of it was not loaded (that part is
        silent and an underrun is counted). */
    bool readFrames (juce::int64 startFrame, int numFrames, float* const* dest) noexcept;

    /** [audio] The frames playback wants loaded from now on; every block outside the window goes back to the pool.
        Publishing the same window again costs nothing. afterJump: the first window after a start, a relocation or
        a loop wrap, which ends a request. */
    void setWindow (const Window&, bool afterJump = false) noexcept;

    /** [message] Asks for a window ahead of playback (a start or a jump about to happen): its blocks are wanted,
        before those playback asks for, until playback jumps next. Returns at once. */
    void requestWindow (const Window&);

    /** [message] Waits, at most timeoutMs, until the block holding a frame is loaded; true at once for a frame
        outside the file. */
    bool waitUntilLoaded (juce::int64 frame, int timeoutMs) const;

    /** [message] Requests the window around a frame (2 s behind it, 10 s ahead) and waits for its block. */
    bool prime (juce::int64 frame, int timeoutMs);

    int getNumUnderruns() const noexcept { return underruns.load(); }

    /** Decoded blocks this reader holds now. [any] */
    int getNumBlocksHeld() const noexcept { return blocksHeld.load(); }

    /** [reader thread] Gives back the blocks no window wants and loads the soonest missing one, if it is due
        within the given seconds. starved: the pool had no block for it (getStarvedLead says how soon it is due). */
    enum class Fill
    {
        nothing,
        released,
        loaded,
        starved
    };

    Fill fillSomeBlocks (double withinSeconds);
    double getStarvedLead() const noexcept { return starvedLead; }

    /** [reader thread] The block held that is due last, as its slot and lead (slot -1 when none is held); and
        giving it back, for a reader that needs a block sooner while the pool is at its bound. */
    std::pair<int, double> findLatestBlock() const noexcept;
    void giveBack (int slot);

private:
    /** One published block: the audio thread reads it under the sequence number (odd while it changes). */
    struct Slot
    {
        std::atomic<juce::uint32> sequence{0};
        std::atomic<juce::int64> blockIndex{-1};
        std::atomic<const float*> left{nullptr}, right{nullptr};
        DecodedBlock* block = nullptr; // reader thread only, as is the lead the window gave it last
        double leadSeconds = 0.0;
    };

    /** A window handed from one writer to the reader thread under a sequence number. */
    struct WindowRecord
    {
        std::atomic<juce::uint32> sequence{0};
        std::atomic<int> numRanges{0};
        std::array<std::atomic<juce::int64>, Window::maxRanges> starts{}, ends{};
        std::array<std::atomic<double>, Window::maxRanges> leads{};

        void write (const Window&) noexcept;
        bool read (Window&) const noexcept;
    };

    struct Wanted
    {
        juce::int64 block = 0;
        double leadSeconds = 0.0;
    };

    AudioFileManager& manager;
    const juce::File file;
    const bool synchronous;
    std::shared_ptr<SharedAudioFile> source;
    AudioFileInfo info;
    juce::int64 numBlocks = 0;
    std::unique_ptr<Slot[]> slots;
    int numSlots = 0;
    bool registered = false;
    std::atomic<int> underruns{0}, blocksHeld{0};

    WindowRecord live, requested;
    Window lastPublished; // audio thread
    std::atomic<juce::uint32> liveJumps{0}, liveJumpsAtRequest{0};

    // The reader thread's own.
    Window liveCopy, requestedCopy;
    std::vector<Wanted> wanted;
    juce::uint32 seenLive = ~0u, seenRequested = ~0u;
    bool seenRequestHonoured = false, settled = false;
    double starvedLead = 0.0;

    // A synchronous reader's run of decoded frames (both channels, made on its first read): long, so an offline
    // render decodes each file in a few large reads.
    static constexpr int syncRunFrames = 65536;
    std::unique_ptr<float[]> syncRun;
    juce::int64 syncRunStart = -1;

    bool readSynchronously (juce::int64 first, int count, float* left, float* right) noexcept;
    bool copyBlock (juce::int64 block, int inBlock, int numFrames, float* left, float* right) const noexcept;
    bool isLoaded (juce::int64 block) const noexcept;
    bool isRequestHonoured() const noexcept;
    void collectWanted (bool withRequest);
    void publish (Slot&, DecodedBlock*) noexcept;
    void releaseAll();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipStreamReader)
};

} // namespace engine
