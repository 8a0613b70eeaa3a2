#pragma once

#include "engine/audio/AudioFile.h"

#include <array>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace engine
{
class AudioFileManager;
class SharedAudioFile;

/** One decoded block of a shared file: a pool block per channel the file has (at most two), held by every live
    reader that wants it. The manager's pool lock guards it; its samples are written by the reader thread alone,
    before any reader publishes the block. */
struct DecodedBlock
{
    SharedAudioFile* file = nullptr;
    juce::int64 index = 0;
    std::array<float*, 2> channels{};
    int numChannels = 0;
    int holders = 0;
};

/** An audio file as all its clips share it: the header, one decoder and the decoded blocks the live readers hold.

    The decoder is opened on demand and closed again whenever the manager needs room under its bound on open files,
    so an edit of thousands of clips keeps only a few files open. Made by AudioFileManager::getSharedFile and kept
    alive by the readers of it. read() runs on the reader thread or a render thread (it takes a lock, opens files
    and decodes), never on the audio thread; the rest on any thread.
*/
class SharedAudioFile
{
public:
    SharedAudioFile (AudioFileManager&, const juce::File&);
    ~SharedAudioFile();

    const juce::File& getFile() const noexcept { return file; }
    const AudioFileInfo& getInfo() const noexcept { return info; }
    bool isValid() const noexcept { return info.isValid(); }

    /** Decodes frames [start, start + count) into at most two channels (a mono file fills only the first); frames
        past the end read as silence. False when the file cannot be opened any more (dest is then silent). */
    bool read (float* const* dest, int numDestChannels, juce::int64 start, int count);

    /** Where a plain 16- or 24-bit PCM WAV file of one or two channels keeps its samples, read straight from the
        file in large reads and converted to the same floats as the format's decoder gives; empty for any other
        file, which the decoder reads. */
    struct PcmLayout
    {
        juce::int64 dataStart = 0, numFrames = 0;
        int numChannels = 0, bitsPerSample = 0;

        bool isValid() const noexcept { return numChannels > 0; }
        int bytesPerFrame() const noexcept { return numChannels * bitsPerSample / 8; }
    };

    /** The layout of a WAV file's header, checked against the decoder's view of it (info). */
    static PcmLayout findPcmLayout (juce::InputStream&, const AudioFileInfo& info);

    /** Whether the file on disk is still the one this was made from (same size and modification time). */
    bool isUnchangedOnDisk() const;

private:
    friend class AudioFileManager;

    AudioFileManager& manager;
    const juce::File file;
    AudioFileInfo info;
    juce::int64 sizeOnDisk = 0;
    juce::Time modifiedOnDisk;

    std::mutex decoderLock;
    std::unique_ptr<juce::AudioFormatReader> decoder; // guarded by decoderLock
    PcmLayout pcm;
    std::vector<char> pcmBytes; // guarded by decoderLock

    bool readPcm (float* const* dest, int numDestChannels, juce::int64 start, int count);

    // The manager's least-recently-used list of open decoders; guarded by its lock on open files.
    std::list<SharedAudioFile*>::iterator openPosition;
    bool inOpenList = false;

    // Decoded blocks by index; guarded by the manager's pool lock.
    std::map<juce::int64, DecodedBlock*> blocks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedAudioFile)
};

} // namespace engine
