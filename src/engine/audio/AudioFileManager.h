#pragma once

#include "engine/audio/AudioFile.h"

#include <map>
#include <mutex>
#include <vector>

namespace engine
{
class ClipStreamReader;

/** The engine's audio files: the format manager, a header cache and the "Audio file reader" thread that fills
    every live ClipStreamReader.

    getInfo, createReaderFor and forceFileUpdate run on the message thread (createReaderFor on any thread that owns
    the reader it gets). Readers register themselves; the reader thread never runs on the audio thread's behalf
    except through the readers' lock-free block pools.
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

    /** A reader for the file, or null when no format can read it. [any] */
    std::unique_ptr<juce::AudioFormatReader> createReaderFor (const juce::File&);

    /** Drops the cached header, so the next getInfo reads the file again; tells the listeners (graphs using it). */
    void forceFileUpdate (const juce::File&);
    std::function<void (const juce::File&)> onFileChanged;

    /** Live readers register here so the reader thread fills them. */
    void addReader (ClipStreamReader&);
    void removeReader (ClipStreamReader&);

    /** Wakes the reader thread (message thread; the audio thread never calls it). */
    void wakeReaderThread();

private:
    struct CacheEntry
    {
        juce::int64 size = 0;
        juce::Time modified;
        AudioFileInfo info;
    };

    std::map<juce::String, CacheEntry> cache;
    juce::CriticalSection formatLock;

    class ReaderThread;
    std::unique_ptr<ReaderThread> readerThread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioFileManager)
};

} // namespace engine
