/*
 * Scales each sample by a gain worked out while it waits in a delay line. In process the needed
 * gain passes through a minimum queue, a release smoother and a running average, and the result is
 * applied to the sample from lookAhead positions earlier. Positions, queue and sums carry over
 * between blocks, so the block size does not matter to them; a new look-ahead needs the reset that
 * prepare does.
 */
#include "plugins/LimiterDsp.h"

#include <algorithm>
#include <cmath>

namespace zell
{

LimiterDsp::LimiterDsp()
    : delayLeft ((size_t)delaySize, 0.0f)
    , delayRight ((size_t)delaySize, 0.0f)
    , window ((size_t)maxLookAhead + 1, 1.0f)
    , queueValues ((size_t)queueSize, 1.0f)
    , queueTimes ((size_t)queueSize, 0)
{
    prepare (44100.0);
}

void LimiterDsp::prepare (double rate) noexcept
{
    sampleRate = rate > 1000.0 ? rate : 44100.0;
    // 48000 Hz gives 240 samples, a window of 241. The upper limit keeps the window and the delay
    // within the sizes allocated in the constructor.
    lookAhead = std::clamp ((int)std::round (0.005 * sampleRate), 8, maxLookAhead);
    setRelease (releaseMs);
    reset();
}

void LimiterDsp::reset() noexcept
{
    std::fill (delayLeft.begin(), delayLeft.end(), 0.0f);
    std::fill (delayRight.begin(), delayRight.end(), 0.0f);
    std::fill (window.begin(), window.end(), 1.0f);
    // process only adds differences to this sum, so it has to start as the exact total of the
    // lookAhead + 1 ones.
    windowSum = lookAhead + 1;
    smoothedGain = 1.0f;
    writePosition = windowPosition = queueHead = queueCount = 0;
    sampleNumber = 0;
}

void LimiterDsp::setRelease (float milliseconds) noexcept
{
    releaseMs = std::clamp (milliseconds, 1.0f, 5000.0f);
    releaseCoefficient = (float)(1.0 - std::exp (-1.0 / (releaseMs * 0.001 * sampleRate)));
}

float LimiterDsp::process (float* left, float* right, int numSamples, float startGain, float endGain,
                           float ceilingGain) noexcept
{
    const auto windowLength = lookAhead + 1;
    const auto step = numSamples > 0 ? (endGain - startGain) / (float)numSamples : 0.0f;
    auto g = startGain;
    auto smallest = 1.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        // Stepping before use makes the last sample reach endGain, where the next block can start.
        g += step;
        const auto xl = g * left[i];
        const auto xr = right != nullptr ? g * right[i] : xl;
        delayLeft[(size_t)writePosition] = xl;
        delayRight[(size_t)writePosition] = xr;

        const auto peak = std::max (std::abs (xl), std::abs (xr));
        const auto needed = peak > ceilingGain ? ceilingGain / peak : 1.0f;

        // Sliding minimum of the needed gain over the last windowLength samples.
        while (queueCount > 0 && queueValues[(size_t)((queueHead + queueCount - 1) % queueSize)] >= needed)
            --queueCount;

        // The entries left rise strictly from head to tail, because those not below the new value
        // were dropped; the head is therefore the minimum.
        const auto tail = (size_t)((queueHead + queueCount) % queueSize);
        queueValues[tail] = needed;
        queueTimes[tail] = sampleNumber;
        ++queueCount;

        // One check is enough, as the time moves on by one and no two entries share a time. With a
        // window of 241, the entry of sample 100 leaves at sample 341.
        if (queueTimes[(size_t)queueHead] <= sampleNumber - windowLength)
        {
            queueHead = (queueHead + 1) % queueSize;
            --queueCount;
        }

        const auto minimum = queueValues[(size_t)queueHead];
        // Falls to the minimum at once but climbs back towards 1 at the release rate.
        smoothedGain = std::min (smoothedGain + (1.0f - smoothedGain) * releaseCoefficient, minimum);

        windowSum += (double)smoothedGain - (double)window[(size_t)windowPosition];
        window[(size_t)windowPosition] = smoothedGain;

        if (++windowPosition >= windowLength)
            windowPosition = 0;

        const auto average = std::min (1.0f, (float)(windowSum / windowLength));
        const auto delayed = (size_t)((writePosition - lookAhead + delaySize) % delaySize);

        // Every gain in the average is at most what this delayed sample needs, so the clamp only
        // catches rounding.
        left[i] = std::clamp (average * delayLeft[delayed], -ceilingGain, ceilingGain);

        if (right != nullptr)
            right[i] = std::clamp (average * delayRight[delayed], -ceilingGain, ceilingGain);

        smallest = std::min (smallest, average);
        ++sampleNumber;
        writePosition = (writePosition + 1) % delaySize;
    }

    return smallest;
}

} // namespace zell
