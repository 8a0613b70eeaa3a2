#include "engine/audio/ClipStreamReader.h"

#include "engine/audio/AudioFileManager.h"

namespace engine
{

namespace
{
constexpr double secondsAhead = 10.0, secondsBehind = 2.0;

juce::int64 blocksFor (double seconds, double rate)
{
    return (juce::int64)std::ceil (seconds * rate / ClipStreamReader::blockFrames);
}
} // namespace

ClipStreamReader::ClipStreamReader (AudioFileManager& m, const juce::File& f, bool sync)
    : manager (m)
    , file (f)
    , synchronous (sync)
{
    reader = manager.createReaderFor (file);

    if (reader == nullptr || !(reader->sampleRate > 0.0 && reader->sampleRate <= AudioFileInfo::maxSampleRate) ||
        reader->numChannels == 0)
    {
        reader.reset();
        return;
    }

    info.sampleRate = reader->sampleRate;
    info.lengthInSamples = reader->lengthInSamples;
    info.numChannels = (int)reader->numChannels;
    info.bitsPerSample = (int)reader->bitsPerSample;
    info.isFloatingPoint = reader->usesFloatingPointData;
    numBlocks = (info.lengthInSamples + blockFrames - 1) / blockFrames;

    if (synchronous)
        return;

    const auto window = blocksFor (secondsAhead, info.sampleRate) + blocksFor (secondsBehind, info.sampleRate) + 3;
    const auto numSlots = std::min (numBlocks, window);

    for (juce::int64 i = 0; i < numSlots; ++i)
    {
        auto slot = std::make_unique<Slot>();
        slot->data.setSize (2, blockFrames);
        slots.push_back (std::move (slot));
    }

    manager.addReader (*this);
}

ClipStreamReader::~ClipStreamReader()
{
    if (!synchronous && reader != nullptr)
        manager.removeReader (*this);
}

const ClipStreamReader::Slot* ClipStreamReader::findSlot (juce::int64 block) const noexcept
{
    for (auto& s : slots)
        if (s->blockIndex.load (std::memory_order_acquire) == block)
            return s.get();

    return nullptr;
}

bool ClipStreamReader::readFrames (juce::int64 startFrame, int numFrames, float* const* dest) noexcept
{
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::clear (dest[ch], numFrames);

    if (reader == nullptr || numFrames <= 0)
        return reader != nullptr;

    // Only the part inside the file is read; the rest stays silent.
    const auto first = std::max<juce::int64> (startFrame, 0);
    const auto last = std::min<juce::int64> (startFrame + numFrames, info.lengthInSamples);

    if (first >= last)
        return true;

    const auto destOffset = (int)(first - startFrame);
    const auto count = (int)(last - first);

    if (synchronous)
    {
        float* channels[2]{dest[0] + destOffset, dest[1] + destOffset};
        reader->read (channels, std::min (2, info.numChannels), first, count);

        if (info.numChannels == 1)
            juce::FloatVectorOperations::copy (channels[1], channels[0], count);

        return true;
    }

    bool complete = true;
    auto frame = first;

    while (frame < last)
    {
        const auto block = frame / blockFrames;
        const auto inBlock = (int)(frame - block * blockFrames);
        const auto n = (int)std::min<juce::int64> (last - frame, blockFrames - inBlock);
        const auto offset = (int)(frame - startFrame);

        if (const auto* slot = findSlot (block))
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::copy (dest[ch] + offset, slot->data.getReadPointer (ch, inBlock), n);

            // The reader thread may have reused the slot while we copied; then the copy is not to be trusted.
            std::atomic_thread_fence (std::memory_order_acquire);

            if (slot->blockIndex.load (std::memory_order_relaxed) != block)
            {
                for (int ch = 0; ch < 2; ++ch)
                    juce::FloatVectorOperations::clear (dest[ch] + offset, n);

                complete = false;
            }
        }
        else
        {
            complete = false;
        }

        frame += n;
    }

    if (!complete)
        underruns.fetch_add (1, std::memory_order_relaxed);

    return complete;
}

void ClipStreamReader::setReadPosition (juce::int64 frame, juce::int64 loopStartFrame) noexcept
{
    readPosition.store (frame, std::memory_order_relaxed);
    loopStartPosition.store (loopStartFrame, std::memory_order_relaxed);
}

bool ClipStreamReader::prime (juce::int64 frame, int timeoutMs)
{
    if (reader == nullptr || synchronous)
        return reader != nullptr;

    // An empty file has no block to wait for.
    if (numBlocks == 0)
        return true;

    readPosition.store (frame);
    manager.wakeReaderThread();

    const auto block = juce::jlimit<juce::int64> (0, std::max<juce::int64> (0, numBlocks - 1), frame / blockFrames);
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)std::max (0, timeoutMs);

    while (findSlot (block) == nullptr)
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;

        juce::Thread::sleep (1);
    }

    return true;
}

bool ClipStreamReader::isWanted (juce::int64 block, juce::int64 position, juce::int64 loopStart) const noexcept
{
    if ((juce::int64)slots.size() >= numBlocks)
        return true;

    const auto posBlock = position / blockFrames;

    if (block >= posBlock - blocksFor (secondsBehind, info.sampleRate) &&
        block <= posBlock + blocksFor (secondsAhead, info.sampleRate))
        return true;

    return loopStart >= 0 && (block == loopStart / blockFrames || block == loopStart / blockFrames + 1);
}

bool ClipStreamReader::fillSomeBlocks()
{
    if (reader == nullptr || synchronous || slots.empty())
        return false;

    const auto position = juce::jlimit<juce::int64> (0, info.lengthInSamples, readPosition.load());
    const auto loopStart = loopStartPosition.load();
    const auto posBlock = position / blockFrames;

    auto tryLoad = [&] (juce::int64 block) -> int // 1 loaded, 0 already there or unwanted, -1 no room
    {
        if (block < 0 || block >= numBlocks || findSlot (block) != nullptr)
            return 0;

        Slot* victim = nullptr;

        for (auto& s : slots)
        {
            const auto held = s->blockIndex.load();

            if (held < 0 || !isWanted (held, position, loopStart))
            {
                victim = s.get();
                break;
            }
        }

        if (victim == nullptr)
            return -1;

        victim->blockIndex.store (-1, std::memory_order_release);
        std::atomic_thread_fence (std::memory_order_seq_cst);

        const auto start = block * blockFrames;
        const auto count = (int)std::min<juce::int64> (blockFrames, info.lengthInSamples - start);
        float* channels[2]{victim->data.getWritePointer (0), victim->data.getWritePointer (1)};
        victim->data.clear();
        reader->read (channels, std::min (2, info.numChannels), start, count);

        if (info.numChannels == 1)
            juce::FloatVectorOperations::copy (channels[1], channels[0], count);

        victim->blockIndex.store (block, std::memory_order_release);
        return 1;
    };

    // Nearest first: the blocks ahead, the loop start, then behind; a file that fits is loaded whole.
    if ((juce::int64)slots.size() >= numBlocks)
    {
        for (juce::int64 i = 0; i < numBlocks; ++i)
            if (tryLoad ((posBlock + i) % numBlocks) == 1)
                return true;

        return false;
    }

    const auto ahead = blocksFor (secondsAhead, info.sampleRate);
    const auto behind = blocksFor (secondsBehind, info.sampleRate);

    for (juce::int64 b = posBlock; b <= posBlock + ahead; ++b)
        if (const auto r = tryLoad (b); r != 0)
            return r == 1;

    if (loopStart >= 0)
        for (auto b : {loopStart / blockFrames, loopStart / blockFrames + 1})
            if (const auto r = tryLoad (b); r != 0)
                return r == 1;

    for (juce::int64 b = posBlock - 1; b >= posBlock - behind; --b)
        if (const auto r = tryLoad (b); r != 0)
            return r == 1;

    return false;
}

} // namespace engine
