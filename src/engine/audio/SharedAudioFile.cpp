#include "engine/audio/SharedAudioFile.h"

#include "engine/audio/AudioFileManager.h"

namespace engine
{

SharedAudioFile::SharedAudioFile (AudioFileManager& m, const juce::File& f)
    : manager (m)
    , file (f)
    , sizeOnDisk (f.getSize())
    , modifiedOnDisk (f.getLastModificationTime())
{
    const std::lock_guard<std::mutex> lock (decoderLock);
    decoder = manager.openDecoder (*this);

    if (decoder == nullptr)
        return;

    AudioFileInfo header;
    header.sampleRate = decoder->sampleRate;
    header.lengthInSamples = std::max<juce::int64> (0, decoder->lengthInSamples);
    header.numChannels = (int)decoder->numChannels;
    header.bitsPerSample = (int)decoder->bitsPerSample;
    header.isFloatingPoint = decoder->usesFloatingPointData;

    if (header.isValid())
        info = header;
    else
        manager.closeDecoder (*this);
}

SharedAudioFile::~SharedAudioFile()
{
    const std::lock_guard<std::mutex> lock (decoderLock);
    manager.closeDecoder (*this);
    jassert (blocks.empty()); // every reader gave its blocks back before letting go of the file
}

bool SharedAudioFile::read (float* const* dest, int numDestChannels, juce::int64 start, int count)
{
    for (int ch = 0; ch < numDestChannels; ++ch)
        juce::FloatVectorOperations::clear (dest[ch], count);

    if (!info.isValid() || count <= 0)
        return info.isValid();

    const std::lock_guard<std::mutex> lock (decoderLock);

    if (decoder == nullptr)
        decoder = manager.openDecoder (*this);
    else
        manager.touchDecoder (*this);

    if (decoder == nullptr)
        return false;

    decoder->read (dest, std::min ({numDestChannels, 2, info.numChannels}), start, count);
    return true;
}

bool SharedAudioFile::isUnchangedOnDisk() const
{
    return file.getSize() == sizeOnDisk && file.getLastModificationTime() == modifiedOnDisk;
}

} // namespace engine
