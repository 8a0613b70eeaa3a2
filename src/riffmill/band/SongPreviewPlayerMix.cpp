/*
 * Shapes the rendered lanes and turns their sum into the device's output. applyBandMix stores the
 * settings, which the render loads block by block. treatLane runs a lane's strip, ducks the bass
 * and leaves a send level in laneSend; mixBandReverb then builds the reverb bus from those sends
 * and adds it to the sum in work[0] and work[1]. writeOutput applies the master chain and gain,
 * and meterAndTake measures the result. Until prepareEffects has run, strips and master chain are
 * passed over.
 */
#include "riffmill/band/SongPreviewPlayer.h"

#include "riffmill/band/BandReverb.h"
#include "riffmill/model/Song.h"

// The band's mix: lane strips, the bass ducking, the shared band reverb, the master chain, the output rules and the
// level meter that feeds a running audio take.

namespace
{
constexpr int bassLane = 1;
// Source 0 is the main synthesiser, so a lane's source number is one higher; for the bass it is 2.
constexpr int bassSource = 1 + bassLane;
constexpr float bandReverbReturn = 0.35f;
} // namespace

void SongPreviewPlayer::applyBandMix (const riffmill::BandMix& mix)
{
    for (int lane = 0; lane < numLanes; ++lane)
    {
        const auto& l = mix.lanes[lane];
        strips[(size_t)lane].store (l.lowCut, l.lows, l.mids, l.highs, l.comp, l.reverb);
    }

    duckBass.store (mix.duckBass);
    reverbType.store (juce::jlimit (0, 3, mix.reverbType));
    reverbSize.store (juce::jlimit (0, 100, mix.reverbSize));
}

band::LaneStrip::Values SongPreviewPlayer::getLaneMix (int lane) const noexcept
{
    return lane >= 0 && lane < numLanes ? strips[(size_t)lane].load() : band::LaneStrip::Values{};
}

void SongPreviewPlayer::prepareEffects (double rate, int blockSize)
{
    // No block runs now: the reverbs, compressors and delay lines may allocate, and their history is cleared.
    for (auto& strip : strips)
        strip.prepare (rate);

    // A dip or send left from the old setup must not reach the first block of the new one.
    ducker.clear();
    laneSend.fill (0.0f);
    bandReverb.setSampleRate (rate);
    bandReverb.reset();
    masterChain.prepare (rate, blockSize);
    effectsPrepared = true;
}

void SongPreviewPlayer::hitKick (float velocity) noexcept
{
    // Offline stretches play the ducking with the bass lane's own commands, at the kick's block.
    if (deferring)
    {
        // The list has a fixed length, so when it is full the bass source is caught up to this
        // block before the kick is written.
        if (deferredCount[(size_t)bassSource] >= commandsPerSource)
            catchUp (bassSource, deferBlock);

        // Commands carry whole numbers, so the velocity travels in thousandths: 0.8 becomes 800.
        const auto level = (juce::int16)std::lround (juce::jlimit (0.0f, 1.0f, velocity) * 1000.0f);
        deferred[(size_t)bassSource][(size_t)deferredCount[(size_t)bassSource]++] = {deferBlock, opKick, 9, level, 0};
        return;
    }

    ducker.hit (velocity);
}

void SongPreviewPlayer::playNote (int channel, int note, float velocity) noexcept
{
    if (channel == drumChannel && (note == 35 || note == 36))
        hitKick (velocity);

    noteOn (channel, note, velocity);
    recordNote (true, channel, note, (int)std::lround (juce::jlimit (0.0f, 1.0f, velocity) * 127.0f));
}

// May run on a pool thread, one lane to a call, so it writes only that lane's strip, buffers and
// send; the ducker belongs to the bass lane alone.
void SongPreviewPlayer::treatLane (int lane, float* left, float* right, int n, bool instrument) noexcept
{
    auto& strip = strips[(size_t)lane];
    const auto values = strip.load();
    const auto ducked = lane == bassLane && duckBass.load();

    // With ducking off the dip is forgotten, so an old kick is not heard when it is switched on
    // again.
    if (lane == bassLane && !ducked)
        ducker.clear();

    if (!effectsPrepared || (values.isFlat() && !ducked && !instrument))
    {
        // A flat lane goes into the sum as its synthesiser played it.
        strip.bypass();
        // laneSend outlives the block, so the last send has to be wiped here.
        laneSend[(size_t)lane] = 0.0f;
        return;
    }

    strip.process (values, left, right, n, sampleRate);

    if (ducked)
        ducker.process (left, right, n, sampleRate);

    laneSend[(size_t)lane] = (float)values.reverb / 100.0f;
}

// Needs the lanes finished and their own buffers intact. The fixed order matters because float
// sums depend on it.
void SongPreviewPlayer::mixBandReverb (int count) noexcept
{
    auto* busLeft = reverbBus[0].data();
    auto* busRight = reverbBus[1].data();
    auto sent = false;

    // The sends in lane order, whichever thread rendered each lane.
    for (int lane = 0; lane < numLanes; ++lane)
    {
        const auto send = laneSend[(size_t)lane];

        if (send <= 0.0f)
            continue;

        if (!sent)
        {
            juce::FloatVectorOperations::clear (busLeft, count);
            juce::FloatVectorOperations::clear (busRight, count);
            sent = true;
        }

        // Lane 1 is source 2 and so has buffers 4 and 5.
        juce::FloatVectorOperations::addWithMultiply (busLeft, work[(size_t)(2 * (1 + lane))].data(), send, count);
        juce::FloatVectorOperations::addWithMultiply (busRight, work[(size_t)(2 * (1 + lane) + 1)].data(), send, count);
    }

    // Without a send the bus was not cleared and still holds an earlier block.
    if (!sent)
        return;

    bandReverb.setParameters (bandReverbParameters (reverbType.load(), reverbSize.load()));
    bandReverb.processStereo (busLeft, busRight, count);
    juce::FloatVectorOperations::addWithMultiply (work[0].data(), busLeft, bandReverbReturn, count);
    juce::FloatVectorOperations::addWithMultiply (work[1].data(), busRight, bandReverbReturn, count);
}

// offset counts frames in the device's buffers, from those in work, so a block can be written in
// pieces.
void SongPreviewPlayer::writeOutput (float* const* outputs, int numOutputs, int offset, int n, int from) noexcept
{
    const auto g = masterGain.load();
    auto* left = work[0].data() + from;
    auto* right = work[1].data() + from;

    if (numOutputs >= 2 && outputs[0] != nullptr && outputs[1] != nullptr)
    {
        if (const auto fx = masterFx.load(); fx.anyOn() && effectsPrepared)
            masterChain.process (fx, left, right, n);

        juce::FloatVectorOperations::multiply (outputs[0] + offset, left, g, n);
        juce::FloatVectorOperations::multiply (outputs[1] + offset, right, g, n);
    }
    else if (numOutputs >= 1 && outputs[0] != nullptr)
    {
        // One output, or the second missing: the mono sum, without the master chain.
        for (int i = 0; i < n; ++i)
            outputs[0][offset + i] = (left[i] + right[i]) * 0.5f * g;
    }

    // The device's further outputs may hold anything on entry, so they are silenced.
    for (int ch = 2; ch < numOutputs; ++ch)
        if (outputs[ch] != nullptr)
            juce::FloatVectorOperations::clear (outputs[ch] + offset, n);

    // Measured after the gain, so meter and take get what the device gets.
    meterAndTake (outputs, numOutputs, offset, n);
}

void SongPreviewPlayer::meterAndTake (float* const* outputs, int numOutputs, int offset, int n) noexcept
{
    if (numOutputs < 1 || outputs[0] == nullptr)
        return;

    const auto* left = outputs[0] + offset;
    const auto* right = numOutputs >= 2 && outputs[1] != nullptr ? outputs[1] + offset : left;
    const auto l = juce::FloatVectorOperations::findMinAndMax (left, n);
    const auto r = juce::FloatVectorOperations::findMinAndMax (right, n);
    // The largest absolute value: a range of -0.8 to 0.5 gives 0.8.
    const auto m = juce::jmax (-l.getStart(), l.getEnd(), -r.getStart(), r.getEnd());

    // Only ever raises the peak; when another thread changes it meanwhile, the failed exchange
    // reloads old and the test runs again.
    for (auto old = peakLevel.load(); m > old && !peakLevel.compare_exchange_weak (old, m);)
    {
    }

    // Raised before liveTake is loaded: a thread that clears liveTake and then sees this flag down
    // knows that no push to the old take is still running.
    takeInUse.store (true);

    if (auto* take = liveTake.load())
        take->push (left, right, n);

    takeInUse.store (false);
}
