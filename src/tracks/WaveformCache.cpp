#include "tracks/WaveformCache.h"

#include "app/DataFolder.h"
#include "platform/WholeFileReader.h"
#include "platform/WholeFileWriter.h"

#include <sched.h>
#include <sys/stat.h>

namespace
{
constexpr int samplesPerThumbSample = 512;

// The framework's ".thumb" layout: "jatm", then samples per thumbnail sample (int32), total samples (int64),
// finished samples (int64), thumbnail samples (int32), channels (int32), sample rate (int32), 16 reserved bytes;
// then two bytes per channel per thumbnail sample.
constexpr size_t thumbHeaderBytes = 52;
constexpr int maxThumbChannels = 256;

// No real thumbnail comes near this; a larger file is not one of ours.
constexpr juce::int64 maxThumbFileBytes = 512 * 1024 * 1024;
} // namespace

/** Reads one audio file into its thumbnail, a block at a time, and says when it is done. */
class WaveformCache::DecodeJob : public juce::ThreadPoolJob
{
public:
    DecodeJob (juce::AudioThumbnail& thumbnailToFill, std::unique_ptr<juce::AudioFormatReader> readerToUse,
               std::atomic<bool>& decodingFlag)
        : juce::ThreadPoolJob ("Waveform")
        , thumbnail (thumbnailToFill)
        , reader (std::move (readerToUse))
        , decoding (decodingFlag)
    {
    }

    JobStatus runJob() override
    {
        // Whole thumbnail samples per block, so every block lands where the one before ended.
        constexpr int blockFrames = 256 * samplesPerThumbSample;
        const auto length = reader->lengthInSamples;
        juce::AudioBuffer<float> buffer ((int)reader->numChannels, blockFrames);

        for (juce::int64 start = 0; start < length && !shouldExit(); start += blockFrames)
        {
            const auto frames = (int)juce::jmin ((juce::int64)blockFrames, length - start);

            // A file cut short on disk keeps what was read: the thumbnail stays unfinished and is not stored.
            if (!reader->read (&buffer, 0, frames, start, true, true))
                break;

            // A last part shorter than a thumbnail sample is left out, as the framework's own reading leaves it.
            if (const auto whole = (int)((start + frames) / samplesPerThumbSample * samplesPerThumbSample - start);
                whole > 0)
                thumbnail.addBlock (start, buffer, 0, whole);
        }

        decoding.store (false);
        thumbnail.sendChangeMessage();
        return jobHasFinished;
    }

private:
    juce::AudioThumbnail& thumbnail;
    std::unique_ptr<juce::AudioFormatReader> reader;
    std::atomic<bool>& decoding;
};

int WaveformCache::decodingThreads()
{
    cpu_set_t allowed;
    CPU_ZERO (&allowed);
    const auto cpus =
        sched_getaffinity (0, sizeof (allowed), &allowed) == 0 ? CPU_COUNT (&allowed) : juce::SystemStats::getNumCpus();
    return juce::jlimit (1, 16, cpus);
}

WaveformCache::WaveformCache()
    : WaveformCache (zell::dataFolder().getChildFile ("WaveCache"))
{
}

WaveformCache::WaveformCache (const juce::File& folder, FileWriter writerToUse)
    : cacheFolder (folder)
    , writer (std::move (writerToUse))
{
    formatManager.registerBasicFormats();

    if (!writer)
        writer = [] (const juce::File& target, const juce::MemoryBlock& data)
        { return zell::platform::writeWholeFile (target, data.getData(), data.getSize()); };

    cacheFolder.createDirectory();
}

WaveformCache::~WaveformCache()
{
    stopTimer();

    // Reads stop at their next block; they touch the thumbnails, which go below.
    decodePool.removeAllJobs (true, 10000);
    writerPool.removeAllJobs (false, 10000);

    for (auto* entry : entries)
        entry->thumbnail->removeChangeListener (this);

    entries.clear();
}

juce::File WaveformCache::thumbFileFor (const juce::File& audioFile) const
{
    // The framework's file times on Linux stop at whole seconds; a file rewritten within the same second at the
    // same size would keep its old thumbnail, so the time is read to the millisecond here.
    juce::int64 size = 0, modified = 0;

    if (struct stat info; ::stat (audioFile.getFullPathName().toRawUTF8(), &info) == 0)
    {
        size = (juce::int64)info.st_size;
        modified = (juce::int64)info.st_mtim.tv_sec * 1000 + (juce::int64) (info.st_mtim.tv_nsec / 1000000);
    }

    return cacheFolder.getChildFile (juce::String (audioFile.getFullPathName().hashCode64()) + "_" +
                                     juce::String (size) + "_" + juce::String (modified) + ".thumb");
}

WaveformCache::Entry* WaveformCache::findEntry (const juce::File& audioFile) const
{
    const auto path = audioFile.getFullPathName();

    for (auto* entry : entries)
        if (entry->audioFile.getFullPathName() == path)
            return entry;

    return nullptr;
}

juce::AudioThumbnail* WaveformCache::getThumbnail (const juce::File& audioFile)
{
    if (auto* entry = findEntry (audioFile))
        return entry->thumbnail.get();

    auto entry = std::make_unique<Entry>();
    entry->audioFile = audioFile;
    entry->thumbFile = thumbFileFor (audioFile);
    entry->thumbnail = std::make_unique<juce::AudioThumbnail> (samplesPerThumbSample, formatManager, thumbnailCache);

    if (loadFromThumbFile (*entry->thumbnail, entry->thumbFile))
    {
        entry->loadedFromCache = true;
    }
    else if (zell::platform::isRegularFile (audioFile))
    {
        // The header is read here, so the thumbnail knows its length before a block arrives; an unreadable file
        // leaves it empty.
        if (std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (audioFile));
            reader != nullptr && reader->lengthInSamples > 0 && reader->numChannels > 0 && reader->sampleRate > 0.0)
        {
            entry->thumbnail->reset ((int)reader->numChannels, reader->sampleRate, reader->lengthInSamples);
            entry->decoding.store (true);
            entry->thumbnail->addChangeListener (this);
            decodePool.addJob (new DecodeJob (*entry->thumbnail, std::move (reader), entry->decoding), true);
            startTimer (250);
        }
    }

    return entries.add (std::move (entry))->thumbnail.get();
}

bool WaveformCache::loadFromThumbFile (juce::AudioThumbnail& thumbnail, const juce::File& thumbFile)
{
    if (!thumbFile.existsAsFile())
        return false;

    juce::MemoryBlock data;

    if (zell::platform::readWholeFile (thumbFile, maxThumbFileBytes, data).failed() ||
        !isWholeThumbData (data.getData(), data.getSize()))
        return false;

    juce::MemoryInputStream stream (data, false);

    if (thumbnail.loadFrom (stream))
        return true;

    thumbnail.clear();
    return false;
}

bool WaveformCache::isWholeThumbData (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes < thumbHeaderBytes)
        return false;

    juce::MemoryInputStream header (data, thumbHeaderBytes, false);
    char magic[4] = {};
    header.read (magic, 4);

    if (std::memcmp (magic, "jatm", 4) != 0)
        return false;

    const auto perThumbSample = header.readInt();
    const auto totalSamples = header.readInt64();
    const auto finishedSamples = header.readInt64();
    const auto thumbSamples = header.readInt();
    const auto channels = header.readInt();
    const auto sampleRate = header.readInt();

    if (perThumbSample <= 0 || totalSamples < 0 || finishedSamples < 0 || thumbSamples < 0 || sampleRate <= 0 ||
        channels < 1 || channels > maxThumbChannels)
        return false;

    return (juce::uint64)numBytes == thumbHeaderBytes + (juce::uint64)thumbSamples * (juce::uint64)channels * 2u;
}

void WaveformCache::setCacheFolder (const juce::File& folder)
{
    if (folder == juce::File() || folder.getFullPathName() == cacheFolder.getFullPathName())
        return;

    cacheFolder = folder;
    cacheFolder.createDirectory();
}

bool WaveformCache::isLoadedFromCache (const juce::File& audioFile) const
{
    const auto* entry = findEntry (audioFile);
    return entry != nullptr && entry->loadedFromCache;
}

bool WaveformCache::isSaved (const juce::File& audioFile) const
{
    const auto* entry = findEntry (audioFile);
    return entry != nullptr && entry->saved;
}

void WaveformCache::changeListenerCallback (juce::ChangeBroadcaster*)
{
    saveFinishedThumbnails();
}

// A last change message can be folded into one delivered before the reading ended; the timer catches it.
void WaveformCache::timerCallback()
{
    saveFinishedThumbnails();
}

void WaveformCache::saveFinishedThumbnails()
{
    bool anyUnsaved = false;

    for (auto* entry : entries)
    {
        if (entry->saved || entry->loadedFromCache)
            continue;

        if (entry->decoding.load())
        {
            anyUnsaved = true;
            continue;
        }

        // Read to its end or given up: a file that could not be read, or read only in part, holds nothing worth a
        // file, and nothing more will come.
        if (!entry->thumbnail->isFullyLoaded() || entry->thumbnail->getTotalLength() <= 0.0)
            continue;

        auto data = std::make_shared<juce::MemoryBlock>();
        {
            juce::MemoryOutputStream stream (*data, false);
            entry->thumbnail->saveTo (stream);
        }

        writerPool.addJob ([data, target = entry->thumbFile, write = writer] { write (target, *data); });
        entry->saved = true;
        entry->thumbnail->removeChangeListener (this);
    }

    if (anyUnsaved)
        startTimer (250);
    else
        stopTimer();
}
