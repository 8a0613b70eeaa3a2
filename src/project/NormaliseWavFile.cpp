#include "project/NormaliseWavFile.h"

#include "platform/WholeFileWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace zell
{
namespace
{
constexpr int blockSamples = 32768;
constexpr double lowestGain = 0.25118864315095801, highestGain = 100.0; // -12 dB and +40 dB

/** A reader of the file as WAV, or null (a missing file has no stream, which the framework's reader cannot take). */
std::unique_ptr<juce::AudioFormatReader> openWav (juce::WavAudioFormat& wav, const juce::File& file)
{
    auto stream = file.createInputStream();

    if (stream == nullptr)
        return {};

    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (stream.release(), true));
}

/** The largest absolute sample of the first two channels over the whole file. */
float peakOf (juce::AudioFormatReader& reader)
{
    juce::Range<float> levels[2];
    const auto channels = std::min (2, (int)reader.numChannels);
    reader.readMaxLevels (0, reader.lengthInSamples, levels, channels);
    float peak = 0.0f;

    for (int channel = 0; channel < channels; ++channel)
        peak = std::max ({peak, std::abs (levels[channel].getStart()), std::abs (levels[channel].getEnd())});

    return peak;
}

/** Writes the source times gain into the part; false when any step fails. */
bool writeScaledCopy (const juce::File& source, const juce::File& part, float gain)
{
    juce::WavAudioFormat wav;
    auto reader = openWav (wav, source);

    if (reader == nullptr)
        return false;

    auto stream = std::make_unique<juce::FileOutputStream> (part, 32768);

    if (stream->failedToOpen())
        return false;

    stream->setPosition (0);
    stream->truncate();
    const auto channels = (int)reader->numChannels;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
        stream.get(), reader->sampleRate, (unsigned int)channels, (int)reader->bitsPerSample, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns it now

    juce::AudioBuffer<float> buffer (std::max (1, channels), blockSamples);

    for (juce::int64 position = 0; position < reader->lengthInSamples; position += blockSamples)
    {
        const auto numSamples = (int)std::min<juce::int64> (blockSamples, reader->lengthInSamples - position);

        if (!reader->read (&buffer, 0, numSamples, position, true, channels > 1))
            return false;

        buffer.applyGain (0, numSamples, gain);

        if (!writer->writeFromAudioSampleBuffer (buffer, 0, numSamples))
            return false;
    }

    // Closing the writer finishes the header; its stream must have taken every byte.
    writer.reset();
    return part.existsAsFile() && part.getSize() > 100;
}
} // namespace

double normaliseWavFile (const juce::File& file, double targetDb)
{
    double gain = 0.0;
    {
        juce::WavAudioFormat wav;
        auto reader = openWav (wav, file);

        if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0)
            return 0.0;

        const auto peak = peakOf (*reader);

        if (!(peak >= 0.001f))
            return 0.0;

        const auto target = targetDb > -100.0 ? std::pow (10.0, targetDb / 20.0) : 0.0;
        gain = juce::jlimit (lowestGain, highestGain, target / (double)peak);
    }

    const auto gainDb = 20.0 * std::log10 (gain);

    if (std::abs (gainDb) < 0.1)
        return 0.0;

    platform::PartFile part (file);

    if (!part.isValid() || !writeScaledCopy (file, part.getFile(), (float)gain) || !part.replaceTarget())
        return 0.0;

    return gainDb;
}
} // namespace zell
