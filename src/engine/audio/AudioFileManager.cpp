/*
 * Hands out file headers, shared decoders and pooled sample blocks, and runs the thread that keeps
 * the clip readers filled. That thread calls each reader's fillSomeBlocks, which comes back here
 * through holdBlock and releaseBlock for its memory. Open decoders sit in a list ordered by use,
 * from which openDecoder closes idle ones to make room. The shared files, the open list and the
 * pool each have their own lock, while the header cache has none and so belongs to one thread.
 */
#include "engine/audio/AudioFileManager.h"

#include "engine/audio/ClipStreamReader.h"
#include "platform/CallSlot.h"
#include "platform/WholeFileReader.h"

#include <condition_variable>
#include <limits>

#include <sys/mman.h>

namespace engine
{

namespace
{
// One pool block holds a single channel, so a stereo DecodedBlock takes two. Mapping, unmapping
// and giving back must all use this same size.
constexpr size_t poolBlockBytes = sizeof (float) * (size_t)ClipStreamReader::blockFrames;
} // namespace

/** Fills the live readers: first every block due within a second, for all readers, then a few of the later ones,
    nearest first, and again from the urgent ones; it polls every few milliseconds when nothing is missing. */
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

        // The thread starts with the first reader, so a manager that streams nothing runs no
        // thread.
        if (!isThreadRunning())
            startThread();

        notify();
    }

    void remove (ClipStreamReader& r)
    {
        std::unique_lock<std::mutex> lock (mutex);
        // Erased first, so no later pass can pick the reader; then the wait below lets a running
        // fill end. After this returns the thread no longer touches the reader. Calling it from
        // within that reader's own fill would wait for ever.
        std::erase (readers, &r);

        // A fill of this reader under way finishes first.
        idle.wait (lock, [this, &r] { return busy != &r; });
    }

    void run() override
    {
        while (!threadShouldExit())
        {
            // Urgent loads repeat until a pass finds nothing to do. Only then come the later
            // blocks, at most 32 before the urgent ones are looked at again, so a newly urgent
            // block isn't held up by a long read-ahead.
            if (pass (ClipStreamReader::urgentSeconds, std::numeric_limits<int>::max()))
                continue;

            if (pass (std::numeric_limits<double>::max(), 32))
                continue;

            // notify() ends this wait early, so a new reader or a requested window is served at
            // once.
            wait (10);
        }
    }

private:
    std::mutex mutex;
    std::condition_variable idle;
    std::vector<ClipStreamReader*> readers;
    // The reader being filled while the lock is open; remove() waits until it is another one or
    // null.
    ClipStreamReader* busy = nullptr;
    // Kept between passes, so a pass cut short by maxLoads is followed by one that starts at the
    // next reader, not at the first again.
    size_t cursor = 0;

    /** Visits every reader once (round robin), loading blocks due within the time, at most maxLoads of them. */
    bool pass (double withinSeconds, int maxLoads)
    {
        std::unique_lock<std::mutex> lock (mutex);
        const auto count = readers.size();
        bool didWork = false;
        int loads = 0;

        // Readers may come and go while the lock is open, so count only limits the number of
        // visits; emptiness and the cursor's range are checked against the list as it is now.
        for (size_t n = 0; n < count && loads < maxLoads && !readers.empty() && !threadShouldExit(); ++n)
        {
            cursor = (cursor + 1) % readers.size();
            auto* reader = busy = readers[cursor];
            lock.unlock();

            // The fill decodes without the lock, so readers come and go meanwhile.
            const auto result = reader->fillSomeBlocks (withinSeconds);

            lock.lock();
            busy = nullptr;
            idle.notify_all();
            loads += result == ClipStreamReader::Fill::loaded ? 1 : 0;

            // A block taken from another reader counts as work, so run() goes round again and the
            // starved reader can use the memory. The call stands left of the || because an earlier
            // success would otherwise skip it.
            if (result == ClipStreamReader::Fill::starved)
                didWork = takeLatestBlockFor (reader->getStarvedLead()) || didWork;
            else
                didWork = didWork || result != ClipStreamReader::Fill::nothing;
        }

        return didWork;
    }

    /** [with the lock, so no reader goes meanwhile] With the pool at its bound, the block due last of all the
        readers hold goes back, if it is due clearly later than the one a reader lacks. */
    bool takeLatestBlockFor (double leadSeconds)
    {
        ClipStreamReader* holder = nullptr;
        std::pair<int, double> latest{-1, 0.0};

        for (auto* r : readers)
            if (const auto candidate = r->findLatestBlock();
                candidate.first >= 0 && (holder == nullptr || candidate.second > latest.second))
            {
                holder = r;
                latest = candidate;
            }

        // The margin keeps two readers from passing the same memory to and fro: for a block
        // lacking at 3 s, only one due at 3 s plus urgentSeconds or later is given up.
        if (holder == nullptr || latest.second < leadSeconds + ClipStreamReader::urgentSeconds)
            return false;

        holder->giveBack (latest.first);
        return true;
    }
};

AudioFileManager::AudioFileManager()
    : readerThread (std::make_unique<ReaderThread>())
{
    formatManager.registerBasicFormats();
}

AudioFileManager::~AudioFileManager()
{
    // The thread must end before the blocks are unmapped, as its fills write into them.
    readerThread.reset();

    for (auto* block : allBlocks)
        munmap (block, poolBlockBytes);
}

bool AudioFileManager::mayOpen (const juce::File& file)
{
    const auto regular = zell::platform::checkRegularFile (file);

    if (regular.wasOk())
        return true;

    // Named once per path: a clip of it asks again at every graph build and repaint.
    if (file != juce::File())
    {
        const std::lock_guard<std::mutex> lock (namedLock);

        // insert() reports true only for a path not yet in the set, which limits the log to one
        // line per path.
        if (namedMissing.insert (file.getFullPathName()).second)
            juce::Logger::writeToLog ("Missing audio source " + file.getFullPathName() + ": " +
                                      regular.getErrorMessage() + ".");
    }

    return false;
}

AudioFileInfo AudioFileManager::getInfo (const juce::File& file)
{
    if (!mayOpen (file))
        return {};

    const auto key = file.getFullPathName();
    // Size and time are taken before the header is read. If the file changes during the read, the
    // entry keeps the old stamp and the next call reads again.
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

    // A failed read is cached too, with sampleRate 0, so a broken file isn't opened again until
    // its size or time changes or forceFileUpdate drops the entry.
    cache[key] = {size, modified, info};
    return info;
}

std::unique_ptr<juce::AudioFormatReader> AudioFileManager::createReaderFor (const juce::File& file)
{
    if (!mayOpen (file))
        return {};

    // The format manager is shared between threads, so opening is done one file at a time; reading
    // from the returned reader needs no such lock.
    const juce::ScopedLock lock (formatLock);
    return std::unique_ptr<juce::AudioFormatReader> (formatManager.createReaderFor (file));
}

std::shared_ptr<SharedAudioFile> AudioFileManager::getSharedFile (const juce::File& file)
{
    if (!mayOpen (file))
        return {};

    const auto key = file.getFullPathName();
    const std::lock_guard<std::mutex> lock (sharedLock);

    // When the file has changed on disk, readers that hold the old decoder keep it through their
    // shared_ptr, while new callers get a fresh one.
    if (auto existing = sharedFiles[key].lock(); existing != nullptr && existing->isUnchangedOnDisk())
        return existing;

    // Made with the lock held, so two threads asking for the same file end up with one decoder
    // between them.
    auto made = std::make_shared<SharedAudioFile> (*this, file);

    if (!made->isValid())
    {
        sharedFiles.erase (key);
        return {};
    }

    sharedFiles[key] = made;

    // Entries of files no clip reads any more are dropped now and then.
    if (sharedFiles.size() % 256 == 0)
        std::erase_if (sharedFiles, [] (const auto& entry) { return entry.second.expired(); });

    return made;
}

void AudioFileManager::forceFileUpdate (const juce::File& file)
{
    // Both entries go before the callback runs, so a listener that asks for the file again gets
    // fresh data.
    cache.erase (file.getFullPathName());

    {
        const std::lock_guard<std::mutex> lock (sharedLock);
        sharedFiles.erase (file.getFullPathName());
    }

    zell::callSlot (onFileChanged, file);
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

//======================================================================================================================
void AudioFileManager::setMaxOpenFiles (int n)
{
    maxOpenFiles.store (std::max (1, n));
}

void AudioFileManager::setMaxBlocks (int n)
{
    // Two is the least that lets holdBlock serve a stereo block. Lowering the bound frees nothing
    // already mapped; it only stops new blocks from being made.
    maxBlocks.store (std::max (2, n));
}

std::unique_ptr<juce::AudioFormatReader> AudioFileManager::openDecoder (SharedAudioFile& file)
{
    {
        const std::lock_guard<std::mutex> lock (openLock);

        // Decoders busy reading are passed over; if all are, the bound is exceeded until one falls idle.
        for (auto it = openDecoders.end();
             (int)openDecoders.size() >= maxOpenFiles.load() && it != openDecoders.begin();)
        {
            // The list's back is the decoder unused the longest. With a bound of 3 and A, B, C
            // open, C is closed and the walk ends, leaving room for the new one.
            auto* victim = *--it;

            // try_lock rather than lock: the caller already holds its own file's decoder lock, and
            // waiting here for another could deadlock two threads that each want the other's.
            if (victim != &file && victim->decoderLock.try_lock())
            {
                victim->decoder.reset();
                victim->inOpenList = false;
                it = openDecoders.erase (it);
                victim->decoderLock.unlock();
            }
        }

        numOpenFiles.store ((int)openDecoders.size());
    }

    // Opened without openLock, so a slow disk doesn't hold up other files. Two threads opening at
    // once may therefore pass the bound by a little.
    auto decoder = createReaderFor (file.getFile());

    if (decoder != nullptr)
    {
        const std::lock_guard<std::mutex> lock (openLock);

        if (!file.inOpenList)
        {
            openDecoders.push_front (&file);
            file.openPosition = openDecoders.begin();
            file.inOpenList = true;
        }

        numOpenFiles.store ((int)openDecoders.size());
    }

    return decoder;
}

void AudioFileManager::touchDecoder (SharedAudioFile& file)
{
    const std::lock_guard<std::mutex> lock (openLock);

    // splice moves the node itself, so openPosition stays valid.
    if (file.inOpenList)
        openDecoders.splice (openDecoders.begin(), openDecoders, file.openPosition);
}

void AudioFileManager::closeDecoder (SharedAudioFile& file)
{
    {
        const std::lock_guard<std::mutex> lock (openLock);

        // Taken off the list before the decoder goes, so that an openDecoder on another thread
        // can't choose it. The list holds plain pointers, so a file must leave it before it is
        // destroyed.
        if (file.inOpenList)
            openDecoders.erase (file.openPosition);

        file.inOpenList = false;
        numOpenFiles.store ((int)openDecoders.size());
    }

    file.decoder.reset();
}

//======================================================================================================================
DecodedBlock* AudioFileManager::holdBlock (SharedAudioFile& file, juce::int64 index, bool& needsDecoding)
{
    const std::lock_guard<std::mutex> lock (poolLock);
    needsDecoding = false;

    if (auto it = file.blocks.find (index); it != file.blocks.end())
    {
        // Readers of the same file share the block. The reader thread decodes a new block straight
        // after making it, so one found here is already filled.
        ++it->second->holders;
        return it->second;
    }

    // Files with more than two channels are streamed with their first two only.
    const auto numChannels = std::min (2, file.getInfo().numChannels);
    std::array<float*, 2> channels{};

    for (int ch = 0; ch < numChannels; ++ch)
        if ((channels[(size_t)ch] = takePoolBlock()) == nullptr)
        {
            // The second channel found no room, so the first goes back and the pool is left as it
            // was.
            for (int taken = 0; taken < ch; ++taken)
                givePoolBlock (channels[(size_t)taken]);

            return nullptr;
        }

    auto* block = new DecodedBlock{&file, index, channels, numChannels, 1};
    file.blocks[index] = block;
    // Counts pool blocks, not DecodedBlocks: a stereo one adds 2.
    blocksInUse.fetch_add (numChannels);
    needsDecoding = true;
    return block;
}

void AudioFileManager::releaseBlock (DecodedBlock* block)
{
    if (block == nullptr)
        return;

    const std::lock_guard<std::mutex> lock (poolLock);

    if (--block->holders > 0)
        return;

    // Forgotten under the same lock that saw the last holder leave, so a later holdBlock makes a
    // new block instead of finding this one.
    block->file->blocks.erase (block->index);

    for (int ch = 0; ch < block->numChannels; ++ch)
        givePoolBlock (block->channels[(size_t)ch]);

    blocksInUse.fetch_sub (block->numChannels);
    delete block;
}

bool AudioFileManager::isSoleHolder (const DecodedBlock& block)
{
    const std::lock_guard<std::mutex> lock (poolLock);
    return block.holders == 1;
}

float* AudioFileManager::takePoolBlock()
{
    if (!freeBlocks.empty())
    {
        auto* block = freeBlocks.back();
        freeBlocks.pop_back();
        return block;
    }

    // The bound is on mapped blocks, free or in use. The callers hold poolLock, which guards both
    // lists.
    if ((int)allBlocks.size() >= maxBlocks.load())
        return nullptr;

    auto* memory = mmap (nullptr, poolBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

    if (memory == MAP_FAILED)
        return nullptr;

    allBlocks.push_back (static_cast<float*> (memory));
    blocksMade.store ((int)allBlocks.size());
    return allBlocks.back();
}

void AudioFileManager::givePoolBlock (float* block)
{
    // The memory goes back to the system but stays mapped: an audio thread still finishing a copy from it reads
    // zeros, which it then throws away, never a fault.
    madvise (block, poolBlockBytes, MADV_DONTNEED);
    // The block stays in allBlocks, so taking it again costs nothing against the bound, and the
    // destructor still unmaps it.
    freeBlocks.push_back (block);
}

} // namespace engine
