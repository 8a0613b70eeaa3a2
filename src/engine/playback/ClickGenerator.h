#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace engine
{
class TempoMap;

/** The metronome: a 25 ms decaying sine on every step, 1760 Hz on a bar's first step and 880 Hz (at 0.7 of the
    gain) on the others. A step is 4/d quarter notes, three of them in compound meters (6/8 clicks dotted quarters).

    During a count-in the steps follow the signature and tempo at the record point, counted back from it; otherwise
    they follow the tempo map. Audio thread only, after prepare() on the message thread.
*/
class ClickGenerator
{
public:
    /** The bars of a count-in before a record point. */
    struct CountIn
    {
        double recordTime = 0.0;  // the edit time the count-in leads to
        double stepSeconds = 0.5; // the record point's step
        double stepBeats = 1.0;
        double barLengthBeats = 4.0;
    };

    void prepare (double sampleRate) noexcept;
    void reset() noexcept { samplesLeft = 0; }

    /** [audio] Adds the clicks of a contiguous stretch into buffer; countIn is null after the count-in. */
    void process (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, juce::int64 editSample,
                  const TempoMap&, float gain, const CountIn* countIn) noexcept;

    /** The step in quarter notes for a signature. */
    static double getStepBeats (int numerator, int denominator) noexcept;

    static constexpr double clickSeconds = 0.025;
    static constexpr double barFrequency = 1760.0, beatFrequency = 880.0;
    static constexpr float beatLevel = 0.7f;

private:
    double sampleRate = 44100.0;
    int samplesLeft = 0, clickLength = 1;
    double phase = 0.0, phaseDelta = 0.0;
    float level = 0.0f, decay = 1.0f;

    void start (bool barStart, float gain) noexcept;
    void render (juce::AudioBuffer<float>&, int start, int num) noexcept;
};

} // namespace engine
