#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <functional>

/** The waveform thumbnails of audio files, one per file for as long as the cache lives, each stored once finished
    as a ".thumb" file in the cache folder. A file shown again with the same path, size and modification time, even
    in a later run, loads at once from its ".thumb" file instead of being read again.

    ".thumb" names are the signed decimal of the framework's 64-bit hash of the full path, the size in bytes and
    the last-write time in milliseconds, joined by "_". Paths are compared exactly: on Linux A.wav and a.wav are
    two files. Thumbnails are asked for, serialised and listened to on the message thread. Files are read on a
    pool of decoding threads, one file per thread at a time, block by block into their thumbnails (which draw what
    has arrived so far); one more pool thread writes the ".thumb" files. */
class WaveformCache : public juce::ChangeListener, private juce::Timer
{
public:
    /** Writes a whole ".thumb" file, or nothing; called on the writer thread. */
    using FileWriter = std::function<bool (const juce::File& target, const juce::MemoryBlock& data)>;

    /** A cache over the data folder's "WaveCache" folder, created when missing. */
    WaveformCache();

    /** A cache over a folder of its own, created when missing; the writer defaults to the program's safe
        whole-file writer. */
    explicit WaveformCache (const juce::File& cacheFolder, FileWriter writer = {});

    /** Waits up to 10 s for a write that is running; writes not yet started are dropped. */
    ~WaveformCache() override;

    /** The thumbnail of a file, owned by the cache: loaded from its ".thumb" file when that is whole, else read
        from the audio in the background (and written out once complete). A file keeps its first thumbnail for the
        cache's life, even when it changes on disk. What is no regular file (a pipe, a device) is never opened: its
        thumbnail stays empty. */
    juce::AudioThumbnail* getThumbnail (const juce::File& audioFile);

    /** Where the thumbnail of a file is stored, from the file as it is now. */
    juce::File thumbFileFor (const juce::File& audioFile) const;

    /** Moves the cache to another folder for thumbnails made from now on; an empty folder or the current one
        changes nothing. */
    void setCacheFolder (const juce::File& folder);
    const juce::File& getCacheFolder() const noexcept { return cacheFolder; }

    /** Whether the file's thumbnail came from its ".thumb" file; false for files never asked for. */
    bool isLoadedFromCache (const juce::File& audioFile) const;

    /** Whether the file's finished thumbnail has been handed to the writer. */
    bool isSaved (const juce::File& audioFile) const;

    /** Writes queued or running. */
    int getNumPendingWrites() const { return writerPool.getNumJobs(); }

    /** Whether a ".thumb" file's bytes are as long as its header says and its header makes sense, so that
        reading it neither shows a wrong waveform nor asks for a huge allocation. */
    static bool isWholeThumbData (const void* data, size_t numBytes);

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    void timerCallback() override;
    void saveFinishedThumbnails();
    struct Entry
    {
        juce::File audioFile, thumbFile;
        std::unique_ptr<juce::AudioThumbnail> thumbnail;
        bool loadedFromCache = false;
        bool saved = false;
        std::atomic<bool> decoding{false}; // its file is still being read into the thumbnail
    };

    class DecodeJob;

    /** How many files are read at once: the processors this process may use, at most 16. */
    static int decodingThreads();

    juce::AudioFormatManager formatManager;
    juce::AudioThumbnailCache thumbnailCache{512};
    juce::File cacheFolder;
    juce::OwnedArray<Entry> entries;
    FileWriter writer;
    juce::ThreadPool writerPool{1};
    juce::ThreadPool decodePool{decodingThreads()};

    Entry* findEntry (const juce::File&) const;
    bool loadFromThumbFile (juce::AudioThumbnail&, const juce::File& thumbFile);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformCache)
};
