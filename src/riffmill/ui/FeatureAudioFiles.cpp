/*
 * Brings recordings into one folder and reuses a file already there where it can.
 * copyIntoFeatureAudio makes the choice: a WAV is copied to the name featureWavDestination picks,
 * while other formats pass to convertFeatureAudio, which reads blocks from a format reader and
 * writes them to a new WAV. No state is kept between calls, so what lies on disk decides each
 * time. The functions that store a recording answer with a full path, and an empty string stands
 * for failure.
 */
#include "riffmill/ui/FeatureAudioFiles.h"

#include "app/FileWork.h"
#include "engine/render/CheckedAudioFileWriter.h"
#include "platform/WholeFileReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace riffmill
{
namespace
{
// Shorter recordings are converted at once; a progress window would only flash.
constexpr double inlineConversionSeconds = 10.0;
constexpr double conversionBlockSeconds = 5.0;

std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file)
{
    // A pipe or a device would hold the reader for ever.
    if (!zell::platform::isRegularFile (file))
        return nullptr;

    // The manager may go when this returns, since the reader owns its input stream. A file that no
    // registered format recognises gives null.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
}

/** Whether an earlier conversion lies at this name: a readable file of the source's length and rate. */
bool isEarlierConversion (const juce::File& candidate, const juce::AudioFormatReader& source)
{
    const auto reader = openReader (candidate);
    return reader != nullptr && reader->lengthInSamples == source.lengthInSamples &&
           reader->sampleRate == source.sampleRate;
}
} // namespace

double featureAudioSeconds (const juce::File& file)
{
    const auto reader = openReader (file);

    if (reader == nullptr || reader->sampleRate <= 0 || reader->lengthInSamples <= 0)
        return 0.0;

    // 441000 samples at 44100 give 10.0.
    return (double)reader->lengthInSamples / reader->sampleRate;
}

juce::File featureWavDestination (const juce::File& source, const juce::File& folder)
{
    auto destination = folder.getChildFile (source.getFileName());

    // A taken name ends the search only when its bytes match the source. With a different take.wav
    // in the folder the next tries are "take (2).wav" and "take (3).wav", until one is free or
    // identical.
    for (int n = 2; destination.exists(); ++n)
    {
        if (zell::filesAreIdentical (destination, source))
            break;

        destination = folder.getChildFile (source.getFileNameWithoutExtension() + " (" + juce::String (n) + ")" +
                                           source.getFileExtension());
    }

    return destination;
}

juce::String copyIntoFeatureAudio (const juce::File& file, const juce::File& folder)
{
    // A recording already kept there is used as it is, whatever its format.
    if (file.getParentDirectory() == folder)
        return file.getFullPathName();

    if (!folder.createDirectory())
        return {};

    if (!file.getFileExtension().equalsIgnoreCase (".wav"))
        return convertFeatureAudio (file, folder);

    const auto destination = featureWavDestination (file, folder);

    // featureWavDestination returns an existing file only when it is identical to the source, so
    // there is nothing to copy.
    if (destination.existsAsFile())
        return destination.getFullPathName();

    std::vector<zell::FileCopy> copies{{file, destination}};
    zell::copyFilesWithProgress (copies, "Copying the recording into the Feature Audio folder");
    return copies.front().ok ? destination.getFullPathName() : juce::String();
}

juce::String convertFeatureAudio (const juce::File& source, const juce::File& folder)
{
    const auto reader = openReader (source);

    if (reader == nullptr || reader->lengthInSamples < 1 || reader->sampleRate <= 0)
        return {};

    // The old format goes into the name, so take.mp3 and take.flac become "take (mp3).wav" and
    // "take (flac).wav" and do not compete for one name.
    const auto base = source.getFileNameWithoutExtension() + " (" +
                      source.getFileExtension().trimCharactersAtStart (".").toLowerCase() + ")";
    auto destination = folder.getChildFile (base + ".wav");

    for (int n = 2; destination.exists(); ++n)
    {
        if (destination.existsAsFile() && isEarlierConversion (destination, *reader))
            return destination.getFullPathName();

        destination = folder.getChildFile (base + " " + juce::String (n) + ".wav");
    }

    const auto channels = reader->numChannels == 0 ? 1 : (int)juce::jmin (reader->numChannels, 2u);
    juce::WavAudioFormat wav;
    // Written beside the destination and moved into place when complete: a failed conversion leaves nothing.
    engine::CheckedAudioFileWriter writer (destination);

    if (!writer.openFile() || !writer.startWriter (wav, reader->sampleRate, channels, 24))
        return {};

    const auto length = reader->lengthInSamples;
    // Five seconds at 44100 make 220500 samples. The floor of 1 keeps a very low rate from giving
    // an empty block, with which the loop would never advance.
    const auto block = juce::jmax (1, (int)(reader->sampleRate * conversionBlockSeconds));
    const auto status = "Converting " + source.getFileName();
    bool ok = true;

    zell::runFileWork (
        "Turning the recording into a WAV for the Feature Track",
        [&] (zell::FileWorkProgress& progress)
        {
            // Every channel is read; the writer keeps the first two.
            juce::AudioBuffer<float> buffer ((int)juce::jmax (reader->numChannels, (unsigned int)channels), block);

            for (juce::int64 done = 0; done < length && ok;)
            {
                // Stopping the thread counts as a failure, so commit() is not reached.
                if (juce::Thread::currentThreadShouldExit())
                {
                    ok = false;
                    break;
                }

                // The last block is cut to what is left: 500000 samples at 44100 go as 220500,
                // 220500 and 59000.
                const auto count = (int)juce::jmin ((juce::int64)block, length - done);
                ok = reader->read (&buffer, 0, count, done, true, true) && writer.write (buffer, 0, count);

                done += count;
                progress.report ((double)done / (double)length, status);
            }
        },
        (double)length < reader->sampleRate * inlineConversionSeconds);

    if (!ok || !writer.commit())
        return {};

    return destination.getFullPathName();
}
} // namespace riffmill
