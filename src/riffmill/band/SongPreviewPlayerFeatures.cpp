/*
 * Links recordings named in a MIDI file to song time and mixes them on their own channels.
 * readBlock parses a block, and openFeatureSources finds or opens a source per reference,
 * publishes it in featureSlots and puts an event with its slot number at the head of the list.
 * During playback renderFeatureBlock follows such an event and adds to featureMix;
 * renderFeatureTails then fades channels that were playing but got no event. Both pull their audio
 * through renderFeature. A source leaves by having its slot cleared first and is destroyed only
 * when callbackCounter has moved on.
 */
#include "riffmill/band/SongPreviewPlayer.h"

#include "engine/Engine.h"
#include "platform/CallSlot.h"

// Feature audio: opening and retiring recordings (message thread), and playing them on the feature channels (audio
// thread: fixed buffers sized when a channel was set up, no lock, no allocation, no file).

namespace
{
constexpr int featureChannelNumbers[] = {5, 8, 13, 14};
constexpr int featureWorkSamples = 8192;
constexpr int chunkFrames = 1024;
// Far ahead of song time, in keeping with the place of these events at the front of a block's
// list.
constexpr double featureEventTime = -1.0e9;

// Unsigned subtraction gives the right age across the wrap: then 0xFFFFFFF0 and now 0x10 give 32.
bool olderThan (juce::uint32 then, juce::uint32 now, juce::uint32 age) noexcept
{
    return (juce::uint32) (now - then) >= age; // the counter wraps after 49 days
}
} // namespace

void SongPreviewPlayer::setMillisecondClock (std::function<juce::uint32()> clock)
{
    millisecondClock = std::move (clock);
}

juce::uint32 SongPreviewPlayer::nowMilliseconds() const noexcept
{
    return zell::askSlot (millisecondClock, juce::Time::getMillisecondCounter());
}

// Retired entries stay in the list as null, so the indices carried by events do not shift; they
// are left out of the count.
int SongPreviewPlayer::getNumFeatureSources() const
{
    return (int)std::count_if (featureSources.begin(), featureSources.end(),
                               [] (const auto& s) { return s != nullptr; });
}

BandEventList SongPreviewPlayer::readBlock (const juce::MemoryBlock& midiFile, double& length)
{
    std::vector<FeatureReference> references;
    auto events = parseBandMidi (midiFile, length, &references);
    openFeatureSources (references, events);
    return events;
}

void SongPreviewPlayer::openFeatureSources (const std::vector<FeatureReference>& references, BandEventList& events)
{
    const auto now = nowMilliseconds();
    // Runs parallel to featureSources and must grow with it, because the retiring loop below uses
    // one index for both.
    std::vector<bool> used (featureSources.size(), false);
    BandEventList featureEvents;

    for (const auto& r : references)
    {
        int slot = -1;

        // A source is shared only for the same path, channel and file offset, the last to within
        // 0.1 ms. One recording on two channels therefore takes two slots.
        for (size_t i = 0; i < featureSources.size() && slot < 0; ++i)
            if (const auto& s = featureSources[i]; s != nullptr && s->path == r.path && s->channel == r.channel &&
                                                   std::abs (s->fileOffset - r.file) <= 1.0e-4)
                slot = (int)i;

        if (slot >= 0)
        {
            featureSources[(size_t)slot]->lastUsed.store (now);
        }
        else
        {
            // A hole left by a retired recording is filled before the list grows.
            auto empty = std::find (featureSources.begin(), featureSources.end(), nullptr);

            // The 33rd recording at once is not opened.
            if (empty == featureSources.end() && featureSources.size() >= (size_t)maxFeatureSources)
                continue;

            auto source = FeatureSource::open (engine.getAudioFileManager(), r.path, r.channel, r.file);

            // A recording that cannot be opened gets no event; the other references go on.
            if (source == nullptr)
                continue;

            source->prime (source->startFrame + source->prerollLength);
            source->created = now;
            source->lastUsed.store (now);

            if (empty == featureSources.end())
            {
                // push_back may move the list's storage, so the iterator is taken again
                // afterwards.
                featureSources.push_back (nullptr);
                used.push_back (false);
                empty = featureSources.end() - 1;
            }

            slot = (int)(empty - featureSources.begin());
            *empty = std::move (source);
            // Published last, when the source is primed and owned by featureSources: from here on
            // the audio thread can load the pointer.
            featureSlots[(size_t)slot].store (featureSources[(size_t)slot].get());
        }

        used[(size_t)slot] = true;
        BandEvent e;
        e.time = featureEventTime;
        e.type = BandEvent::featureAudio;
        e.channel = -1;
        e.number = slot;
        e.value = (float)r.channel;
        // The song time at which the file offset is heard. With time 10, nudge 0.5 and speed 1, a
        // block at 12.5 s reads 2 s past the offset.
        e.start = r.time + r.nudge;
        e.speed = r.speed;
        featureEvents.push_back (e);
    }

    // Retire what this block does not use and no block has used for a minute.
    for (size_t i = 0; i < featureSources.size(); ++i)
        if (auto& s = featureSources[i]; s != nullptr && !used[i] &&
                                         olderThan (s->created, now, featureRetireMilliseconds) &&
                                         olderThan (s->lastUsed.load(), now, featureRetireMilliseconds))
        {
            // Clear the slot before noting the counter: a block that starts later then finds null.
            // The move leaves a null entry for a later recording.
            featureSlots[i].store (nullptr);
            retiredFeatures.push_back ({std::move (s), callbackCounter.load()});
        }

    // Done before the early return, so blocks without features also free what was retired earlier.
    freeRetiredFeatures();

    if (featureEvents.empty())
        return;

    for (const auto ch : featureChannelNumbers)
        featureChannels[(size_t)ch].setUp();

    // The lists are sized once and the size is stored last. While it is 0, renderFeatureBlock
    // turns away a block of one frame or more and does not touch lists still being filled.
    if (featureWorkSize.load() == 0)
    {
        for (auto* lists : {&featureMix, &featureWork})
            for (auto& list : *lists)
                list.assign ((size_t)featureWorkSamples, 0.0f);

        featureWorkSize.store (featureWorkSamples);
    }

    // They go in front because touchFeatures stops at the first event of another type.
    events.insert (events.begin(), featureEvents.begin(), featureEvents.end());
}

// With the callback registered, a source retired at counter 100 is still kept at 102 and freed
// from 103 on. With no callback registered nothing can be reading it, so it goes at once.
void SongPreviewPlayer::freeRetiredFeatures()
{
    const auto counter = callbackCounter.load();

    // A block that loaded a slot's pointer before it was cleared may still run until the counter has moved on.
    retiredFeatures.erase (std::remove_if (retiredFeatures.begin(), retiredFeatures.end(),
                                           [this, counter] (const RetiredFeature& r)
                                           { return !registered || r.counter + 2 < counter; }),
                           retiredFeatures.end());
}

//======================================================================================================================
void SongPreviewPlayer::touchFeatures (const BandEventList& events) noexcept
{
    const auto now = nowMilliseconds();

    for (const auto& e : events)
    {
        if (e.type != BandEvent::featureAudio)
            break;

        if (e.number >= 0 && e.number < maxFeatureSources)
            if (auto* s = featureSlots[(size_t)e.number].load())
                s->lastUsed.store (now);
    }
}

// The cube of the volume: 100 gives 1, 50 gives 0.125 and the limit of 127 about 2.05. A muted
// channel gives 0 but is still rendered, so its position keeps up.
float SongPreviewPlayer::featureGain (int channel) const noexcept
{
    if ((muteMask.load() & (1 << channel)) != 0)
        return 0.0f;

    const auto g = juce::jlimit (0.0f, 1.27f, channelVolume[(size_t)channel] / 100.0f);
    return g * g * g;
}

void SongPreviewPlayer::renderFeatureBlock (const BandEvent& e, int n, int& playedChannels) noexcept
{
    const auto channelNumber = (int)e.value;

    if (channelNumber < 0 || channelNumber > 15 || e.number < 0 || e.number >= maxFeatureSources)
        return;

    auto& ch = featureChannels[(size_t)channelNumber];
    // Loaded once and used for the whole block. The slot may be cleared meanwhile, but
    // freeRetiredFeatures holds the source back until the counter has moved on.
    auto* source = featureSlots[(size_t)e.number].load();

    if (!ch.initialised.load() || featureWorkSize.load() < n || source == nullptr)
        return;

    source->lastUsed.store (nowMilliseconds());
    // Set only past the checks above, so a channel turned away there is still seen by
    // renderFeatureTails.
    playedChannels |= 1 << channelNumber;

    const auto rate = sampleRate;
    const auto t0 = (double)play.position / rate;
    const auto d = n / rate;
    // Seconds from the feature's start to the start of the block, negative when it starts later.
    const auto diff = t0 - e.start;

    if (diff + d <= 0)
    {
        ch.playing = false; // it starts after this block
        return;
    }

    int offset = 0;
    // Same slot, start and speed, and a block that begins within half a frame of the last one's
    // end. Anything else is a jump and seeks anew.
    const auto continues = ch.playing && ch.sourceIndex == e.number && ch.startTime == e.start && ch.speed == e.speed &&
                           std::abs (ch.expectedNext - t0) < 0.5 / rate;

    if (!continues)
    {
        // A start inside the block: at 48000 Hz a diff of -0.004 s gives offset 192, and the
        // frames before it are silent.
        if (diff < 0)
            offset = juce::jlimit (0, n, (int)std::llround (-diff * rate));

        // Song time becomes frames of the source: 2 s in, at speed 1.5 with file offset 1 s and
        // 44100 Hz, reads from 4 s, frame 176400.
        ch.readPosition =
            (juce::int64)std::llround ((std::max (diff, 0.0) * e.speed + source->fileOffset) * source->sampleRate);
        ch.sourceIndex = e.number;
        ch.startTime = e.start;
        ch.speed = e.speed;
        // The fifo, resamplers and stretcher still hold sound from the old position, which would
        // be heard after the jump.
        ch.fifoCount = 0;
        ch.playing = true;
        ch.ended = false;
        ch.resamplers[0].reset();
        ch.resamplers[1].reset();
        auto& stretcher = ch.stretcherFor (*source);
        stretcher.reset();
        // The stretcher takes the inverse of the speed: speed 2 gives 0.5. The limits also keep a
        // speed of zero out of the division.
        stretcher.setSpeedAndPitch ((float)(1.0 / juce::jlimit (0.25, 4.0, e.speed)), 0.0f);
        source->follow (std::max (ch.readPosition, source->startFrame + source->prerollLength), true);
    }

    // Moved on even for an ended feature; otherwise the next block would look like a jump and seek
    // again.
    ch.expectedNext = t0 + d;

    if (ch.ended)
        return;

    auto* left = featureWork[0].data();
    auto* right = featureWork[1].data();
    juce::FloatVectorOperations::clear (left, offset);
    juce::FloatVectorOperations::clear (right, offset);
    renderFeature (ch, *source, left + offset, right + offset, n - offset);

    // Two seconds past the end leave time for what the stretcher and fifo still hold to come out.
    if (ch.readPosition > source->length + (juce::int64) (2.0 * source->sampleRate))
        ch.ended = true;

    const auto gain = featureGain (channelNumber);
    auto* mixLeft = featureMix[0].data();
    auto* mixRight = featureMix[1].data();

    // The first feature of a block overwrites the mix, which saves clearing it; later ones add.
    // featureMixed must therefore be false when the block begins.
    if (!featureMixed)
    {
        juce::FloatVectorOperations::multiply (mixLeft, left, gain, n);
        juce::FloatVectorOperations::multiply (mixRight, right, gain, n);
    }
    else
    {
        juce::FloatVectorOperations::addWithMultiply (mixLeft, left, gain, n);
        juce::FloatVectorOperations::addWithMultiply (mixRight, right, gain, n);
    }

    featureMixed = true;
}

// Runs after the block's feature events. clearFirst says that featureMix holds nothing of this
// block yet; it is then cleared once, by the first tail that sounds.
void SongPreviewPlayer::renderFeatureTails (int n, int playedChannels, bool clearFirst) noexcept
{
    for (const auto channelNumber : featureChannelNumbers)
    {
        auto& ch = featureChannels[(size_t)channelNumber];

        if (!ch.playing || (playedChannels & (1 << channelNumber)) != 0)
            continue;

        // Reset before the checks, so a channel is faded at most once and its next event starts
        // afresh.
        ch.playing = false;
        auto* source = ch.sourceIndex >= 0 && ch.sourceIndex < maxFeatureSources
                           ? featureSlots[(size_t)ch.sourceIndex].load()
                           : nullptr;

        if (ch.ended || source == nullptr || featureWorkSize.load() < n)
            continue;

        // A short fade out of what was still sounding, so a stop or a jump does not click.
        const auto g = juce::jmin (n, 1 + (int)(0.01 * sampleRate));
        auto* left = featureWork[0].data();
        auto* right = featureWork[1].data();
        // Goes on from the channel's own position and fifo, so the fade joins the last block
        // without a gap. At 48000 Hz it lasts 481 frames, or the block if that is shorter.
        renderFeature (ch, *source, left, right, g);

        if (clearFirst)
        {
            juce::FloatVectorOperations::clear (featureMix[0].data(), n);
            juce::FloatVectorOperations::clear (featureMix[1].data(), n);
            clearFirst = false;
        }

        const auto gain = featureGain (channelNumber);

        for (int i = 0; i < g; ++i)
        {
            // For g = 4 the weights are 0.75, 0.5, 0.25 and 0, so the last frame is silent.
            const auto w = (1.0f - (float)(i + 1) / (float)g) * gain;
            featureMix[0][(size_t)i] += left[i] * w;
            featureMix[1][(size_t)i] += right[i] * w;
        }

        featureMixed = true;
    }
}

// Moves audio from the source, through the stretcher if the speed is not 1, into the channel's
// fifo, and from there, resampled if the rates differ, to the output. It writes exactly count
// frames; what the fifo has left over serves the next call.
void SongPreviewPlayer::renderFeature (FeatureChannel& ch, FeatureSource& source, float* left, float* right,
                                       int count) noexcept
{
    // Source frames per output frame. From 44100 to 48000 Hz it is 0.91875, so a chunk of 1024
    // needs 941 frames and four to spare, 945.
    const auto ratio = source.sampleRate / sampleRate;
    const auto resampling = std::abs (ratio - 1.0) > 1.0e-9;
    const auto stretching = std::abs (ch.speed - 1.0) > 1.0e-6;
    auto* fifoLeft = ch.fifo.getWritePointer (0);
    auto* fifoRight = ch.fifo.getWritePointer (1);
    auto& stretcher = ch.stretcherFor (source);
    const auto* stretchedRight = ch.stretchOut.getReadPointer (source.channels == 1 ? 0 : 1);

    for (int done = 0; done < count;)
    {
        const auto chunk = juce::jmin (chunkFrames, count - done);
        const auto needed = resampling ? (int)std::ceil (chunk * ratio) + 4 : chunk;

        // The stretcher may hold back its first output while it drops its own delay; a pass that neither takes
        // input nor gives output ends the filling.
        for (int pass = 0; ch.fifoCount < needed && pass < 64; ++pass)
        {
            if (stretching)
            {
                const auto want = juce::jmin (ch.stretchIn.getNumSamples(), stretcher.getFramesNeeded());

                if (want > 0)
                {
                    source.follow (ch.readPosition, false);
                    source.read (ch.readPosition, want, ch.stretchIn.getWritePointer (0),
                                 ch.stretchIn.getWritePointer (1));
                    ch.readPosition += want;
                }

                const auto got = stretcher.processData (ch.stretchIn.getArrayOfReadPointers(), want,
                                                        ch.stretchOut.getArrayOfWritePointers());
                // What the stretcher gives is cut to the room left, so the copy cannot run past
                // the fifo's end.
                const auto kept = juce::jmin (got, FeatureChannel::fifoFrames - ch.fifoCount);
                juce::FloatVectorOperations::copy (fifoLeft + ch.fifoCount, ch.stretchOut.getReadPointer (0), kept);
                juce::FloatVectorOperations::copy (fifoRight + ch.fifoCount, stretchedRight, kept);
                ch.fifoCount += kept;

                if (got == 0 && want == 0)
                    break;
            }
            else
            {
                const auto m = juce::jmin (FeatureChannel::fifoFrames - ch.fifoCount, needed - ch.fifoCount);
                source.follow (ch.readPosition, false);
                source.read (ch.readPosition, m, fifoLeft + ch.fifoCount, fifoRight + ch.fifoCount);
                ch.readPosition += m;
                ch.fifoCount += m;
            }
        }

        int consumed = 0;

        if (resampling)
        {
            consumed = ch.resamplers[0].process (ratio, fifoLeft, left + done, chunk, ch.fifoCount, 0);
            ch.resamplers[1].process (ratio, fifoRight, right + done, chunk, ch.fifoCount, 0);
        }
        else
        {
            // If the fifo ran short, the rest of the chunk is silence, not old data.
            consumed = juce::jmin (chunk, ch.fifoCount);
            juce::FloatVectorOperations::copy (left + done, fifoLeft, consumed);
            juce::FloatVectorOperations::copy (right + done, fifoRight, consumed);
            juce::FloatVectorOperations::clear (left + done + consumed, chunk - consumed);
            juce::FloatVectorOperations::clear (right + done + consumed, chunk - consumed);
        }

        // The resampler's count may exceed what the fifo held; unclamped, fifoCount would turn
        // negative and the memmove size huge.
        consumed = juce::jlimit (0, ch.fifoCount, consumed);
        ch.fifoCount -= consumed;
        // The rest moves to the front, where the next chunk starts reading. The ranges may
        // overlap, hence memmove.
        std::memmove (fifoLeft, fifoLeft + consumed, sizeof (float) * (size_t)ch.fifoCount);
        std::memmove (fifoRight, fifoRight + consumed, sizeof (float) * (size_t)ch.fifoCount);
        done += chunk;
    }
}
