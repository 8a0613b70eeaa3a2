/*
 * Streams a file's samples to a playing thread that takes no locks. setWindow and requestWindow
 * record which frames are wanted; on the reader thread, fillSomeBlocks picks the records up, gives
 * back blocks outside them, loads the nearest missing block and publishes it in a slot. readFrames
 * copies from the slots and puts silence where a block is missing. Records and slots are guarded
 * by a sequence number that is odd during a write, so a reader can tell when its copy is spoilt. A
 * synchronous reader uses no slots and decodes inside readFrames.
 */
#include "engine/audio/ClipStreamReader.h"

#include "engine/audio/AudioFileManager.h"

namespace engine
{

namespace
{
// Leads closer than this are the same for publishing: a window is published again only when it changed.
constexpr double leadTolerance = 0.25;

juce::int64 blocksFor (double seconds, double rate)
{
    // Rounds up so that the time is fully covered: with blocks of 32768 frames, 10 s at 48000 Hz
    // is 14.6 blocks, which gives 15.
    return (juce::int64)std::ceil (seconds * rate / ClipStreamReader::blockFrames);
}
} // namespace

//======================================================================================================================
void ClipStreamReader::Window::add (juce::int64 start, juce::int64 end, double leadSeconds) noexcept
{
    // Empty or reversed ranges are dropped, and so is a range that comes when the window is full,
    // so callers add the most important first.
    if (start < end && numRanges < maxRanges)
        ranges[(size_t)numRanges++] = {start, end, leadSeconds};
}

bool ClipStreamReader::Window::operator== (const Window& other) const noexcept
{
    if (numRanges != other.numRanges)
        return false;

    // The frames must match exactly, but leads may differ by less than the tolerance: 1.0 and 1.2
    // count as equal, 1.0 and 1.3 don't.
    for (size_t i = 0; i < (size_t)numRanges; ++i)
        if (ranges[i].start != other.ranges[i].start || ranges[i].end != other.ranges[i].end ||
            std::abs (ranges[i].leadSeconds - other.ranges[i].leadSeconds) >= leadTolerance)
            return false;

    return true;
}

void ClipStreamReader::WindowRecord::write (const Window& w) noexcept
{
    const auto s = sequence.load (std::memory_order_relaxed);
    // An odd number marks the record as being written, and the fence keeps the new data from being
    // seen before it. A write takes the number from 4 to 5 to 6. This works for one writer at a
    // time only.
    sequence.store (s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
    numRanges.store (w.numRanges, std::memory_order_relaxed);

    for (size_t i = 0; i < (size_t)w.numRanges; ++i)
    {
        starts[i].store (w.ranges[i].start, std::memory_order_relaxed);
        ends[i].store (w.ranges[i].end, std::memory_order_relaxed);
        leads[i].store (w.ranges[i].leadSeconds, std::memory_order_relaxed);
    }

    sequence.store (s + 2, std::memory_order_release);
}

bool ClipStreamReader::WindowRecord::read (Window& w) const noexcept
{
    // Gives up after eight tries rather than spinning on a busy writer. w is then unchanged, and
    // fillSomeBlocks leaves its seen number alone, so the next call tries again.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const auto before = sequence.load (std::memory_order_acquire);

        if ((before & 1) != 0)
            continue;

        Window got;
        got.numRanges = juce::jlimit (0, Window::maxRanges, numRanges.load (std::memory_order_relaxed));

        for (size_t i = 0; i < (size_t)got.numRanges; ++i)
            got.ranges[i] = {starts[i].load (std::memory_order_relaxed), ends[i].load (std::memory_order_relaxed),
                             leads[i].load (std::memory_order_relaxed)};

        // Keeps the loads above from moving past the second look at the number; the same even
        // number before and after means no write came between.
        std::atomic_thread_fence (std::memory_order_acquire);

        if (sequence.load (std::memory_order_relaxed) == before)
        {
            w = got;
            return true;
        }
    }

    return false;
}

//======================================================================================================================
ClipStreamReader::ClipStreamReader (AudioFileManager& m, const juce::File& f, bool sync)
    : manager (m)
    , file (f)
    , synchronous (sync)
{
    source = manager.getSharedFile (file);

    // Without a source the reader stays unregistered: readFrames then gives silence and returns
    // false.
    if (source == nullptr)
        return;

    info = source->getInfo();
    // Rounds up, so a last block that is only partly filled counts as well.
    numBlocks = (info.lengthInSamples + blockFrames - 1) / blockFrames;

    if (synchronous || numBlocks == 0)
        return;

    // Room for the whole window, and for the partial blocks at the ends of its ranges.
    numSlots = (int)std::min (numBlocks, blocksFor (secondsAhead + secondsBehind, info.sampleRate) + Window::maxRanges);
    slots = std::make_unique<Slot[]> ((size_t)numSlots);
    // collectWanted stops at numSlots entries, so the list never grows past this room.
    wanted.reserve ((size_t)numSlots);
    // The thread may call fillSomeBlocks as soon as the reader is added, so the slots must exist
    // by now.
    manager.addReader (*this);
    registered = true;
}

ClipStreamReader::~ClipStreamReader()
{
    if (registered)
    {
        // removeReader waits for a fill under way. Only after it may this thread write to the
        // slots, which otherwise belong to the reader thread.
        manager.removeReader (*this);
        releaseAll();
    }
}

bool ClipStreamReader::isUpToDate() const
{
    return source != nullptr && source->isUnchangedOnDisk();
}

//======================================================================================================================
bool ClipStreamReader::copyBlock (juce::int64 block, int inBlock, int numFrames, float* left,
                                  float* right) const noexcept
{
    for (int i = 0; i < numSlots; ++i)
    {
        const auto& slot = slots[(size_t)i];
        const auto before = slot.sequence.load (std::memory_order_acquire);

        // Passes over a slot that is being changed or holds another block.
        if ((before & 1) != 0 || slot.blockIndex.load (std::memory_order_relaxed) != block)
            continue;

        const auto* l = slot.left.load (std::memory_order_relaxed);
        const auto* r = slot.right.load (std::memory_order_relaxed);

        if (l == nullptr)
            continue;

        juce::FloatVectorOperations::copy (left, l + inBlock, numFrames);
        // A mono block has no right channel, so its left one goes to both sides.
        juce::FloatVectorOperations::copy (right, (r != nullptr ? r : l) + inBlock, numFrames);

        // The reader thread may have taken the block back while we copied; then the copy is not to be trusted.
        std::atomic_thread_fence (std::memory_order_acquire);

        // An unchanged number means the slot wasn't republished during the copy, so the samples
        // belong to this block. Otherwise the copy is dropped for silence, without a second try.
        if (slot.sequence.load (std::memory_order_relaxed) == before)
            return true;

        break;
    }

    // A block not there (or taken back while copied) plays as silence.
    juce::FloatVectorOperations::clear (left, numFrames);
    juce::FloatVectorOperations::clear (right, numFrames);
    return false;
}

bool ClipStreamReader::isLoaded (juce::int64 block) const noexcept
{
    for (int i = 0; i < numSlots; ++i)
    {
        const auto& slot = slots[(size_t)i];
        const auto before = slot.sequence.load (std::memory_order_acquire);

        // The second look at the number makes sure that the index was read from a slot at rest.
        if ((before & 1) == 0 && slot.blockIndex.load (std::memory_order_relaxed) == block &&
            slot.sequence.load (std::memory_order_acquire) == before)
            return true;
    }

    return false;
}

bool ClipStreamReader::readSynchronously (juce::int64 first, int count, float* left, float* right) noexcept
{
    // Made on the first read only, so streaming readers don't pay for it. nothrow is needed
    // because an exception from a noexcept method would end the program.
    if (syncRun == nullptr)
        syncRun.reset (new (std::nothrow) float[(size_t)(2 * syncRunFrames)]);

    if (syncRun == nullptr)
    {
        // No room for a run: decode just what is asked.
        float* channels[2]{left, right};
        source->read (channels, 2, first, count);

        if (info.numChannels == 1)
            juce::FloatVectorOperations::copy (right, left, count);

        return true;
    }

    float* run[2]{syncRun.get(), syncRun.get() + syncRunFrames};

    for (int done = 0; done < count;)
    {
        const auto frame = first + done;
        bool decoded = true;

        // Small reads in sequence are served from one decoded run, and the file is read again only
        // when a frame falls outside it.
        if (syncRunStart < 0 || frame < syncRunStart || frame >= syncRunStart + syncRunFrames)
        {
            // Runs start at multiples of syncRunFrames: if that were 1000, frame 2300 would load
            // the run from 2000 and be found at offset 300.
            syncRunStart = frame - frame % syncRunFrames;
            // The last run stops at the end of the file. readFrames asks only for frames inside
            // the file, so the stale rest of the buffer isn't used.
            const auto n = (int)std::min<juce::int64> (syncRunFrames, info.lengthInSamples - syncRunStart);
            decoded = source->read (run, 2, syncRunStart, n);

            if (info.numChannels == 1)
                juce::FloatVectorOperations::copy (run[1], run[0], n);
        }

        const auto inRun = (int)(frame - syncRunStart);
        const auto n = std::min (count - done, syncRunFrames - inRun);
        juce::FloatVectorOperations::copy (left + done, run[0] + inRun, n);
        juce::FloatVectorOperations::copy (right + done, run[1] + inRun, n);
        done += n;

        if (!decoded)
            syncRunStart = -1; // a file that could not be opened is tried again on the next read
    }

    return true;
}

bool ClipStreamReader::readFrames (juce::int64 startFrame, int numFrames, float* const* dest) noexcept
{
    if (numFrames <= 0)
        return source != nullptr;

    // Only the part inside the file is read; the rest is silent. What is read is written whole, so only the rest is
    // cleared.
    const auto first = source != nullptr ? std::max<juce::int64> (startFrame, 0) : startFrame;
    // Without a source, last equals first, which leads to the silent branch below.
    const auto last = source != nullptr ? std::min<juce::int64> (startFrame + numFrames, info.lengthInSamples) : first;

    // A stretch wholly outside the file is complete as silence, so it returns true and counts no
    // underrun.
    if (first >= last)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::clear (dest[ch], numFrames);

        return source != nullptr;
    }

    // Asking for 512 frames from -100 in a long file gives first 0 and last 412: 100 silent
    // frames, then 412 read ones.
    const auto destOffset = (int)(first - startFrame);
    const auto count = (int)(last - first);

    for (int ch = 0; ch < 2; ++ch)
    {
        juce::FloatVectorOperations::clear (dest[ch], destOffset);
        juce::FloatVectorOperations::clear (dest[ch] + destOffset + count, numFrames - destOffset - count);
    }

    if (synchronous)
        return readSynchronously (first, count, dest[0] + destOffset, dest[1] + destOffset);

    bool complete = true;

    for (auto frame = first; frame < last;)
    {
        const auto block = frame / blockFrames;
        const auto inBlock = (int)(frame - block * blockFrames);
        // Each step ends at a block's edge, at the latest, because a slot holds a single block.
        const auto n = (int)std::min<juce::int64> (last - frame, blockFrames - inBlock);
        const auto offset = (int)(frame - startFrame);

        // A miss doesn't end the loop: later blocks that are loaded still play, and the missing
        // part is already silent.
        if (!copyBlock (block, inBlock, n, dest[0] + offset, dest[1] + offset))
            complete = false;

        frame += n;
    }

    // One per call, however many blocks were missing.
    if (!complete)
        underruns.fetch_add (1, std::memory_order_relaxed);

    return complete;
}

//======================================================================================================================
void ClipStreamReader::setWindow (const Window& window, bool afterJump) noexcept
{
    if (!registered)
        return;

    // Compared with the last window written, not the last one passed in, so leads that drift
    // slowly are still published once they add up to the tolerance.
    if (!(window == lastPublished))
    {
        lastPublished = window;
        live.write (window);
    }

    // Counted after the window is out, so the reader thread that sees the jump sees the window too.
    if (afterJump)
        liveJumps.fetch_add (1, std::memory_order_release);
}

void ClipStreamReader::requestWindow (const Window& window)
{
    if (!registered)
        return;

    // Ties the request to the present jump count: its blocks stay wanted until setWindow reports
    // another jump, after which the live window stands alone.
    liveJumpsAtRequest.store (liveJumps.load());
    requested.write (window);
    manager.wakeReaderThread();
}

bool ClipStreamReader::waitUntilLoaded (juce::int64 frame, int timeoutMs) const
{
    // Nothing to wait for: frames outside the file are silent, and an unregistered reader has no
    // blocks coming.
    if (!registered || frame < 0 || frame >= info.lengthInSamples)
        return source != nullptr;

    const auto block = frame / blockFrames;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)std::max (0, timeoutMs);

    while (!isLoaded (block))
    {
        // Checked after isLoaded, so a timeout of 0 still reports a block that is already there.
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;

        juce::Thread::sleep (1);
    }

    return true;
}

bool ClipStreamReader::prime (juce::int64 frame, int timeoutMs)
{
    if (!registered)
        return source != nullptr;

    Window window;
    window.add (frame, frame + (juce::int64) (secondsAhead * info.sampleRate), 0.0);
    // The frames behind get secondsAhead as their lead, so they load after those ahead. Ranges may
    // reach outside the file, as collectWanted clips them.
    window.add (frame - (juce::int64) (secondsBehind * info.sampleRate), frame, secondsAhead);
    requestWindow (window);
    // Clamped so that a position past the end waits for the last block instead of returning at
    // once.
    return waitUntilLoaded (juce::jlimit<juce::int64> (0, std::max<juce::int64> (0, info.lengthInSamples - 1), frame),
                            timeoutMs);
}

//======================================================================================================================
bool ClipStreamReader::isRequestHonoured() const noexcept
{
    return liveJumps.load (std::memory_order_acquire) == liveJumpsAtRequest.load();
}

void ClipStreamReader::collectWanted (bool withRequest)
{
    wanted.clear();

    auto addRange = [this] (const Window::Range& range)
    {
        const auto start = std::max<juce::int64> (0, range.start);
        const auto end = std::min (range.end, info.lengthInSamples);

        // end is exclusive, hence end - 1: a range that ends exactly on a block's edge doesn't
        // pull in the next block.
        for (auto b = start / blockFrames; start < end && b <= (end - 1) / blockFrames; ++b)
        {
            // A block is due when playback reaches its first frame: in a range from frame 0 with
            // lead 0 at 48000 Hz, a block starting at 96000 is due in 2 s. One that begins before
            // the range gets the range's own lead.
            const auto lead =
                range.leadSeconds + (double)std::max<juce::int64> (0, b * blockFrames - range.start) / info.sampleRate;
            auto known = std::find_if (wanted.begin(), wanted.end(), [b] (const Wanted& w) { return w.block == b; });

            // A block in several ranges is listed once, with the earliest time it is due.
            if (known != wanted.end())
                known->leadSeconds = std::min (known->leadSeconds, lead);
            else if ((int)wanted.size() < numSlots)
                wanted.push_back ({b, lead});
            else
                return;
        }
    };

    // The request goes first, so its blocks get their places before the live ones if the list
    // fills up.
    if (withRequest)
        for (int i = 0; i < requestedCopy.numRanges; ++i)
            addRange (requestedCopy.ranges[(size_t)i]);

    for (int i = 0; i < liveCopy.numRanges; ++i)
        addRange (liveCopy.ranges[(size_t)i]);
}

void ClipStreamReader::publish (Slot& slot, DecodedBlock* block) noexcept
{
    const auto s = slot.sequence.load (std::memory_order_relaxed);
    slot.sequence.store (s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
    // An emptied slot gets index -1, which matches no block of the file, and null channels.
    slot.blockIndex.store (block != nullptr ? block->index : -1, std::memory_order_relaxed);
    slot.left.store (block != nullptr ? block->channels[0] : nullptr, std::memory_order_relaxed);
    slot.right.store (block != nullptr && block->numChannels > 1 ? block->channels[1] : nullptr,
                      std::memory_order_relaxed);
    slot.sequence.store (s + 2, std::memory_order_release);
    // Used for the thread's own bookkeeping and not read by copyBlock or isLoaded, so it lies
    // outside the guarded part.
    slot.block = block;
}

ClipStreamReader::Fill ClipStreamReader::fillSomeBlocks (double withinSeconds)
{
    // Each call loads one block at most, so the reader thread can go round all its readers before
    // coming back to this one.
    if (!registered)
        return Fill::nothing;

    const auto honoured = isRequestHonoured(); // first: a jump it sees comes with its window
    // The numbers are taken before the contents. A window written in between is then stored under
    // the older number and simply read again next time.
    const auto liveSequence = live.sequence.load (std::memory_order_acquire);
    const auto requestedSequence = requested.sequence.load (std::memory_order_acquire);

    // The cheap way out for the usual poll: all that is wanted is held, and neither the windows
    // nor the jump state has changed.
    if (settled && liveSequence == seenLive && requestedSequence == seenRequested && honoured == seenRequestHonoured)
        return Fill::nothing;

    if (liveSequence != seenLive && live.read (liveCopy))
        seenLive = liveSequence;

    if (requestedSequence != seenRequested && requested.read (requestedCopy))
        seenRequested = requestedSequence;

    seenRequestHonoured = honoured;
    collectWanted (honoured);

    auto findWanted = [this] (juce::int64 b)
    { return std::find_if (wanted.begin(), wanted.end(), [b] (const Wanted& w) { return w.block == b; }); };

    auto result = Fill::nothing;

    // Unwanted blocks go back before anything is loaded, which frees both the slot and the pool
    // memory the load may need.
    for (int i = 0; i < numSlots; ++i)
        if (auto& slot = slots[(size_t)i]; slot.block != nullptr)
        {
            if (const auto w = findWanted (slot.block->index); w != wanted.end())
            {
                slot.leadSeconds = w->leadSeconds;
                continue;
            }

            giveBack (i);
            result = Fill::released;
        }

    auto isHeld = [this] (juce::int64 b)
    {
        for (int i = 0; i < numSlots; ++i)
            if (slots[(size_t)i].block != nullptr && slots[(size_t)i].block->index == b)
                return true;

        return false;
    };

    const Wanted* next = nullptr;
    bool missing = false;

    for (const auto& w : wanted)
        if (!isHeld (w.block))
        {
            // Set for blocks due later than withinSeconds as well. Otherwise an urgent pass would
            // mark the reader settled, and the later pass would skip it.
            missing = true;

            // Picks the missing block due soonest, among those within the time asked for.
            if (w.leadSeconds <= withinSeconds && (next == nullptr || w.leadSeconds < next->leadSeconds))
                next = &w;
        }

    settled = !missing;

    if (next == nullptr)
        return result;

    // The wanted list has at most numSlots different blocks and the unwanted ones are gone, so a
    // missing block implies an empty slot.
    Slot* freeSlot = nullptr;

    for (int i = 0; i < numSlots && freeSlot == nullptr; ++i)
        if (slots[(size_t)i].block == nullptr)
            freeSlot = &slots[(size_t)i];

    bool needsDecoding = false;
    auto* block = freeSlot != nullptr ? manager.holdBlock (*source, next->block, needsDecoding) : nullptr;

    if (block == nullptr)
    {
        // The pool is at its bound: the reader thread may take a block due later from another reader.
        starvedLead = next->leadSeconds;
        // Left unsettled so that the next pass tries again, even if no window changes.
        settled = false;
        return freeSlot != nullptr ? Fill::starved : result;
    }

    // False when another reader of the same file already holds the block; its samples are then
    // shared as they are.
    if (needsDecoding)
    {
        const auto start = block->index * blockFrames;
        // The file's last block may be short: in a file of 2.5 blocks, block 2 decodes half its
        // frames and the rest is cleared to silence.
        const auto count = (int)std::min<juce::int64> (blockFrames, info.lengthInSamples - start);
        float* channels[2]{block->channels[0], block->channels[1]};
        source->read (channels, block->numChannels, start, count);

        for (int ch = 0; ch < block->numChannels; ++ch)
            juce::FloatVectorOperations::clear (channels[ch] + count, blockFrames - count);
    }

    // Published only once the samples are complete, since from here on the playing thread may copy
    // them.
    publish (*freeSlot, block);
    freeSlot->leadSeconds = next->leadSeconds;
    blocksHeld.fetch_add (1);
    return Fill::loaded;
}

std::pair<int, double> ClipStreamReader::findLatestBlock() const noexcept
{
    // Index -1 means there is nothing to give up. Leads are those of the last fill that worked
    // through the windows.
    std::pair<int, double> latest{-1, 0.0};

    // Only a block no other reader holds gives memory back.
    for (int i = 0; i < numSlots; ++i)
        if (const auto& slot = slots[(size_t)i]; slot.block != nullptr &&
                                                 (latest.first < 0 || slot.leadSeconds > latest.second) &&
                                                 manager.isSoleHolder (*slot.block))
            latest = {i, slot.leadSeconds};

    return latest;
}

void ClipStreamReader::giveBack (int index)
{
    auto& slot = slots[(size_t)index];

    if (auto* block = slot.block)
    {
        // The slot is emptied before the memory goes back, so a copy under way sees the number
        // change and drops what it read.
        publish (slot, nullptr);
        manager.releaseBlock (block);
        blocksHeld.fetch_sub (1);
        // The block may still be wanted, as when it was taken for another reader; unsettled, the
        // next fill looks for it again.
        settled = false;
    }
}

void ClipStreamReader::releaseAll()
{
    // Run from the destructor after removeReader, when no fill can touch the slots any more. The
    // source must still be alive here, because releaseBlock removes each block from its file's
    // map.
    for (int i = 0; i < numSlots; ++i)
        if (auto* block = slots[(size_t)i].block)
        {
            publish (slots[(size_t)i], nullptr);
            manager.releaseBlock (block);
        }

    blocksHeld.store (0);
}

} // namespace engine
