#include "engine/audio/AudioFileManager.h"

#include "engine/audio/ClipStreamReader.h"

namespace engine
{

/** Fills the live readers' block pools, nearest blocks first, polling every few milliseconds. */
class AudioFileManager::ReaderThread : public juce::Thread
{
public:
    ReaderThread()
        : juce::Thread ("Audio file reader")
    {
    }

    ~ReaderThread() override { stopThread (2000); }

    void add (ClipStreamReader& r)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            readers.push_back (&r);
        }

        if (!isThreadRunning())
            startThread();

        notify();
    }

    void remove (ClipStreamReader& r)
    {
        // Taking the lock waits for a fill of this reader that is under way.
        const std::lock_guard<std::mutex> lock (mutex);
        std::erase (readers, &r);
    }

    void run() override
    {
        while (!threadShouldExit())
        {
            bool didWork = false;

            {
                const std::lock_guard<std::mutex> lock (mutex);

                for (auto* r : readers)
                    didWork = r->fillSomeBlocks() || didWork;
            }

            if (!didWork)
                wait (5);
        }
    }

private:
    std::mutex mutex;
    std::vector<ClipStreamReader*> readers;
};

AudioFileManager::AudioFileManager()
    : readerThread (std::make_unique<ReaderThread>())
{
    formatManager.registerBasicFormats();
}

AudioFileManager::~AudioFileManager()
{
    readerThread.reset();
}

AudioFileInfo AudioFileManager::getInfo (const juce::File& file)
{
    if (!file.existsAsFile())
        return {};

    const auto key = file.getFullPathName();
    const auto size = file.getSize();
    const auto modified = file.getLastModificationTime();

    if (auto it = cache.find (key); it != cache.end() && it->second.size == size && it->second.modified == modified)
        return it->second.info;

    AudioFileInfo info;

    if (auto reader = createReaderFor (file))
    {
        info.sampleRate = reader->sampleRate;
        info.lengthInSamples = reader->lengthInSamples;
        info.numChannels = (int)reader->numChannels;
        info.bitsPerSample = (int)reader->bitsPerSample;
        info.isFloatingPoint = reader->usesFloatingPointData;
        info.metadata = reader->metadataValues;
    }

    cache[key] = {size, modified, info};
    return info;
}

std::unique_ptr<juce::AudioFormatReader> AudioFileManager::createReaderFor (const juce::File& file)
{
    if (!file.existsAsFile())
        return {};

    const juce::ScopedLock lock (formatLock);
    return std::unique_ptr<juce::AudioFormatReader> (formatManager.createReaderFor (file));
}

void AudioFileManager::forceFileUpdate (const juce::File& file)
{
    cache.erase (file.getFullPathName());

    if (onFileChanged != nullptr)
        onFileChanged (file);
}

void AudioFileManager::addReader (ClipStreamReader& r)
{
    readerThread->add (r);
}

void AudioFileManager::removeReader (ClipStreamReader& r)
{
    readerThread->remove (r);
}

void AudioFileManager::wakeReaderThread()
{
    readerThread->notify();
}

} // namespace engine
