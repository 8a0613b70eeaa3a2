#pragma once

namespace zell
{

/** The gate's signal path for one or two channels: a peak envelope keying a gain that opens with a 1 ms attack,
    holds for 50 ms, closes with 3 dB of hysteresis and falls to the floor in the release time. Fixed in size; the
    audio thread owns it once the gate renders. */
struct GateDsp
{
    double sampleRate = 44100.0;
    float releaseMs = 150.0f;
    float attackCoefficient = 0.0f;
    float envelopeDecay = 0.0f;
    int holdLength = 0;
    float envelope = 0.0f;
    float gain = 1.0f;
    bool open = true;
    int holdCounter = 0;

    GateDsp() { prepare (44100.0); }

    /** Computes the coefficients for a rate (one of 1000 Hz or less counts as 44100) and opens the gate. */
    void prepare (double rate) noexcept;

    /** Opens the gate at gain 1 without touching the coefficients. */
    void reset() noexcept;

    /** [audio] Gates one block in place (right may be null) and returns the smallest gain applied. */
    float process (float* left, float* right, int numSamples, float thresholdDb, float rangeDb,
                   float releaseTimeMs) noexcept;

    /** Whether a threshold makes the gate work at all. */
    static bool isActiveThreshold (float thresholdDb) noexcept { return thresholdDb > -79.95f; }
};

} // namespace zell
