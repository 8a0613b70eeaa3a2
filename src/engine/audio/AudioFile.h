#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace engine
{
class Engine;

/** What an audio file's header says. A file that cannot be read has sampleRate 0 and no samples. */
struct AudioFileInfo
{
    double sampleRate = 0.0;
    juce::int64 lengthInSamples = 0;
    int numChannels = 0;
    int bitsPerSample = 0;
    bool isFloatingPoint = false;
    juce::StringPairArray metadata;

    /** Above this a header is taken to be corrupt: no real file has such a rate, and the reader's pool grows with it. */
    static constexpr double maxSampleRate = 768000.0;

    bool isValid() const noexcept { return sampleRate > 0.0 && sampleRate <= maxSampleRate && numChannels > 0; }
    double getLengthSeconds() const noexcept { return isValid() ? (double)lengthInSamples / sampleRate : 0.0; }
};

/** An audio file as the engine sees it: its path and (cached) header. Message thread only. */
class AudioFile
{
public:
    AudioFile (Engine&, const juce::File&);

    const juce::File& getFile() const noexcept { return file; }
    AudioFileInfo getInfo() const;

    /** Seconds; 0 when the file cannot be read. */
    double getLength() const;
    bool isValid() const;

private:
    Engine* engine;
    juce::File file;
};

} // namespace engine
