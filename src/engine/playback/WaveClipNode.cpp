#include "engine/playback/PlaybackGraph.h"

#include "engine/audio/ClipStreamReader.h"

namespace engine
{

namespace
{
/** sinc (u) under a Kaiser window reaching zero at the last zero crossing, tabulated over 0..zeroCrossings. */
struct SincTable
{
    static constexpr int pointsPerCrossing = 512;
    static constexpr int size = SincResampler::zeroCrossings * pointsPerCrossing + 2;
    std::array<float, (size_t)size> values{};

    SincTable()
    {
        constexpr double beta = 8.0;
        const auto besselI0 = [] (double x)
        {
            double sum = 1.0, term = 1.0;

            for (int k = 1; k < 32; ++k)
            {
                term *= (x / (2.0 * k)) * (x / (2.0 * k));
                sum += term;
            }

            return sum;
        };

        for (int i = 0; i < size; ++i)
        {
            const auto u = (double)i / pointsPerCrossing;
            const auto r = u / SincResampler::zeroCrossings;
            const auto window = r >= 1.0 ? 0.0 : besselI0 (beta * std::sqrt (1.0 - r * r)) / besselI0 (beta);
            const auto sinc =
                u == 0.0 ? 1.0 : std::sin (juce::MathConstants<double>::pi * u) / (juce::MathConstants<double>::pi * u);
            values[(size_t)i] = (float)(sinc * window);
        }
    }

    float at (double u) const noexcept
    {
        const auto x = std::abs (u) * pointsPerCrossing;
        const auto i = (int)x;

        if (i >= size - 1)
            return 0.0f;

        const auto f = (float)(x - i);
        return values[(size_t)i] + f * (values[(size_t)i + 1] - values[(size_t)i]);
    }
};

const SincTable& getSincTable()
{
    static const SincTable table;
    return table;
}

// Made before any audio thread needs it.
[[maybe_unused]] const SincTable& sincTableAtStart = getSincTable();
} // namespace

int SincResampler::getHalfWidth (double step) noexcept
{
    return (int)std::ceil (zeroCrossings * std::max (1.0, step)) + 1;
}

void SincResampler::interpolate (const float* left, const float* right, double x, double step, float& outLeft,
                                 float& outRight) noexcept
{
    // Playing faster than the file, the cut-off falls to the output's Nyquist frequency.
    const auto cutoff = step > 1.0 ? 1.0 / step : 1.0;
    const auto& table = getSincTable();
    const auto reach = zeroCrossings / cutoff;
    const auto first = (int)std::ceil (x - reach), last = (int)std::floor (x + reach);
    float sumLeft = 0.0f, sumRight = 0.0f;

    for (int j = first; j <= last; ++j)
    {
        const auto tap = table.at ((x - j) * cutoff);
        sumLeft += left[j] * tap;
        sumRight += right[j] * tap;
    }

    outLeft = sumLeft * (float)cutoff;
    outRight = sumRight * (float)cutoff;
}

//======================================================================================================================
PolyphaseSincTable::PolyphaseSincTable (double step)
{
    const auto cutoff = step > 1.0 ? 1.0 / step : 1.0;
    const auto reach = SincResampler::zeroCrossings / cutoff;
    const auto& table = getSincTable();

    // Frame i0 - tapsEachSide + 1 .. i0 + tapsEachSide around x = i0 + phase covers every tap within reach.
    tapsEachSide = (int)std::floor (reach) + 1;
    const auto numTaps = (size_t)(2 * tapsEachSide);
    rows.resize ((size_t)(numPhases + 1) * numTaps);

    for (int p = 0; p <= numPhases; ++p)
        for (size_t k = 0; k < numTaps; ++k)
        {
            const auto distance = (double)p / numPhases + tapsEachSide - 1 - (double)k;
            rows[(size_t)p * numTaps + k] = (float)(table.at (distance * cutoff) * cutoff);
        }
}

void PolyphaseSincTable::interpolate (const float* left, const float* right, double x, float& outLeft,
                                      float& outRight) const noexcept
{
    const auto whole = std::floor (x);
    const auto position = (float)((x - whole) * numPhases);
    const auto phase = std::min ((int)position, numPhases - 1);
    const auto blend = position - (float)phase;
    const auto numTaps = 2 * tapsEachSide;
    const auto* tapsBelow = rows.data() + (size_t)phase * (size_t)numTaps;
    const auto* tapsAbove = tapsBelow + numTaps;
    const auto first = (int)whole - tapsEachSide + 1;
    const auto* l = left + first;
    const auto* r = right + first;

    // Eight lanes of partial sums, which the compiler keeps in vector registers.
    constexpr int lanes = 8;
    float sumLeft[lanes]{}, sumRight[lanes]{};
    int k = 0;

    for (; k + lanes <= numTaps; k += lanes)
        for (int i = 0; i < lanes; ++i)
        {
            const auto tap = tapsBelow[k + i] + blend * (tapsAbove[k + i] - tapsBelow[k + i]);
            sumLeft[i] += l[k + i] * tap;
            sumRight[i] += r[k + i] * tap;
        }

    for (int i = 0; k < numTaps; ++k, ++i)
    {
        const auto tap = tapsBelow[k] + blend * (tapsAbove[k] - tapsBelow[k]);
        sumLeft[i] += l[k] * tap;
        sumRight[i] += r[k] * tap;
    }

    outLeft = ((sumLeft[0] + sumLeft[4]) + (sumLeft[1] + sumLeft[5])) +
              ((sumLeft[2] + sumLeft[6]) + (sumLeft[3] + sumLeft[7]));
    outRight = ((sumRight[0] + sumRight[4]) + (sumRight[1] + sumRight[5])) +
               ((sumRight[2] + sumRight[6]) + (sumRight[3] + sumRight[7]));
}

//======================================================================================================================
WaveClipNode::WaveClipNode (const Description& d, std::shared_ptr<ClipStreamReader> r, double rate, int blockSize)
    : desc (d)
    , reader (std::move (r))
    , sampleRate (rate)
    , fileRate (reader != nullptr && reader->isValid() ? reader->getInfo().sampleRate : rate)
    , step (juce::jlimit (0.1, 10.0, desc.speedRatio) * fileRate / sampleRate)
    , sinc (step)
{
    sourceChannels = reader != nullptr && reader->isValid() && reader->getInfo().numChannels == 1 ? 1 : 2;
    loopStartFrame = desc.loopStartSeconds * fileRate;
    loopLengthFrames = desc.loopLengthSeconds * fileRate;
    clipEndSample = (juce::int64)std::llround (desc.endSeconds * sampleRate);
    clipStartSample = (juce::int64)std::llround (desc.startSeconds * sampleRate);
    maxChunk = std::max (1, blockSize);
    windowInterval = std::max<juce::int64> (1, (juce::int64) (0.1 * sampleRate));
    halfWidth = SincResampler::getHalfWidth (step);
    scratch.setSize (2, maxChunk + (int)std::ceil (maxChunk * step) + 2 * halfWidth + 8); // output, then source
    gainNow = desc.gain;
    gainTarget = desc.gain;
    fadeIn = desc.fadeInSeconds;
    fadeOut = desc.fadeOutSeconds;
}

void WaveClipNode::setFades (double fadeInSeconds, double fadeOutSeconds) noexcept
{
    fadeIn.store (std::max (0.0, fadeInSeconds));
    fadeOut.store (std::max (0.0, fadeOutSeconds));
}

float WaveClipNode::fadeGain (AudioFadeCurve curve, double x) noexcept
{
    x = juce::jlimit (0.0, 1.0, x);

    switch (curve)
    {
    case AudioFadeCurve::convex:
        return (float)std::sin (x * juce::MathConstants<double>::halfPi);
    case AudioFadeCurve::concave:
        return (float)(1.0 - std::cos (x * juce::MathConstants<double>::halfPi));
    case AudioFadeCurve::sCurve:
        return (float)(0.5 - 0.5 * std::cos (x * juce::MathConstants<double>::pi));
    case AudioFadeCurve::linear:
    default:
        return (float)x;
    }
}

double WaveClipNode::sourceFrameAt (juce::int64 editSample) const noexcept
{
    // Worked in samples, so a clip at speed 1 on a sample boundary maps to whole source frames exactly.
    const auto contentFrames = ((double)editSample - desc.startSeconds * sampleRate) * step;
    const auto phase = desc.offsetSeconds * fileRate + contentFrames;

    if (loopLengthFrames <= 0.0)
        return phase;

    auto inLoop = std::fmod (phase, loopLengthFrames);

    if (inLoop < 0.0)
        inLoop += loopLengthFrames;

    return loopStartFrame + inLoop;
}

ClipStreamReader::Window WaveClipNode::getWindowAt (juce::int64 editSample, juce::int64 loopStartSample,
                                                    juce::int64 loopEndSample) const noexcept
{
    ClipStreamReader::Window window;
    const auto ahead = (juce::int64) (ClipStreamReader::secondsAhead * sampleRate);
    const auto behind = (juce::int64) (ClipStreamReader::secondsBehind * sampleRate);
    const bool loops = loopEndSample > loopStartSample && editSample < loopEndSample;
    const auto aheadEnd = editSample + ahead;

    // Soonest first: what plays next, what plays after the loop wraps, and last what has just played.
    addEditRange (window, editSample, loops ? std::min (aheadEnd, loopEndSample) : aheadEnd, 0.0);

    if (loops && aheadEnd > loopEndSample)
        addEditRange (window, loopStartSample,
                      loopStartSample + std::min (aheadEnd - loopEndSample, loopEndSample - loopStartSample),
                      (double)(loopEndSample - editSample) / sampleRate);

    addEditRange (window, editSample - behind, editSample, ClipStreamReader::secondsAhead);
    return window;
}

void WaveClipNode::addEditRange (ClipStreamReader::Window& window, juce::int64 from, juce::int64 to,
                                 double leadSeconds) const noexcept
{
    const auto first = std::max (from, clipStartSample), last = std::min (to, clipEndSample);

    if (first >= last)
        return;

    const auto lead = leadSeconds + (double)(first - from) / sampleRate;
    const auto p0 = sourceFrameAt (first);
    const auto frames = (double)(last - first) * step;
    const auto margin = halfWidth + 1; // the resampler reads this far either side

    auto add = [&window, margin] (double start, double end, double leadSecs)
    { window.add ((juce::int64)std::floor (start) - margin, (juce::int64)std::ceil (end) + margin, leadSecs); };

    const auto loopEndFrame = loopStartFrame + loopLengthFrames;

    if (loopLengthFrames <= 0.0 || p0 + frames <= loopEndFrame)
    {
        add (p0, p0 + frames, lead);
    }
    else if (frames >= loopLengthFrames)
    {
        add (loopStartFrame, loopEndFrame, lead);
    }
    else
    {
        add (p0, loopEndFrame, lead);
        add (loopStartFrame, loopStartFrame + (p0 + frames - loopEndFrame),
             lead + (loopEndFrame - p0) / step / sampleRate);
    }
}

bool WaveClipNode::fillsWhole (const GraphSegment& seg) const noexcept
{
    return reader != nullptr && reader->isValid() && seg.playing && seg.numSamples > 0 &&
           seg.editSample >= clipStartSample && seg.editSample + seg.numSamples <= clipEndSample;
}

void WaveClipNode::process (juce::AudioBuffer<float>& buffer, const GraphSegment& seg, int numOutputs,
                            bool replace) noexcept
{
    if (reader == nullptr || !reader->isValid() || !seg.playing)
        return;

    outputChannels = juce::jlimit (1, std::min (2, buffer.getNumChannels()), numOutputs);

    // The window moves on every tenth of a second, which is plenty for 10 s of read-ahead, and at once on a jump.
    if (!reader->isSynchronous() &&
        (seg.jumped || windowAt == noWindow || std::abs (seg.editSample - windowAt) >= windowInterval ||
         seg.loopStartSample != windowLoopStart || seg.loopEndSample != windowLoopEnd))
    {
        reader->setWindow (getWindowAt (seg.editSample, seg.loopStartSample, seg.loopEndSample), seg.jumped);
        windowAt = seg.editSample;
        windowLoopStart = seg.loopStartSample;
        windowLoopEnd = seg.loopEndSample;
    }

    const auto segEnd = seg.editSample + seg.numSamples;

    if (segEnd <= clipStartSample)
        return;

    const auto s0 = std::max (seg.editSample, clipStartSample);
    const auto s1 = std::min (segEnd, clipEndSample);
    const auto target = gainTarget.load (std::memory_order_relaxed);
    const auto gainFrom = gainNow;
    const auto span = (double)std::max<juce::int64> (1, s1 - s0);

    auto s = s0;

    while (s < s1)
    {
        auto num = (int)std::min<juce::int64> (s1 - s, maxChunk);

        if (loopLengthFrames > 0.0)
        {
            const auto remaining = loopStartFrame + loopLengthFrames - sourceFrameAt (s);
            num =
                (int)std::min<juce::int64> (num, std::max<juce::int64> (1, (juce::int64)std::ceil (remaining / step)));
        }

        // A gain change ramps over the segment.
        const auto g0 = gainFrom + (target - gainFrom) * (float)((double)(s - s0) / span);
        const auto g1 = gainFrom + (target - gainFrom) * (float)((double)(s + num - s0) / span);
        renderChunk (buffer, seg.startSample + (int)(s - seg.editSample), num, s, g0, g1, replace);
        s += num;
    }

    if (s1 > s0)
        gainNow = target;
}

void WaveClipNode::renderChunk (juce::AudioBuffer<float>& buffer, int destStart, int num, juce::int64 editSample,
                                float gainFrom, float gainTo, bool replace) noexcept
{
    const auto p0 = sourceFrameAt (editSample);
    float* tmp[2]{scratch.getWritePointer (0), scratch.getWritePointer (1)};
    const bool aligned = std::abs (step - 1.0) < 1.0e-9 && std::abs (p0 - std::round (p0)) < 1.0e-6;
    float* out[2]{tmp[0], tmp[1]};
    const auto relStart = (double)editSample - desc.startSeconds * sampleRate; // samples into the clip
    const auto fadeInSamples = fadeIn.load (std::memory_order_relaxed) * sampleRate;
    const auto fadeOutSamples = fadeOut.load (std::memory_order_relaxed) * sampleRate;
    const auto clipSamples = (desc.endSeconds - desc.startSeconds) * sampleRate;
    const bool inFade = relStart < fadeInSamples || relStart + num > clipSamples - fadeOutSamples;

    // Replacing at a steady gain, the frames are read straight into the track's buffer.
    if (aligned && replace && !inFade && gainFrom == gainTo && buffer.getNumChannels() >= 2)
    {
        float* direct[2]{buffer.getWritePointer (0, destStart), buffer.getWritePointer (1, destStart)};
        reader->readFrames ((juce::int64)std::llround (p0), num, direct);

        for (int ch = 0; ch < outputChannels; ++ch)
        {
            if (sourceChannels == 1 && ch == 1)
                juce::FloatVectorOperations::copy (direct[1], direct[0], num);

            if (gainTo == 0.0f)
                juce::FloatVectorOperations::clear (direct[ch], num);
            else if (gainTo != 1.0f)
                juce::FloatVectorOperations::multiply (direct[ch], gainTo, num);
        }

        return;
    }

    if (aligned)
    {
        reader->readFrames ((juce::int64)std::llround (p0), num, tmp);
    }
    else
    {
        const auto first = (juce::int64)std::floor (p0) - halfWidth;
        const auto last = (juce::int64)std::floor (p0 + (num - 1) * step) + halfWidth + 1;
        const auto count = (int)std::min<juce::int64> (last - first + 1, scratch.getNumSamples() - num);
        float* src[2]{tmp[0] + num, tmp[1] + num}; // the interpolated output goes in front of the source frames
        reader->readFrames (first, count, src);
        const auto* right = sourceChannels == 1 ? src[0] : src[1];

        for (int i = 0; i < num; ++i)
        {
            const auto x =
                juce::jlimit ((double)halfWidth, (double)(count - 1 - halfWidth), p0 + i * step - (double)first);

            sinc.interpolate (src[0], right, x, out[0][i], out[1][i]);
        }
    }

    // A mono file has one channel, whatever the reader leaves in the second: it goes to every output.
    if (sourceChannels == 1)
        out[1] = out[0];

    if (!inFade)
    {
        for (int ch = 0; ch < outputChannels; ++ch)
        {
            if (replace)
            {
                if (gainFrom == gainTo)
                    buffer.copyFrom (ch, destStart, out[ch], num, gainTo);
                else
                    buffer.copyFromWithRamp (ch, destStart, out[ch], num, gainFrom, gainTo);
            }
            else if (gainFrom == gainTo)
                buffer.addFrom (ch, destStart, out[ch], num, gainTo);
            else
                buffer.addFromWithRamp (ch, destStart, out[ch], num, gainFrom, gainTo);
        }

        return;
    }

    const auto gainStep = (gainTo - gainFrom) / (float)num;

    for (int i = 0; i < num; ++i)
    {
        const auto r = relStart + i;
        auto g = gainFrom + gainStep * (float)i;

        if (r < fadeInSamples)
            g *= fadeGain (desc.fadeInType, r / fadeInSamples);

        if (r > clipSamples - fadeOutSamples)
            g *= fadeGain (desc.fadeOutType, (clipSamples - r) / fadeOutSamples);

        for (int ch = 0; ch < outputChannels; ++ch)
        {
            if (replace)
                buffer.setSample (ch, destStart + i, out[ch][i] * g);
            else
                buffer.addSample (ch, destStart + i, out[ch][i] * g);
        }
    }
}

} // namespace engine
