/*
 * Plays one audio clip: each edit time maps to content time, is folded into the clip's loop,
 * passed through its warp markers and so becomes a frame of the source file. The constructor
 * decides whether that mapping is one straight line and whether a time stretcher is needed.
 * process() tells the reader which source frames to keep ready, then cuts the segment into chunks
 * that hold one pitch. Each chunk is either read and resampled directly, or fed through the
 * stretcher, whose output is resampled to set the pitch. The windowed-sinc tables at the top serve
 * both routes, and the stretched route carries its buffer and content positions from chunk to
 * chunk, so a gap between chunks restarts it.
 */
#include "engine/playback/PlaybackGraph.h"

#include "engine/audio/ClipStreamReader.h"
#include "engine/audio/PlayedWarpMarkers.h"
#include "engine/model/TempoMap.h"

#include <cstring>

namespace engine
{

namespace
{
/** sinc (u) under a Kaiser window reaching zero at the last zero crossing, tabulated over 0..zeroCrossings. */
struct SincTable
{
    static constexpr int pointsPerCrossing = 512;
    // The two extra points are the one exactly at the last zero crossing and a zero after it, so
    // interpolation at the edge still has a right-hand neighbour.
    static constexpr int size = SincResampler::zeroCrossings * pointsPerCrossing + 2;
    std::array<float, (size_t)size> values{};

    SincTable()
    {
        constexpr double beta = 8.0;
        // The modified Bessel function I0 as a power series: each term is the one before times (x
        // / 2k) squared. With x at most 8 the terms shrink once k passes 4, so 31 of them are
        // plenty.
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
            // The test on r keeps rounding from putting a negative number under the square root,
            // and fills the points from the last crossing on with zero.
            const auto window = r >= 1.0 ? 0.0 : besselI0 (beta * std::sqrt (1.0 - r * r)) / besselI0 (beta);
            // At u = 0 the quotient would be 0 / 0, so its limit, 1, is written instead.
            const auto sinc =
                u == 0.0 ? 1.0 : std::sin (juce::MathConstants<double>::pi * u) / (juce::MathConstants<double>::pi * u);
            values[(size_t)i] = (float)(sinc * window);
        }
    }

    // Reads the table by linear interpolation. The kernel is symmetric, so only the distance
    // counts; u = 0.25 lands on point 128 exactly. Distances past the table give 0.
    float at (double u) const noexcept
    {
        const auto x = std::abs (u) * pointsPerCrossing;
        const auto i = (int)x;

        // The line below reads point i + 1, so i has to stop one short of the last point.
        if (i >= size - 1)
            return 0.0f;

        const auto f = (float)(x - i);
        return values[(size_t)i] + f * (values[(size_t)i + 1] - values[(size_t)i]);
    }
};

const SincTable& getSincTable()
{
    // Built on the first call and shared from then on; the reference at namespace scope makes that
    // first call during start-up.
    static const SincTable table;
    return table;
}

// Made before any audio thread needs it.
[[maybe_unused]] const SincTable& sincTableAtStart = getSincTable();
} // namespace

// Frames needed on each side of a read position. A step above 1 lowers the cut-off and widens the
// kernel by the same factor: step 2 needs twice the zero crossings, plus one frame for the
// position's fraction.
int SincResampler::getHalfWidth (double step) noexcept
{
    return (int)std::ceil (zeroCrossings * std::max (1.0, step)) + 1;
}

// Evaluates the kernel tap by tap for an arbitrary step. The caller must have valid frames for
// getHalfWidth (step) either side of x, as nothing here checks the bounds of left and right.
void SincResampler::interpolate (const float* left, const float* right, double x, double step, float& outLeft,
                                 float& outRight) noexcept
{
    // Playing faster than the file, the cut-off falls to the output's Nyquist frequency.
    const auto cutoff = step > 1.0 ? 1.0 / step : 1.0;
    const auto& table = getSincTable();
    // A lower cut-off stretches the kernel in time: at step 2 the cut-off is 0.5 and the reach
    // doubles.
    const auto reach = zeroCrossings / cutoff;
    const auto first = (int)std::ceil (x - reach), last = (int)std::floor (x + reach);
    float sumLeft = 0.0f, sumRight = 0.0f;

    for (int j = first; j <= last; ++j)
    {
        const auto tap = table.at ((x - j) * cutoff);
        sumLeft += left[j] * tap;
        sumRight += right[j] * tap;
    }

    // The widened kernel sums over more frames, so its total grows by 1 / cutoff; multiplying by
    // cutoff brings the level back to that of the unscaled kernel.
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
            // Distance from x to tap k's frame. With tapsEachSide = 3 and phase 0, the taps lie at
            // 2, 1, 0, -1, -2 and -3.
            const auto distance = (double)p / numPhases + tapsEachSide - 1 - (double)k;
            // The cutoff factor that restores the level is baked into the taps, so interpolate()
            // has no scaling left to do.
            rows[(size_t)p * numTaps + k] = (float)(table.at (distance * cutoff) * cutoff);
        }
}

// Blends the two rows around x's fraction into one set of taps and applies it to both channels.
// The frames from floor (x) - tapsEachSide + 1 to floor (x) + tapsEachSide must be readable.
void PolyphaseSincTable::interpolate (const float* left, const float* right, double x, float& outLeft,
                                      float& outRight) const noexcept
{
    const auto whole = std::floor (x);
    const auto position = (float)((x - whole) * numPhases);
    // A fraction just below 1 can round up to numPhases as a float. The phase then stays on the
    // last pair of rows with a blend of 1, instead of reading a row past the end.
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

    // The taps left over, fewer than eight, go into the first lanes, so the sums below need no
    // special case.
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
namespace
{
// Pitch shifts and rate ratios read the stretched audio back at most this much faster or slower.
constexpr double minResampleStep = 1.0 / 8.0, maxResampleStep = 8.0;
// Speeds closer to 1 than this count as unchanged and do not bring in the stretcher.
constexpr double unityTolerance = 1.0e-6;

// Twelve semitones double the frequency: 12 gives 2, -12 gives 0.5 and 0 gives exactly 1.
double semitonesToFactor (double semitones) noexcept
{
    return std::pow (2.0, semitones / 12.0);
}
} // namespace

// Works out everything that playback needs beforehand: the mapping's shape, the resampling tables
// and the buffers at their largest size. The step is in source frames per output sample: a 44100
// Hz file at speed 1 in a 48000 Hz output has a step of 0.91875. Without a valid reader the output
// rate stands for the file's.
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
    // Chunks in process() are cut to this length, and the scratch and stretch buffers below are
    // sized from it.
    maxChunk = std::max (1, blockSize);
    windowInterval = std::max<juce::int64> (1, (juce::int64) (0.1 * sampleRate));
    // Starting at the target keeps the first segment from ramping up to the clip's own gain.
    gainNow = desc.gain;
    gainTarget = desc.gain;
    fadeIn = desc.fadeInSeconds;
    fadeOut = desc.fadeOutSeconds;

    // contentTimeAt() dereferences the map and divides by the source tempo, so both must be
    // usable. The negated comparison also turns away a NaN tempo. The clip then plays at its speed
    // ratio.
    if (desc.autoTempo && (desc.tempoMap == nullptr || !(desc.sourceBeatsPerSecond > 0.0)))
        desc.autoTempo = false;

    // This has to come before linearContent is worked out, which depends on whether any markers
    // remain.
    desc.warpMarkers = playedWarpMarkers (desc.warpMarkers);

    if (!std::isfinite (desc.semitones))
        desc.semitones = 0.0f;

    // Collects every total shift the clip can ask for: its own, then its own plus each change. A
    // clip at 2 with changes of 3 and -2 gives 2, 5 and 0.
    std::vector<float> shifts{desc.semitones};

    for (auto& change : desc.autoPitch)
    {
        // A NaN or infinite shift would otherwise go through std::pow into the table steps and the
        // read positions.
        if (!std::isfinite (change.semitones))
            change.semitones = 0.0f;

        shifts.push_back (desc.semitones + change.semitones);
    }

    pitched = std::any_of (shifts.begin(), shifts.end(), [] (float v) { return v != 0.0f; });

    rampsIn = desc.fadeInBehaviour == FadeBehaviour::speedRamp;
    rampsOut = desc.fadeOutBehaviour == FadeBehaviour::speedRamp;
    // True when edit time maps to source time by one straight line, loops aside. sourceFrameAt()
    // can then work in whole samples, and chunks need no cuts at markers or ramps.
    linearContent = !desc.autoTempo && desc.warpMarkers.empty() && !rampsIn && !rampsOut;

    if (desc.autoTempo && desc.loopLengthBeats > 0.0)
    {
        // A loop given in beats becomes seconds of content at the source's tempo: 8 beats at 2
        // beats per second last 4 seconds.
        contentLoopStart = desc.loopStartBeats / desc.sourceBeatsPerSecond;
        contentLoopLength = desc.loopLengthBeats / desc.sourceBeatsPerSecond;
    }
    else if (desc.loopLengthSeconds > 0.0)
    {
        contentLoopStart = desc.loopStartSeconds;
        contentLoopLength = desc.loopLengthSeconds;
    }

    if (!linearContent)
    {
        // The resampler's cut-off follows the speed at the clip's start; the read position follows the content.
        const auto length = std::max (1.0e-3, desc.endSeconds - desc.startSeconds);
        // The average speed over the whole clip, from its two ends. A tempo change from speed 1 to
        // 2 gives a value in between. The minimum length of a millisecond keeps an empty clip from
        // dividing by zero.
        const auto speed = (contentTimeAt (desc.endSeconds) - contentTimeAt (desc.startSeconds)) / length;
        step = juce::jlimit (0.1, 10.0, std::abs (speed)) * fileRate / sampleRate;
        // The member initialiser built this table for the speed ratio alone, so it has to be made
        // again for the new step.
        sinc = PolyphaseSincTable (step);
        loopStartFrame = loopLengthFrames = 0.0;
    }

    halfWidth = SincResampler::getHalfWidth (step);
    // Off the straight line the step varies from chunk to chunk; renderChunk() limits it to ten
    // times the rate ratio, and the buffer must hold enough source frames for that.
    const auto widestStep = linearContent ? step : 10.0 * fileRate / sampleRate;
    scratch.setSize (2, maxChunk + (int)std::ceil (maxChunk * widestStep) + 2 * halfWidth + 8); // output, then source

    // Speed can differ from 1 while a stretch mode asks for the pitch to stay, so resampling alone
    // would not do.
    const bool keepsPitchApart = desc.stretchMode != TimeStretcher::disabled &&
                                 (desc.autoTempo || !desc.warpMarkers.empty() ||
                                  std::abs (desc.speedRatio - 1.0) > unityTolerance);

    // A stretcher that fails to initialise is dropped. wantsStretcher() then answers false, and
    // the clip is read directly, its speed moving its pitch.
    if (reader != nullptr && reader->isValid() && (keepsPitchApart || pitched))
    {
        auto made = std::make_unique<TimeStretcher>();

        if (made->initialise (fileRate, maxChunk, sourceChannels, TimeStretcher::rubberband, true, true))
        {
            stretcher = std::move (made);
            feed.setSize (sourceChannels, stretcher->getMaxFramesNeeded());
            // Feeding runs ahead of what is heard, so the windows given to the reader are widened
            // by this many frames on either side.
            stretchLookahead = 2 * stretcher->getMaxFramesNeeded();

            // One table for each step the pitch asks for (with the rates' ratio in it); others take the nearest.
            for (const auto shift : shifts)
            {
                // The pitch shift is done by reading the stretched audio faster or slower: 12
                // semitones up with equal rates is a step of 2.
                const auto pitchStep = juce::jlimit (minResampleStep, maxResampleStep,
                                                     semitonesToFactor (shift) * fileRate / sampleRate);

                // Shifts that come to the same step share one table. The steps and tables are
                // pushed together, so one index serves both.
                if (std::find (stretchSteps.begin(), stretchSteps.end(), pitchStep) == stretchSteps.end())
                {
                    stretchSteps.push_back (pitchStep);
                    stretchTables.emplace_back (pitchStep);
                }
            }
            // Taken for the largest step allowed, so the history and tail kept in the stretched
            // buffer fit any of the tables.
            stretchHalfWidth = SincResampler::getHalfWidth (maxResampleStep);
            // Holds the taps' history and tail, the frames one chunk can consume at the largest
            // step, and room for further output of the stretcher, since feedStretcher() stops when
            // less than maxChunk is free.
            stretched.setSize (sourceChannels, 2 * stretchHalfWidth + 8 +
                                                   (int)std::ceil (maxChunk * maxResampleStep) + 2 * maxChunk + 64);
        }
    }
}

WaveClipNode::~WaveClipNode() = default;

// Negative lengths become 0. The two values are stored separately, so a chunk rendered meanwhile
// may see one new length and one old.
void WaveClipNode::setFades (double fadeInSeconds, double fadeOutSeconds) noexcept
{
    fadeIn.store (std::max (0.0, fadeInSeconds));
    fadeOut.store (std::max (0.0, fadeOutSeconds));
}

// Maps progress through a fade to a gain, rising from 0 at x = 0 to 1 at x = 1. Halfway, convex
// gives about 0.71, concave about 0.29, and the S-curve and linear 0.5. A fade-out passes the part
// still left, so it runs the same curve backwards.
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

// Turns an edit time into the time actually read, and returns t itself outside the ramps;
// wantsStretcher() relies on that exact equality. Where the two ramps overlap, the tape stop wins
// because it is tested first.
double WaveClipNode::rampedTime (double t) const noexcept
{
    // The speed falls linearly to 0 over a tape stop, so the time read is the integral of it; a tape start is the
    // same backwards from the fade's end, where the clip is back in step with its unfaded self.
    if (rampsOut)
    {
        const auto length = std::min (fadeOut.load (std::memory_order_relaxed), desc.endSeconds - desc.startSeconds);
        const auto from = desc.endSeconds - length;

        if (length > 0.0 && t > from)
        {
            const auto x = std::min (t, desc.endSeconds) - from;
            // With a 2 s stop ending at 10 s, from is 8: t = 9 reads 8.75 and t = 10 reads 9, so
            // the ramp covers half its length in content.
            return from + x - x * x / (2.0 * length);
        }
    }

    if (rampsIn)
    {
        const auto length = std::min (fadeIn.load (std::memory_order_relaxed), desc.endSeconds - desc.startSeconds);
        const auto to = desc.startSeconds + length;

        if (length > 0.0 && t < to)
        {
            const auto x = to - std::max (t, desc.startSeconds);
            // With a 2 s start on a clip beginning at 0, t = 0 reads 1 and t = 2 reads 2, where
            // the normal course takes over without a jump.
            return to - (x - x * x / (2.0 * length));
        }
    }

    return t;
}

// Shortens a chunk so that one straight line is close enough to the ramp's curve. A fade-in of 48
// samples from the clip's first sample is cut into 32 and 16.
int WaveClipNode::samplesInRampPiece (juce::int64 editSample, int num) const noexcept
{
    if (!rampsIn && !rampsOut)
        return num;

    // Inside a ramp the read follows the curve in short straight pieces; a piece never straddles a ramp's edge.
    constexpr int rampPiece = 32;
    const auto t = (double)editSample / sampleRate;
    const auto inLength = rampsIn ? fadeIn.load (std::memory_order_relaxed) : 0.0;
    const auto outLength = rampsOut ? fadeOut.load (std::memory_order_relaxed) : 0.0;
    // Rounded up to the first sample at or after the edge, so a piece that stops there leaves the
    // next one wholly on the other side.
    const auto inEnd = (juce::int64)std::ceil ((desc.startSeconds + inLength) * sampleRate);
    const auto outStart = (juce::int64)std::ceil ((desc.endSeconds - outLength) * sampleRate);

    if ((inLength > 0.0 && t < desc.startSeconds + inLength) || (outLength > 0.0 && editSample >= outStart))
        return std::max (1, (int)std::min<juce::int64> ({(juce::int64)num, (juce::int64)rampPiece,
                                                          editSample < inEnd ? inEnd - editSample : (juce::int64)num}));

    // Before the tape stop, the chunk may run up to its first sample but not into it.
    if (outLength > 0.0 && outStart > editSample)
        return (int)std::min<juce::int64> (num, outStart - editSample);

    return num;
}

// Edit seconds to seconds of content, not yet folded into the loop. With auto tempo, beat 12 in
// content starting at beat 8, at 2 source beats per second, is 2 s. Otherwise a clip starting at 4
// s with speed 2 and offset 1 s gives 5 s at edit time 6.
double WaveClipNode::contentTimeAt (double editSeconds) const noexcept
{
    if (rampsIn || rampsOut)
        editSeconds = rampedTime (editSeconds);

    if (desc.autoTempo)
        return (desc.tempoMap->toBeats (editSeconds) - desc.contentStartBeat) / desc.sourceBeatsPerSecond;

    return (editSeconds - desc.startSeconds) * juce::jlimit (0.1, 10.0, desc.speedRatio) + desc.offsetSeconds;
}

namespace
{
/** A position folded into the loop [start, start + length); unchanged without a loop. */
double foldIntoLoop (double position, double start, double length) noexcept
{
    if (length <= 0.0)
        return position;

    // The position counts from the loop's start, not from the file's: start 2, length 4 and
    // position 9 leave a remainder of 1 and give 3. Negative remainders are lifted by one length,
    // so times before the content's zero fold in too.
    auto inLoop = std::fmod (position, length);

    if (inLoop < 0.0)
        inLoop += length;

    return start + inLoop;
}
} // namespace

double WaveClipNode::foldContent (double c) const noexcept
{
    return foldIntoLoop (c, contentLoopStart, contentLoopLength);
}

// Takes content time that is already folded and maps it through the warp markers to seconds in the
// file. A first marker with warp time 1 and source time 1.5 sends 0.5 to 1.0.
double WaveClipNode::sourceOfFolded (double f) const noexcept
{
    const auto& m = desc.warpMarkers;

    if (m.empty())
        return f;

    // Outside the markers the content goes on at speed 1 (into silence past the file's end).
    if (f <= m.front().warpTime)
        return m.front().sourceTime + (f - m.front().warpTime);

    if (f >= m.back().warpTime)
        return m.back().sourceTime + (f - m.back().warpTime);

    return WarpTimeManager::mapThroughMarkers (m.data(), (int)m.size(), f, true);
}

// The loop is folded first, so a marker's warp time refers to folded content and the warp repeats
// with every pass of the loop.
double WaveClipNode::sourceTimeOfContent (double contentSeconds) const noexcept
{
    return sourceOfFolded (foldContent (contentSeconds));
}

double WaveClipNode::warpSlopeAt (double f) const noexcept
{
    const auto& m = desc.warpMarkers;

    if (m.empty() || f < m.front().warpTime || f >= m.back().warpTime)
        return 1.0;

    // Starting at the second marker guarantees that b - 1 exists. The markers must be in ascending
    // order of warp time.
    const auto b = std::upper_bound (m.begin() + 1, m.end(), f,
                                     [] (double v, const WarpMarker& marker) { return v < marker.warpTime; });

    if (b == m.end())
        return 1.0;

    const auto& a = *(b - 1);
    const auto span = b->warpTime - a.warpTime;
    // Callers divide by this slope, so it is kept above zero, and two markers at one warp time
    // count as slope 1.
    return span > 0.0 ? juce::jlimit (1.0e-3, 1.0e3, (b->sourceTime - a.sourceTime) / span) : 1.0;
}

// The next folded time after f where the straight line to the source breaks: the loop's end or a
// marker, whichever is nearer. With a loop end at 8 and markers at 2 and 5, f = 3 gives 5 and f =
// 5 gives 8. Infinity means there is none.
double WaveClipNode::nextContentBoundary (double f) const noexcept
{
    auto next = std::numeric_limits<double>::infinity();

    if (contentLoopLength > 0.0)
        next = contentLoopStart + contentLoopLength;

    for (const auto& marker : desc.warpMarkers)
        if (marker.warpTime > f)
        {
            next = std::min (next, marker.warpTime);
            break;
        }

    return next;
}

// Content seconds per edit second. With auto tempo it is the average over the next num samples, so
// a chunk across a tempo change moves exactly as far as the tempo map says. Otherwise it is the
// constant ratio, without any speed ramp.
double WaveClipNode::contentSpeedAt (juce::int64 editSample, int num) const noexcept
{
    if (!desc.autoTempo)
        return juce::jlimit (0.1, 10.0, desc.speedRatio);

    const auto n = std::max (1, num);
    const auto a = contentTimeAt ((double)editSample / sampleRate);
    const auto b = contentTimeAt ((double)(editSample + n) / sampleRate);
    return (b - a) * sampleRate / n;
}

float WaveClipNode::semitonesAt (juce::int64 editSample) const noexcept
{
    const auto& changes = desc.autoPitch;

    if (changes.empty())
        return desc.semitones;

    const auto t = (double)editSample / sampleRate;
    const auto after = std::upper_bound (changes.begin(), changes.end(), t,
                                         [] (double v, const Description::PitchChange& c) { return v < c.startSeconds; });
    // The last change at or before t applies, and times before the first change already use the
    // first. With a clip shift of 2 and changes of 3 at 4 s and -1 at 8 s, the result is 5 at 1 s
    // and 1 at 8 s.
    return desc.semitones + (after == changes.begin() ? changes.front() : *(after - 1)).semitones;
}

// Cuts a chunk where the pitch next changes, so that renderStretchedChunk() can use one value for
// all of it. The first change found is the nearest only because the list is in time order.
int WaveClipNode::samplesToPitchChange (juce::int64 editSample, int num) const noexcept
{
    for (const auto& change : desc.autoPitch)
    {
        const auto at = (juce::int64)std::llround (change.startSeconds * sampleRate);

        if (at > editSample)
            return (int)std::min<juce::int64> (num, at - editSample);
    }

    return num;
}

// The factor by which the source's pitch is to move. With stretching disabled, 12 semitones up at
// a source speed of 0.5 cancel out to 1.
double WaveClipNode::pitchFactorAt (float semitones, double sourceSpeed) const noexcept
{
    // Without a stretch mode, speed changes pitch as it would on tape; the shift comes on top.
    const auto factor = semitonesToFactor (semitones);
    return desc.stretchMode == TimeStretcher::disabled ? factor * sourceSpeed : factor;
}

// Picks the table whose step is closest to the one wanted. There must be at least one table, which
// holds whenever a stretcher exists, since the clip's own shift adds the first.
const PolyphaseSincTable& WaveClipNode::tableFor (double resampleStep) const noexcept
{
    size_t best = 0;

    for (size_t i = 1; i < stretchSteps.size(); ++i)
        if (std::abs (stretchSteps[i] - resampleStep) < std::abs (stretchSteps[best] - resampleStep))
            best = i;

    return stretchTables[best];
}

bool WaveClipNode::wantsStretcher (juce::int64 editSample, int num) const noexcept
{
    // Inside a speed ramp the clip is read directly, so its pitch slides with the speed.
    // rampedTime() hands back the very same value outside the ramps, which makes the exact
    // comparison valid.
    if (stretcher == nullptr || rampedTime ((double)editSample / sampleRate) != (double)editSample / sampleRate)
        return false;

    if (pitched)
        return true;

    if (desc.stretchMode == TimeStretcher::disabled)
        return false;

    return !desc.warpMarkers.empty() || std::abs (contentSpeedAt (editSample, num) - 1.0) > unityTolerance;
}

double WaveClipNode::sourceFrameAt (juce::int64 editSample) const noexcept
{
    if (!linearContent)
        return sourceTimeOfContent (contentTimeAt ((double)editSample / sampleRate)) * fileRate;

    // Worked in samples, so a clip at speed 1 on a sample boundary maps to whole source frames exactly.
    const auto contentFrames = ((double)editSample - desc.startSeconds * sampleRate) * step;
    return foldIntoLoop (desc.offsetSeconds * fileRate + contentFrames, loopStartFrame, loopLengthFrames);
}

// Lists the source frames wanted soon, each range with the seconds until it is needed. Past the
// transport loop's end the position counts as not looping, since it will not come back round.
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

    // Whatever read-ahead is left beyond the loop's end is spent from its start, for at most one
    // pass. Three seconds before the end, that range gets a lead of 3 s.
    if (loops && aheadEnd > loopEndSample)
        addEditRange (window, loopStartSample,
                      loopStartSample + std::min (aheadEnd - loopEndSample, loopEndSample - loopStartSample),
                      (double)(loopEndSample - editSample) / sampleRate);

    // The lead given here is later than that of the ranges ahead, so what was just played ranks
    // last.
    addEditRange (window, editSample - behind, editSample, ClipStreamReader::secondsAhead);
    return window;
}

void WaveClipNode::addEditRange (ClipStreamReader::Window& window, juce::int64 from, juce::int64 to,
                                 double leadSeconds) const noexcept
{
    const auto first = std::max (from, clipStartSample), last = std::min (to, clipEndSample);

    if (first >= last)
        return;

    // If the clip begins inside the range, its first frame is needed that much later: one second
    // in adds 1 to the lead.
    const auto lead = leadSeconds + (double)(first - from) / sampleRate;

    if (!linearContent)
    {
        const auto c0 = contentTimeAt ((double)first / sampleRate), c1 = contentTimeAt ((double)last / sampleRate);
        // Edit seconds per second of content, used to time the part after a loop wrap. Content
        // that stands still gets 0 instead of a division by zero.
        const auto secondsPerContent = c1 > c0 ? (double)(last - first) / sampleRate / (c1 - c0) : 0.0;
        addContentRange (window, c0, std::max (c0, c1), lead, secondsPerContent);
        return;
    }

    const auto p0 = sourceFrameAt (first);
    const auto frames = (double)(last - first) * step;
    const auto margin = halfWidth + 1 + stretchLookahead; // the resampler reads this far either side

    auto add = [&window, margin] (double start, double end, double leadSecs)
    { window.add ((juce::int64)std::floor (start) - margin, (juce::int64)std::ceil (end) + margin, leadSecs); };

    const auto loopEndFrame = loopStartFrame + loopLengthFrames;

    // Three cases: the range ends before the loop does, it covers the whole loop, or it wraps
    // once. With a loop of frames 100 to 200, starting at 180 and needing 50 gives 180 to 200 and
    // then 100 to 130, the second part due after the first 20 frames have played.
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

// The counterpart of the frame-based cases above for content that is not linear, worked in content
// seconds and mapped to frames last. For a loop from 2 to 6, a span of 3 from 5 becomes 5 to 6 and
// 2 to 4; at 0.5 edit seconds per content second the latter is due half a second later.
void WaveClipNode::addContentRange (ClipStreamReader::Window& window, double from, double to, double leadSeconds,
                                    double secondsPerContent) const noexcept
{
    const auto margin = halfWidth + 1 + stretchLookahead;

    auto add = [this, &window, margin] (double a, double b, double leadSecs)
    {
        // The two ends are sorted before rounding outwards, so the range comes out the right way
        // round whichever maps lower.
        const auto sa = sourceOfFolded (a) * fileRate, sb = sourceOfFolded (b) * fileRate;
        window.add ((juce::int64)std::floor (std::min (sa, sb)) - margin,
                    (juce::int64)std::ceil (std::max (sa, sb)) + margin, leadSecs);
    };

    if (contentLoopLength <= 0.0)
    {
        add (from, to, leadSeconds);
        return;
    }

    const auto f0 = foldContent (from), span = to - from, loopEnd = contentLoopStart + contentLoopLength;

    if (span >= contentLoopLength)
        add (contentLoopStart, loopEnd, leadSeconds);
    else if (f0 + span <= loopEnd)
        add (f0, f0 + span, leadSeconds);
    else
    {
        add (f0, loopEnd, leadSeconds);
        add (contentLoopStart, contentLoopStart + (f0 + span - loopEnd),
             leadSeconds + (loopEnd - f0) * secondsPerContent);
    }
}

// Cuts a directly read chunk where its straight line to the source ends. The result is at least 1,
// or process() would stop advancing on a boundary.
int WaveClipNode::samplesToLoopEnd (juce::int64 editSample, int num) const noexcept
{
    if (linearContent)
    {
        if (loopLengthFrames <= 0.0)
            return num;

        const auto remaining = loopStartFrame + loopLengthFrames - sourceFrameAt (editSample);
        // With 10 frames left at step 3 this gives 4 samples, reading at 0, 3, 6 and 9; the next
        // one, at 12, belongs to the following pass.
        return (int)std::min<juce::int64> (num, std::max<juce::int64> (1, (juce::int64)std::ceil (remaining / step)));
    }

    // A read that is not stretched follows the content in straight pieces: each ends at a loop end or a marker.
    const auto f = foldContent (contentTimeAt ((double)editSample / sampleRate));
    const auto boundary = nextContentBoundary (f);
    const auto speed = contentSpeedAt (editSample, num);

    // With no boundary ahead, or content that does not move forward, there is nothing to cut at
    // and the division below would be meaningless.
    if (!std::isfinite (boundary) || !(speed > 0.0))
        return num;

    // With 0.01 s of content left at speed 2 in a 48000 Hz output, the piece is 240 samples.
    return (int)juce::jlimit<double> (1.0, (double)num, std::ceil ((boundary - f) / speed * sampleRate));
}

// True only if the clip sounds for every sample of the segment; a clip that starts or ends inside
// it does not qualify.
bool WaveClipNode::fillsWhole (const GraphSegment& seg) const noexcept
{
    return reader != nullptr && reader->isValid() && seg.playing && seg.numSamples > 0 &&
           seg.editSample >= clipStartSample && seg.editSample + seg.numSamples <= clipEndSample;
}

// Renders the part of the segment that the clip covers, leaving the rest of the buffer untouched.
// A chunk is cut first for pitch changes and speed ramps, then, if it is read directly, for loop
// ends and markers. State such as gainNow and the stretcher's position carries over to the next
// call, so segments are expected in playing order.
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

    // After a jump the stretcher still holds audio from the old place; clearing the flag makes the
    // next stretched chunk restart it.
    if (seg.jumped)
        stretching = false;

    const auto segEnd = seg.editSample + seg.numSamples;

    if (segEnd <= clipStartSample)
        return;

    const auto s0 = std::max (seg.editSample, clipStartSample);
    const auto s1 = std::min (segEnd, clipEndSample);
    const auto target = gainTarget.load (std::memory_order_relaxed);
    const auto gainFrom = gainNow;
    // The ramp spans only the samples the clip covers. The minimum of 1 avoids dividing by zero
    // when the segment lies past the clip's end.
    const auto span = (double)std::max<juce::int64> (1, s1 - s0);

    auto s = s0;

    while (s < s1)
    {
        auto num = samplesInRampPiece (s, samplesToPitchChange (s, (int)std::min<juce::int64> (s1 - s, maxChunk)));
        const bool stretch = wantsStretcher (s, num);

        // Only direct reads are cut here; feedStretcher() splits its own input at loop ends and
        // markers. Clearing the flag makes a later stretched chunk start afresh.
        if (!stretch)
        {
            stretching = false;
            num = samplesToLoopEnd (s, num);
        }

        // A gain change ramps over the segment.
        const auto g0 = gainFrom + (target - gainFrom) * (float)((double)(s - s0) / span);
        const auto g1 = gainFrom + (target - gainFrom) * (float)((double)(s + num - s0) / span);

        if (stretch)
            renderStretchedChunk (buffer, seg.startSample + (int)(s - seg.editSample), num, s, g0, g1, replace);
        else
            renderChunk (buffer, seg.startSample + (int)(s - seg.editSample), num, s, g0, g1, replace);

        s += num;
    }

    // The new gain counts as reached only if something was rendered; otherwise the ramp is still
    // to come.
    if (s1 > s0)
        gainNow = target;
}

// Renders a chunk without the stretcher, by plain copy when source frames and output samples
// coincide and by sinc interpolation otherwise. The chunk must not cross a loop end, as the read
// position moves on in a straight line from the first sample.
void WaveClipNode::renderChunk (juce::AudioBuffer<float>& buffer, int destStart, int num, juce::int64 editSample,
                                float gainFrom, float gainTo, bool replace) noexcept
{
    const auto p0 = sourceFrameAt (editSample);
    auto chunkStep = step;

    if (!linearContent)
    {
        // The piece holds no loop end or marker, so its end continues its start's line.
        const auto c0 = contentTimeAt ((double)editSample / sampleRate);
        const auto c1 = contentTimeAt ((double)(editSample + num) / sampleRate);
        const auto f0 = foldContent (c0);
        // The end is taken from f0 onwards instead of being folded itself, or a piece ending
        // exactly at the loop's end would wrap to its start and give a backward step. The upper
        // limit matches the size of the scratch buffer.
        chunkStep = juce::jlimit (0.0, 10.0 * fileRate / sampleRate,
                                  (sourceOfFolded (f0 + (c1 - c0)) - sourceOfFolded (f0)) * fileRate / num);
    }

    float* tmp[2]{scratch.getWritePointer (0), scratch.getWritePointer (1)};
    // At a step of 1 on a whole frame, interpolating would only reproduce the frames, so they are
    // copied.
    const bool aligned = std::abs (chunkStep - 1.0) < 1.0e-9 && std::abs (p0 - std::round (p0)) < 1.0e-6;
    float* out[2]{tmp[0], tmp[1]};
    const auto relStart = (double)editSample - desc.startSeconds * sampleRate; // samples into the clip
    const auto fadeInSamples = rampsIn ? 0.0 : fadeIn.load (std::memory_order_relaxed) * sampleRate;
    const auto fadeOutSamples = rampsOut ? 0.0 : fadeOut.load (std::memory_order_relaxed) * sampleRate;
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
        // Covers the first to the last read position with halfWidth frames around them. With
        // halfWidth 3, p0 10.4, 4 samples and step 2, it reads frames 7 to 20, and x runs from 3.4
        // to 9.4 within them.
        const auto first = (juce::int64)std::floor (p0) - halfWidth;
        const auto last = (juce::int64)std::floor (p0 + (num - 1) * chunkStep) + halfWidth + 1;
        const auto count = (int)std::min<juce::int64> (last - first + 1, scratch.getNumSamples() - num);
        float* src[2]{tmp[0] + num, tmp[1] + num}; // the interpolated output goes in front of the source frames
        reader->readFrames (first, count, src);
        const auto* right = sourceChannels == 1 ? src[0] : src[1];

        for (int i = 0; i < num; ++i)
        {
            // Clamped so that the taps stay inside the frames just read, even when rounding or a
            // capped count would take them past either end.
            const auto x =
                juce::jlimit ((double)halfWidth, (double)(count - 1 - halfWidth), p0 + i * chunkStep - (double)first);

            sinc.interpolate (src[0], right, x, out[0][i], out[1][i]);
        }
    }

    addWithGainAndFades (buffer, destStart, num, editSample, gainFrom, gainTo, out, replace);
}

// Empties the stretcher and starts over at the given sample. The feeding and hearing positions
// begin at the same content time; from here on they advance separately, as input goes in and
// output is consumed.
void WaveClipNode::restartStretcher (juce::int64 editSample) noexcept
{
    stretcher->reset();
    stretched.clear();
    stretchedHistory = stretchHalfWidth + 1;
    stretchedCount = stretchedHistory; // silence behind the first frame, for the resampler's taps
    stretchedPos = (double)stretchedHistory;
    feedContent = heardContent = contentTimeAt ((double)editSample / sampleRate);
    stretching = true;
}

// Pushes the input the stretcher asks for and appends its output to the stretched buffer. The
// speed and pitch are set anew for each piece, since the warp slope may differ on either side of a
// marker.
void WaveClipNode::feedStretcher (double contentSpeed, float semitones) noexcept
{
    const auto room = [this] { return stretched.getNumSamples() - stretchedCount; };

    // A call to processData() is made only with at least maxChunk frames free behind
    // stretchedCount.
    if (room() < maxChunk)
        return;

    float* outs[2]{};
    const auto collectInto = [this, &outs]
    {
        for (int ch = 0; ch < sourceChannels; ++ch)
            outs[ch] = stretched.getWritePointer (ch, stretchedCount);
    };

    auto wanted = stretcher->getFramesNeeded();

    // The stretcher wants no input, so it is called with 0 frames just to collect output it has
    // ready.
    if (wanted <= 0)
    {
        collectInto();
        stretchedCount += stretcher->processData (feed.getArrayOfReadPointers(), 0, outs);
        return;
    }

    // Pieces end at loop ends and markers, where the source jumps or its speed changes.
    while (wanted > 0 && room() >= maxChunk)
    {
        const auto f = foldContent (feedContent);
        const auto slope = warpSlopeAt (f);
        const auto boundary = nextContentBoundary (f);
        auto frames = wanted;

        // The distance to the boundary in content seconds, times the slope, gives source seconds
        // and then frames. At least one frame is taken, so the loop moves on even right at a
        // boundary.
        if (std::isfinite (boundary))
            frames = (int)juce::jlimit<double> (1.0, (double)wanted, std::ceil ((boundary - f) * slope * fileRate));

        float* dest[2]{feed.getWritePointer (0), feed.getWritePointer (sourceChannels > 1 ? 1 : 0)};
        reader->readFrames ((juce::int64)std::llround (sourceOfFolded (f) * fileRate), frames, dest);

        const auto sourceSpeed = contentSpeed * slope; // source seconds per edit second
        const auto resampleStep = juce::jlimit (minResampleStep, maxResampleStep,
                                                pitchFactorAt (semitones, sourceSpeed) * fileRate / sampleRate);
        const auto sourcePerOutput = sourceSpeed * fileRate / sampleRate;
        // Output frames of the stretcher per source frame. At half speed with equal rates and no
        // shift, an output sample uses 0.5 source frames and 1 stretched frame, so the ratio is 2
        // before the limits apply.
        const auto ratio = sourcePerOutput > 0.0 ? juce::jlimit (minTimeRatio, maxTimeRatio, resampleStep / sourcePerOutput)
                                                 : maxTimeRatio;
        // The stretcher's own pitch stays at 0, because the resampler reading its output does the
        // shifting.
        stretcher->setSpeedAndPitch ((float)ratio, 0.0f);

        collectInto();
        stretchedCount += stretcher->processData (feed.getArrayOfReadPointers(), frames, outs);
        // Back from frames to content seconds: 600 frames at slope 1.25 and 48000 Hz are 0.01 s of
        // content.
        feedContent += frames / (slope * fileRate);
        wanted -= frames;
    }
}

// Renders a chunk from the stretcher's output: feeds it until enough frames are there, resamples
// them to the wanted pitch, then moves the positions on and discards what is used up. It must
// continue exactly where the last stretched chunk ended, or the stretcher restarts.
void WaveClipNode::renderStretchedChunk (juce::AudioBuffer<float>& buffer, int destStart, int num,
                                         juce::int64 editSample, float gainFrom, float gainTo, bool replace) noexcept
{
    if (!stretching || editSample != nextStretchedSample)
        restartStretcher (editSample);

    nextStretchedSample = editSample + num;

    // What is heard drifts from where the content should be (rounding, pieces, a clamped ratio): the speed is
    // nudged towards it by at most 0.1 % a block.
    const auto ideal = contentTimeAt ((double)editSample / sampleRate);
    const auto speed = contentSpeedAt (editSample, num);
    const auto blockContent = speed * num / sampleRate;
    // If the audio heard is 1 ms behind in a block of 10 ms, the full correction would be 10 %;
    // the limit spreads it over many blocks, too slowly to stand out.
    const auto nudge = blockContent > 0.0 ? juce::jlimit (-0.001, 0.001, (ideal - heardContent) / blockContent) : 0.0;
    const auto nudgedSpeed = speed * (1.0 + nudge);

    const auto slope = warpSlopeAt (foldContent (heardContent));
    const auto sourceSpeed = nudgedSpeed * slope;
    const auto semitones = semitonesAt (editSample);
    const auto resampleStep = juce::jlimit (minResampleStep, maxResampleStep,
                                            pitchFactorAt (semitones, sourceSpeed) * fileRate / sampleRate);
    // The last read position plus the taps ahead of it, as a count of frames that must be in the
    // buffer before interpolating.
    const auto needed = (int)std::floor (stretchedPos + (num - 1) * resampleStep) + stretchHalfWidth + 2;

    // One feed may yield no output while the stretcher fills up, so this retries. It gives up
    // after 64 rounds, or when nothing came and no input is wanted.
    for (int guard = 0; stretchedCount < needed && guard < 64; ++guard)
    {
        const auto before = stretchedCount;
        feedStretcher (nudgedSpeed, semitones);

        if (stretchedCount == before && stretcher->getFramesNeeded() <= 0)
            break;
    }

    float* tmp[2]{scratch.getWritePointer (0), scratch.getWritePointer (1)};
    const auto* left = stretched.getReadPointer (0);
    const auto* right = stretched.getReadPointer (sourceChannels > 1 ? 1 : 0);
    const auto& table = tableFor (resampleStep);
    // Should the stretcher have delivered too little, reads are held at the last position whose
    // taps are all filled instead of running into frames not yet written.
    const auto highest = (double)std::max (stretchedHistory, stretchedCount - stretchHalfWidth - 1);

    // With no resampling to do and the position on a whole frame, the samples can be copied as
    // they are.
    if (resampleStep == 1.0 && stretchedPos == std::floor (stretchedPos) && stretchedPos + num <= stretchedCount)
    {
        for (int ch = 0; ch < sourceChannels; ++ch)
            std::memcpy (tmp[ch], stretched.getReadPointer (ch, (int)stretchedPos), sizeof (float) * (size_t)num);
    }
    else
    {
        for (int i = 0; i < num; ++i)
            table.interpolate (left, right, std::min (highest, stretchedPos + i * resampleStep), tmp[0][i],
                               tmp[1][i]);
    }

    stretchedPos += num * resampleStep;

    const auto sourcePerOutput = sourceSpeed * fileRate / sampleRate;
    const auto ratio =
        sourcePerOutput > 0.0 ? juce::jlimit (minTimeRatio, maxTimeRatio, resampleStep / sourcePerOutput) : maxTimeRatio;
    // Undoes the stretch to find how much content was consumed: 480 samples at step 1, ratio 2 and
    // slope 1 in a 48000 Hz file are 0.005 s. The next chunk compares this position with the ideal
    // one.
    heardContent += num * resampleStep / (ratio * slope * fileRate);

    // What the resampler has passed goes, but for the history its taps reach back into.
    const auto drop = std::min (stretchedCount, (int)std::floor (stretchedPos) - stretchedHistory);

    if (drop > 0)
    {
        for (int ch = 0; ch < sourceChannels; ++ch)
        {
            auto* d = stretched.getWritePointer (ch);
            // Source and destination overlap, which memmove allows and memcpy does not. The count
            // and the read position then shrink by the same amount, so the position still points
            // at the same frame.
            std::memmove (d, d + drop, sizeof (float) * (size_t)(stretchedCount - drop));
        }

        stretchedCount -= drop;
        stretchedPos -= drop;
    }

    float* out[2]{tmp[0], tmp[1]};
    addWithGainAndFades (buffer, destStart, num, editSample, gainFrom, gainTo, out, replace);
}

// The last stage for both routes: applies the gain ramp and any volume fades, then writes over the
// buffer or adds to it. A side whose fade is a speed ramp gets a fade length of 0 here, as its
// effect is already in the read position.
void WaveClipNode::addWithGainAndFades (juce::AudioBuffer<float>& buffer, int destStart, int num,
                                        juce::int64 editSample, float gainFrom, float gainTo, float* const* outs,
                                        bool replace) noexcept
{
    float* out[2]{outs[0], outs[1]};

    // A mono file has one channel, whatever the reader leaves in the second: it goes to every output.
    if (sourceChannels == 1)
        out[1] = out[0];

    const auto relStart = (double)editSample - desc.startSeconds * sampleRate; // samples into the clip
    const auto fadeInSamples = rampsIn ? 0.0 : fadeIn.load (std::memory_order_relaxed) * sampleRate;
    const auto fadeOutSamples = rampsOut ? 0.0 : fadeOut.load (std::memory_order_relaxed) * sampleRate;
    const auto clipSamples = (desc.endSeconds - desc.startSeconds) * sampleRate;
    const bool inFade = relStart < fadeInSamples || relStart + num > clipSamples - fadeOutSamples;

    // Away from the fades the whole chunk goes through the buffer's block operations; only chunks
    // touching a fade pay for a curve on every sample.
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

        // Counts down to the clip's end: in a clip of 48000 samples with a fade-out of 4800,
        // sample 45600 has 2400 left and enters the curve at 0.5. Where fade-in and fade-out
        // overlap, both gains multiply.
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
