#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace waveformtest
{
/** Writes a 16-bit WAV whose every sample is level(channel, seconds). */
inline bool writeWav (const juce::File& file, int channels, double seconds,
                      const std::function<float (int channel, double time)>& level, double sampleRate = 8000.0)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (!stream->openedOk())
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int)channels, 16, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release();
    const auto length = (int)(seconds * sampleRate);
    juce::AudioBuffer<float> buffer (channels, length);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, level (c, i / sampleRate));

    return writer->writeFromAudioSampleBuffer (buffer, 0, length);
}

/** A tone of 0.9 at 200 Hz. */
inline float loud (int, double time)
{
    return 0.9f * (float)std::sin (juce::MathConstants<double>::twoPi * 200.0 * time);
}

inline float silent (int, double)
{
    return 0.0f;
}

/** Runs the message loop until the condition holds or the time is up. */
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return true;
}
} // namespace waveformtest
