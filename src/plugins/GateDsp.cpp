/*
 * Derives one gain from the louder of the two channels and applies it to both, so the stereo
 * balance does not shift while the gate moves. prepare turns the sample rate into per-sample
 * coefficients and has to run again when the rate changes. process carries the envelope, hold
 * counter, open flag and gain from block to block; reset returns these four to an open gate.
 */
#include "plugins/GateDsp.h"

#include <algorithm>
#include <cmath>

namespace zell
{

void GateDsp::prepare (double rate) noexcept
{
    sampleRate = rate > 1000.0 ? rate : 44100.0;
    // A one-pole step: after 1 ms the gain has covered about 63 % of the way to its target.
    attackCoefficient = (float)(1.0 - std::exp (-1.0 / (0.001 * sampleRate)));
    envelopeDecay = (float)std::exp (-1.0 / (0.01 * sampleRate));
    holdLength = (int)std::round (0.05 * sampleRate);
    releaseMs = std::clamp (releaseMs, 5.0f, 5000.0f);
    reset();
}

void GateDsp::reset() noexcept
{
    gain = 1.0f;
    open = true;
    envelope = 0.0f;
    holdCounter = 0;
}

float GateDsp::process (float* left, float* right, int numSamples, float thresholdDb, float rangeDb,
                        float releaseTimeMs) noexcept
{
    releaseMs = std::clamp (releaseTimeMs, 5.0f, 5000.0f);
    const auto floorGain = std::clamp (std::pow (10.0f, std::clamp (rangeDb, -80.0f, 0.0f) / 20.0f), 0.0001f, 1.0f);
    const auto thresholdGain = thresholdDb <= -100.0f ? 0.0f : std::pow (10.0f, thresholdDb / 20.0f);
    const auto closeLevel = thresholdGain * 0.7071f;
    // Multiplied in once per sample, this takes the gain from 1 to the floor in the release time:
    // -40 dB in 150 ms at 44100 Hz is 6615 steps whose product is 0.01.
    const auto releaseStep = (float)std::pow ((double)floorGain, 1.0 / (releaseMs * 0.001 * sampleRate));

    auto g = gain;
    auto smallest = 1.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto l = left[i];
        const auto r = right != nullptr ? right[i] : l;
        const auto peak = std::max (std::abs (l), std::abs (r));

        envelope = peak > envelope ? peak : envelope * envelopeDecay;

        if (envelope >= thresholdGain)
        {
            // The hold runs down only below closeLevel; between the two levels neither counter nor
            // state changes.
            holdCounter = holdLength;
            open = true;
        }
        else if (envelope < closeLevel)
        {
            if (holdCounter > 0)
                --holdCounter;
            else
                open = false;
        }

        if (open)
        {
            g += (1.0f - g) * attackCoefficient;

            if (g > 0.9999f)
                g = 1.0f;
        }
        else if (g > floorGain)
        {
            g = std::max (g * releaseStep, floorGain);
        }
        else
        {
            g += (floorGain - g) * attackCoefficient; // the floor was raised: rise to it
        }

        left[i] = l * g;

        if (right != nullptr)
            right[i] = r * g;

        gain = g;
        smallest = std::min (smallest, g);
    }

    if (envelope < 1.0e-15f)
        envelope = 0.0f;

    return smallest;
}

} // namespace zell
