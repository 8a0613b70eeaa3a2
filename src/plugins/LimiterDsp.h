#pragma once

#include <cstdint>
#include <vector>

namespace zell
{

/** The limiter's signal path: the input is delayed by a 5 ms look-ahead while a sliding minimum over the window
    finds the gain each coming peak needs; that gain, smoothed by a running average over the same window, has fully
    arrived when the peak leaves the delay line. Everything is sized in the constructor for the longest look-ahead
    (2048 samples), so nothing is allocated afterwards. The audio thread owns it once the limiter renders. */
class LimiterDsp
{
public:
    static constexpr int maxLookAhead = 2048;
    static constexpr int delaySize = 4096;

    LimiterDsp();

    /** Sets the rate (one of 1000 Hz or less counts as 44100), the look-ahead and the release, then resets. */
    void prepare (double sampleRate) noexcept;

    /** Empties the delay lines, the window and the queue. */
    void reset() noexcept;

    /** Clamps the release to 1..5000 ms and recomputes its coefficient. */
    void setRelease (float milliseconds) noexcept;

    /** [audio] Limits one block in place (right may be null), with the input gain moving linearly from startGain
        to endGain across it. Returns the smallest gain applied. */
    float process (float* left, float* right, int numSamples, float startGain, float endGain,
                   float ceilingGain) noexcept;

    int getLookAhead() const noexcept { return lookAhead; }
    double getSampleRate() const noexcept { return sampleRate; }

private:
    static constexpr int queueSize = maxLookAhead + 2;

    double sampleRate = 44100.0;
    int lookAhead = 221;
    float releaseMs = 100.0f;
    float releaseCoefficient = 0.0f;
    std::vector<float> delayLeft, delayRight, window, queueValues;
    std::vector<std::int64_t> queueTimes;
    int writePosition = 0, windowPosition = 0, queueHead = 0, queueCount = 0;
    double windowSum = 0.0;
    float smoothedGain = 1.0f;
    std::int64_t sampleNumber = 0;
};

} // namespace zell
