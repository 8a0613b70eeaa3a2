#pragma once

#include "engine/audio/AudioFile.h"
#include "engine/audio/SharedAudioFile.h"

#include <atomic>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace engine
{
class ClipStreamReader;

/** The engine's audio files: the format manager, a header cache, one shared decoder per file with a bound on how
    many are open at once, the pool of decoded blocks and the "Audio file reader" thread that fills every live
    ClipStreamReader from it.

    A decoder left unused the longest is closed when another file needs opening and the bound is reached; it opens
    again when next read. The pool's blocks (one channel of blockFrames samples each) are made by the reader thread
    as they are first needed, up to a bound, and given back (their memory returned to the system) when no reader
    wants them; the audio thread only copies from blocks already published.

    Only a regular file is opened as audio (mayOpen): a pipe or a device named as a clip's source would hold the
    open or the read for ever, so it is a missing source like a file that is not there, and the log names each
    such path once.

    getInfo, getSharedFile, forceFileUpdate and the setters run on the message thread (getSharedFile on a render
    thread too); createReaderFor, mayOpen and the counters on any thread.
*/
class AudioFileManager
{
public:
    AudioFileManager();
    ~AudioFileManager();

    /** WAV, AIFF, FLAC, Ogg and MP3. */
    juce::AudioFormatManager formatManager;

    /** The header of a file, cached by path, size and modification time. */
    AudioFileInfo getInfo (const juce::File&);

    /** Whether the file may be opened as audio: a regular file (links followed). Anything else, missing or not, is
        a missing source; the first refusal of a path is logged. [any] */
    bool mayOpen (const juce::File&);

    /** A reader for the file, or null when it may not be opened or no format can read it. [any] */
    std::unique_ptr<juce::AudioFormatReader> createReaderFor (const juce::File&);

    /** The one shared decoder of a file, made on first use (and again once the file changed on disk); null when no
        format can read the file. */
    std::shared_ptr<SharedAudioFile> getSharedFile (const juce::File&);

    /** Drops the cached header, so the next getInfo reads the file again; tells the listeners (graphs using it). */
    void forceFileUpdate (const juce::File&);
    std::function<void (const juce::File&)> onFileChanged;

    /** Live readers register here so the reader thread fills them. */
    void addReader (ClipStreamReader&);
    void removeReader (ClipStreamReader&);

    /** Wakes the reader thread (message thread; the audio thread never calls it). */
    void wakeReaderThread();

    //==================================================================================================================
    static constexpr int defaultMaxOpenFiles = 128;
    static constexpr int defaultMaxBlocks = 8192; // 1 GB of decoded audio

    /** How many decoders may be open at once; those over it close, least recently used first, as they fall idle. */
    void setMaxOpenFiles (int);
    int getMaxOpenFiles() const noexcept { return maxOpenFiles.load(); }

    /** How many pool blocks may exist; the reader thread makes no more beyond it (those blocks then miss). */
    void setMaxBlocks (int);

    /** Decoders open now. [any] */
    int getNumOpenFiles() const noexcept { return numOpenFiles.load(); }

    /** Pool blocks holding decoded audio now, and all the pool has made and keeps for reuse. [any] */
    int getNumBlocksInUse() const noexcept { return blocksInUse.load(); }
    int getNumBlocksMade() const noexcept { return blocksMade.load(); }

    //==================================================================================================================
    /** [reader thread] A decoded block of a file for one more holder: the one already there, or a new one, made from
        the pool, that the caller decodes (needsDecoding is then true). Null when the pool is at its bound. */
    DecodedBlock* holdBlock (SharedAudioFile&, juce::int64 index, bool& needsDecoding);

    /** [reader thread, or a reader's owner once the reader thread has let go of it] One holder fewer; the last one
        gives the block's memory back to the pool. */
    void releaseBlock (DecodedBlock*);

    /** [reader thread] Whether giving the block back would return its memory to the pool. */
    bool isSoleHolder (const DecodedBlock&);

private:
    friend class SharedAudioFile;

    struct CacheEntry
    {
        juce::int64 size = 0;
        juce::Time modified;
        AudioFileInfo info;
    };

    std::map<juce::String, CacheEntry> cache;
    juce::CriticalSection formatLock;

    // The paths mayOpen has named as missing.
    std::mutex namedLock;
    std::set<juce::String> namedMissing;

    // Shared decoders by path; the readers own them.
    std::mutex sharedLock;
    std::map<juce::String, std::weak_ptr<SharedAudioFile>> sharedFiles;

    // Open decoders, most recently used first.
    std::mutex openLock;
    std::list<SharedAudioFile*> openDecoders;
    std::atomic<int> maxOpenFiles{defaultMaxOpenFiles}, numOpenFiles{0};

    // The block pool: free blocks kept for reuse, their memory given back to the system.
    std::mutex poolLock;
    std::vector<float*> freeBlocks, allBlocks;
    std::atomic<int> maxBlocks{defaultMaxBlocks}, blocksInUse{0}, blocksMade{0};

    class ReaderThread;
    std::unique_ptr<ReaderThread> readerThread;

    /** [with the file's decoder lock] Opens the file's decoder, first closing the idle one used least recently
        when the bound is reached. */
    std::unique_ptr<juce::AudioFormatReader> openDecoder (SharedAudioFile&);
    void touchDecoder (SharedAudioFile&);
    void closeDecoder (SharedAudioFile&);

    float* takePoolBlock();
    void givePoolBlock (float*);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioFileManager)
};

} // namespace engine
