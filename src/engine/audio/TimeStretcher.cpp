#include "engine/audio/TimeStretcher.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>

namespace engine
{

namespace
{
constexpr float minTimeRatio = 0.25f, maxTimeRatio = 4.0f;

double pitchScaleOf (float semitonesUp) noexcept
{
    return std::pow (2.0, (double)semitonesUp / 12.0);
}
} // namespace

TimeStretcher::TimeStretcher() = default;
TimeStretcher::~TimeStretcher() = default;

bool TimeStretcher::initialise (double sourceSampleRate, int samplesPerBlock, int numChannels, Mode mode, bool realTime,
                                bool shortWindow)
{
    stretcher.reset();

    if (mode == disabled || !(sourceSampleRate > 0) || samplesPerBlock <= 0 || numChannels <= 0 || numChannels > 64)
        return false;

    using RB = RubberBand::RubberBandStretcher;
    // High pitch consistency sends even unshifted audio through Rubber Band's resampler, which makes its filter
    // afresh (on the heap) after every reset: it is switched on only while a pitch shift is asked for.
    const auto options = realTime ? (RB::OptionProcessRealTime | RB::OptionEngineFaster | RB::OptionFormantPreserved |
                                     RB::OptionThreadingNever)
                                  : (RB::OptionProcessOffline | RB::OptionEngineFiner | RB::OptionThreadingNever);

    auto made = std::make_unique<RB> ((size_t)sourceSampleRate, (size_t)numChannels,
                                      options | (realTime && shortWindow ? RB::OptionWindowShort : 0), 1.0, 1.0);

    // The most input it asks for is reached at the ends of the ratios it takes, from empty.
    size_t most = 0;

    for (const auto ratio : {minTimeRatio, 0.5f, 1.0f, 2.0f, maxTimeRatio})
    {
        made->setTimeRatio (ratio);
        made->reset();
        most = std::max ({most, made->getSamplesRequired(), made->getPreferredStartPad()});
    }

    maxFramesNeeded = (int)std::max (most, (size_t)(4 * samplesPerBlock)) + 16;
    made->setMaxProcessSize ((size_t)maxFramesNeeded);

    // Processing once at each end of the range makes the buffers the widest ratios need, here rather than on the
    // audio thread.
    {
        std::vector<std::vector<float>> zeros ((size_t)numChannels, std::vector<float> ((size_t)maxFramesNeeded));
        std::vector<const float*> in;

        for (auto& z : zeros)
            in.push_back (z.data());

        for (const auto ratio : {maxTimeRatio, minTimeRatio, 1.0f})
        {
            made->setTimeRatio (ratio);
            made->reset();

            for (int i = 0; i < 4; ++i)
                made->process (in.data(), std::min (made->getSamplesRequired(), (size_t)maxFramesNeeded), false);
        }
    }

    channels = numChannels;
    blockSize = samplesPerBlock;
    currentRatio = 1.0f;
    currentSemitones = 0.0f;

    scratch.assign ((size_t)channels, std::vector<float> ((size_t)std::max (maxFramesNeeded, blockSize), 0.0f));
    scratchIn.resize ((size_t)channels);
    scratchOut.resize ((size_t)channels);

    for (size_t c = 0; c < scratch.size(); ++c)
    {
        scratchIn[c] = scratch[c].data();
        scratchOut[c] = scratch[c].data();
    }

    stretcher = std::move (made);
    realTimeMode = realTime;
    reset();
    return true;
}

void TimeStretcher::reset() noexcept
{
    if (stretcher == nullptr)
        return;

    stretcher->reset();
    flushed = false;
    prime();
}

void TimeStretcher::prime() noexcept
{
    framesToDrop = 0;
    processedSinceReset = false;

    // Offline mode pads and aligns by itself.
    if (!realTimeMode)
        return;

    // Silence ahead of the audio, and as much output dropped, keep output in time with input from the first frame.
    for (auto& c : scratch)
        std::fill (c.begin(), c.end(), 0.0f);

    for (auto pad = (int)stretcher->getPreferredStartPad(); pad > 0;)
    {
        const auto n = std::min (pad, maxFramesNeeded);
        stretcher->process (scratchIn.data(), (size_t)n, false);
        pad -= n;
    }

    framesToDrop = (int)stretcher->getStartDelay();
}

bool TimeStretcher::setSpeedAndPitch (float timeRatio, float semitonesUp) noexcept
{
    if (stretcher == nullptr || !std::isfinite (timeRatio) || !std::isfinite (semitonesUp))
        return false;

    if (realTimeMode && (timeRatio < minTimeRatio || timeRatio > maxTimeRatio))
        return false;

    if (timeRatio <= 0 || std::abs (semitonesUp) > 48.0f)
        return false;

    if (timeRatio == currentRatio && semitonesUp == currentSemitones)
        return true;

    if (timeRatio != currentRatio)
        stretcher->setTimeRatio (timeRatio);

    if (semitonesUp != currentSemitones)
    {
        if (realTimeMode)
            stretcher->setPitchOption (semitonesUp != 0.0f ? RubberBand::RubberBandStretcher::OptionPitchHighConsistency
                                                           : RubberBand::RubberBandStretcher::OptionPitchHighSpeed);

        stretcher->setPitchScale (pitchScaleOf (semitonesUp));
    }

    currentRatio = timeRatio;
    currentSemitones = semitonesUp;

    // The padding and delay depend on the ratios: set before the first audio, they are measured again.
    if (!processedSinceReset)
    {
        stretcher->reset();
        prime();
    }

    return true;
}

int TimeStretcher::getFramesNeeded() const noexcept
{
    if (stretcher == nullptr || flushed)
        return 0;

    return (int)std::min (stretcher->getSamplesRequired(), (size_t)maxFramesNeeded);
}

int TimeStretcher::collect (float* const* out) noexcept
{
    auto ready = [this] { return std::max (0, (int)stretcher->available()); };

    while (framesToDrop > 0 && ready() > 0)
    {
        const auto n = std::min ({ready(), framesToDrop, blockSize});
        stretcher->retrieve (scratchOut.data(), (size_t)n);
        framesToDrop -= n;
    }

    if (framesToDrop > 0)
        return 0;

    const auto n = std::min (ready(), blockSize);

    if (n > 0)
        stretcher->retrieve (out, (size_t)n);

    return n;
}

int TimeStretcher::processData (const float* const* in, int numInFrames, float* const* out) noexcept
{
    if (stretcher == nullptr)
        return 0;

    if (numInFrames > 0 && !flushed)
    {
        stretcher->process (in, (size_t)std::min (numInFrames, maxFramesNeeded), false);
        processedSinceReset = true;
    }

    return collect (out);
}

int TimeStretcher::flush (float* const* out) noexcept
{
    if (stretcher == nullptr)
        return 0;

    if (!flushed)
    {
        for (auto& c : scratch)
            std::fill (c.begin(), c.end(), 0.0f);

        stretcher->process (scratchIn.data(), 0, true);
        flushed = true;
    }

    return collect (out);
}

} // namespace engine
