#pragma once

#include <memory>
#include <vector>

namespace RubberBand
{
class RubberBandStretcher;
}

namespace engine
{

/** Changes the length (and, if asked, the pitch) of audio as it plays, on Rubber Band. Real-time mode serves the
    audio thread: everything is allocated by initialise, after which reset, setSpeedAndPitch, processData and flush
    allocate nothing for time ratios 0.25..4 without a pitch shift. A pitch shift runs Rubber Band's own resampler,
    which makes its filter on the heap whenever the shift changes or the stretcher was reset: on the audio thread,
    shift by a longer stretch read back faster instead (as WaveClipNode does). Offline mode (realTime false) is the
    finer engine, for renders that can wait.

    The stored modes are a clip's "stretchMode" values.

    Threads: initialise on any thread that owns the stretcher while it is not processing; the rest on the one
    thread that processes (the audio thread in real-time mode). */
class TimeStretcher
{
public:
    enum Mode
    {
        disabled = 0,
        rubberband = 4,
        melodyne = 5 // played as rubberband
    };

    /** A stored value as a mode; unknown values read as disabled. */
    static Mode modeFromInt (int value) noexcept
    {
        return value == rubberband ? rubberband : value == melodyne ? melodyne : disabled;
    }

    TimeStretcher();
    ~TimeStretcher();

    /** Makes the stretcher for blocks of at most samplesPerBlock output frames; false (and not initialised) for a
        disabled mode or sizes it cannot take. Allocates. In real-time mode a short window keeps transients within a
        few milliseconds of their time (beats on a grid), at some cost to the clarity of low notes. */
    bool initialise (double sourceSampleRate, int samplesPerBlock, int numChannels, Mode, bool realTime = true,
                     bool shortWindow = false);
    bool isInitialised() const noexcept { return stretcher != nullptr; }

    /** Forgets the audio it holds, keeping its ratios; the next processData starts from silence, time-aligned. */
    void reset() noexcept;

    /** timeRatio is the output's duration over the input's (0.25..4 in real-time mode); false when not initialised
        or a value is out of range. */
    bool setSpeedAndPitch (float timeRatio, float semitonesUp) noexcept;

    /** Input frames to pass next for more output, at most getMaxFramesNeeded. */
    int getFramesNeeded() const noexcept;
    /** The most input getFramesNeeded asks for at any ratio it takes. */
    int getMaxFramesNeeded() const noexcept { return maxFramesNeeded; }

    /** Passes numInFrames frames (at most getMaxFramesNeeded; 0 only collects) and writes the output ready, at most
        samplesPerBlock frames, returning how many. */
    int processData (const float* const* in, int numInFrames, float* const* out) noexcept;

    /** Ends the input: writes what is left of the output, at most samplesPerBlock frames per call; 0 once empty. */
    int flush (float* const* out) noexcept;

private:
    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher;
    int channels = 0, blockSize = 0, maxFramesNeeded = 0;
    int framesToDrop = 0;
    bool realTimeMode = true, processedSinceReset = false, flushed = false;
    float currentRatio = 1.0f, currentSemitones = 0.0f;
    std::vector<std::vector<float>> scratch; // zeros for priming, and output to be dropped
    std::vector<const float*> scratchIn;
    std::vector<float*> scratchOut;

    void prime() noexcept;
    int collect (float* const* out) noexcept;

    TimeStretcher (const TimeStretcher&) = delete;
    TimeStretcher& operator= (const TimeStretcher&) = delete;
};

} // namespace engine
