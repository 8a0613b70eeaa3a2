/*
 * Adds metronome clicks to an audio buffer, one sine voice at a time. For each stretch of edit
 * time, process works out which steps begin inside it, either from the tempo map or counted from a
 * record point, and then alternates render and start at those offsets. The voice's phase, level
 * and remaining samples live in the object, so a click cut off by the end of one call goes on in
 * the next. prepare has to come first, as it derives the click length and decay from the sample
 * rate.
 */
#include "engine/playback/ClickGenerator.h"

#include "engine/model/TempoMap.h"

namespace engine
{

namespace
{
constexpr double epsilon = 1.0e-9;
}

double ClickGenerator::getStepBeats (int numerator, int denominator) noexcept
{
    // 7/8 gives 4 / 8 = 0.5 quarter notes, and 6/8 gives 0.5 * 3 = 1.5. 3/8 stays at 0.5 because
    // its numerator isn't above 5.
    const auto step = 4.0 / std::max (1, denominator);
    const bool compound = denominator >= 8 && numerator > 5 && numerator % 3 == 0;
    return compound ? step * 3.0 : step;
}

void ClickGenerator::prepare (double rate) noexcept
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    // At 48000 Hz a click lasts 1200 samples, and each sample's level is multiplied by exp(-6 /
    // 1200), about 0.995.
    clickLength = std::max (1, juce::roundToInt (clickSeconds * sampleRate));
    decay = (float)std::exp (-6.0 / clickLength); // about -52 dB by the end
    samplesLeft = 0;
}

void ClickGenerator::start (bool barStart, float gain) noexcept
{
    // There is a single voice, so a new click replaces one that is still sounding.
    samplesLeft = clickLength;
    phase = 0.0;
    phaseDelta = juce::MathConstants<double>::twoPi * (barStart ? barFrequency : beatFrequency) / sampleRate;
    level = gain * (barStart ? 1.0f : beatLevel);
}

void ClickGenerator::render (juce::AudioBuffer<float>& buffer, int start, int num) noexcept
{
    const auto n = std::min (num, samplesLeft);

    for (int i = 0; i < n; ++i)
    {
        const auto s = level * (float)std::sin (phase);

        for (int ch = 0; ch < std::min (2, buffer.getNumChannels()); ++ch)
            buffer.addSample (ch, start + i, s);

        phase += phaseDelta;
        level *= decay;
    }

    samplesLeft -= n;
}

void ClickGenerator::process (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, juce::int64 editSample,
                              const TempoMap& map, float gain, const CountIn* countIn) noexcept
{
    const auto t0 = (double)editSample / sampleRate;
    const auto t1 = (double)(editSample + numSamples) / sampleRate;

    // The steps that start inside this stretch, as (sample offset, bar start).
    constexpr int maxSteps = 16;
    int offsets[maxSteps];
    bool barStarts[maxSteps];
    int numSteps = 0;

    auto addStep = [&] (double time, bool barStart)
    {
        // A step between two samples moves up to the later one. The small epsilon stops rounding
        // noise from pushing a step at exactly 100 to 101.
        const auto offset = (int)std::ceil ((time - t0) * sampleRate - epsilon);

        // An offset equal to numSamples belongs to the next stretch, where it becomes 0, so it
        // isn't clicked twice.
        if (offset >= 0 && offset < numSamples && numSteps < maxSteps)
        {
            offsets[numSteps] = offset;
            barStarts[numSteps++] = barStart;
        }
    };

    if (countIn != nullptr)
    {
        // Counted back from the record point, so the last count-in bar ends exactly there.
        auto k = (juce::int64)std::ceil ((t0 - countIn->recordTime) / countIn->stepSeconds - epsilon);

        // k is negative ahead of the record point. With recordTime 4, stepSeconds 0.5 and t0 at
        // 2.2, k is ceil(-3.6) = -3 and the first step falls at 2.5 s.
        for (auto time = countIn->recordTime + (double)k * countIn->stepSeconds; time < t1;
             time = countIn->recordTime + (double)(++k) * countIn->stepSeconds)
        {
            const auto beatsFromRecord = (double)k * countIn->stepBeats;
            // fmod keeps the sign of its first argument, hence the added bar and second fmod: in a
            // bar of 4, beat -3 becomes 1 and beat -4 becomes 0, a bar start.
            const auto inBar =
                std::fmod (std::fmod (beatsFromRecord, countIn->barLengthBeats) + countIn->barLengthBeats,
                           countIn->barLengthBeats);
            addStep (time, inBar < epsilon || countIn->barLengthBeats - inBar < epsilon);
        }
    }
    else
    {
        const auto b0 = map.toBeats (t0), b1 = map.toBeats (t1);
        const auto& section = map.getTimeSigSectionAtBeat (b0);
        const auto stepBeats = getStepBeats (section.numerator, section.denominator);
        // The first step is the one at or after b0: for a section starting at beat 4 with steps of
        // 1, b0 = 5.2 gives k = 2 and beat 6.
        auto k = (juce::int64)std::ceil ((b0 - section.startBeat) / stepBeats - epsilon);

        for (auto beat = section.startBeat + (double)k * stepBeats; beat < b1;
             beat = section.startBeat + (double)(++k) * stepBeats)
        {
            const auto fromSection = beat - section.startBeat;
            const auto inBar = std::fmod (std::fmod (fromSection, section.barLengthBeats) + section.barLengthBeats,
                                          section.barLengthBeats);
            addStep (map.toTime (beat), inBar < 1.0e-6 || section.barLengthBeats - inBar < 1.0e-6);
        }
    }

    int pos = 0;

    // Each render carries the previous click up to the next step before start replaces it. This
    // relies on the offsets ascending, which the loops above ensure.
    for (int i = 0; i < numSteps; ++i)
    {
        render (buffer, startSample + pos, offsets[i] - pos);
        start (barStarts[i], gain);
        pos = offsets[i];
    }

    render (buffer, startSample + pos, numSamples - pos);
}

} // namespace engine
