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

/** The ".thumb" names of existing files as an outside implementation gives them: python3's own hash of the path
    (h = h x 101 + code point, wrapping signed 64-bit), its size and its time in whole milliseconds. The paths go
    through a UTF-8 list file, so they reach python whatever the locale. */
inline juce::StringArray pythonThumbNames (const juce::StringArray& paths, const juce::File& list)
{
    if (!list.replaceWithText (paths.joinIntoString ("\n"), false, false, "\n"))
        return {};

    const auto script = juce::String ("import os, sys\n"
                                      "for path in open(sys.argv[1], encoding='utf-8').read().split('\\n'):\n"
                                      "    h = 0\n"
                                      "    for c in path:\n"
                                      "        h = (h * 101 + ord(c)) % 2**64\n"
                                      "    if h >= 2**63:\n"
                                      "        h -= 2**64\n"
                                      "    st = os.stat(path)\n"
                                      "    print('%d_%d_%d.thumb' % (h, st.st_size, st.st_mtime_ns // 1000000))\n");
    juce::ChildProcess python;

    if (!python.start (juce::StringArray{ZELLBOX_TEST_PYTHON, "-c", script, list.getFullPathName()}))
        return {};

    return juce::StringArray::fromLines (python.readAllProcessOutput().trim());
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
