/*
 * Reads an audio file block by block, averages its channels into one and passes each block to a
 * writer that is committed after the last one. The early returns all come before the commit.
 */
#include "timeline/TranscodeWav.h"

#include "engine/render/CheckedAudioFileWriter.h"

bool zell::transcodeWav (const juce::File& source, const juce::File& destination, juce::AudioFormat& format,
                         int bitsPerSample, int qualityIndex)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (source));

    if (reader == nullptr || reader->numChannels == 0)
        return false;

    engine::CheckedAudioFileWriter writer (destination);

    if (!writer.openFile() || !writer.startWriter (format, reader->sampleRate, 1, bitsPerSample, {}, qualityIndex))
        return false;

    constexpr int blockSize = 65536;
    const auto channels = (int)reader->numChannels;
    juce::AudioBuffer<float> block (channels, blockSize), mono (1, blockSize);

    for (juce::int64 position = 0; position < reader->lengthInSamples; position += blockSize)
    {
        // The last block is shorter: 150000 samples are read as 65536, 65536 and 18928.
        const auto count = (int)juce::jmin ((juce::int64)blockSize, reader->lengthInSamples - position);

        if (!reader->read (&block, 0, count, position, true, true))
            return false;

        // The buffer is used again for each block and addFrom adds to it, so the previous block
        // has to go first.
        mono.clear();

        // Each channel is scaled by the channel count, so the sum cannot exceed the loudest
        // channel: 0.8 and 0.4 give 0.6.
        for (int channel = 0; channel < channels; ++channel)
            mono.addFrom (0, 0, block, channel, 0, count, 1.0f / (float)channels);

        if (!writer.write (mono, 0, count))
            return false;
    }

    return writer.commit();
}
