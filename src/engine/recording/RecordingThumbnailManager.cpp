/*
 * Keeps one growing waveform overview per file and hands out shared references to it. The writer
 * resets a thumbnail and appends blocks in take time, while drawing converts from edit time by
 * subtracting the punch-in.
 */
#include "engine/recording/RecordingThumbnailManager.h"

namespace engine
{

namespace
{
constexpr int samplesPerThumbnailSample = 256;
}

RecordingThumbnailManager::Thumbnail::Thumbnail (const juce::File& f, juce::AudioFormatManager& formats,
                                                 juce::AudioThumbnailCache& cache)
    : file (f)
    , thumbnail (samplesPerThumbnailSample, formats, cache)
{
}

void RecordingThumbnailManager::Thumbnail::reset (int numChannels, double sampleRate, double punchInSeconds)
{
    punchInTime.store (punchInSeconds);
    // The length is given as 0 because it isn't known yet; it grows as blocks are added.
    thumbnail.reset (numChannels, sampleRate, 0);
}

void RecordingThumbnailManager::Thumbnail::addBlock (juce::int64 at, const juce::AudioBuffer<float>& buffer,
                                                     int startSample, int numSamples)
{
    thumbnail.addBlock (at, buffer, startSample, numSamples);
}

void RecordingThumbnailManager::Thumbnail::drawChannels (juce::Graphics& g, juce::Rectangle<int> area, TimeRange time,
                                                         float zoom)
{
    // A take punched in at 10 s and drawn for 12 to 15 s shows its own seconds 2 to 5.
    const auto start = getPunchInTime();
    thumbnail.drawChannels (g, area, time.start - start, time.end - start, zoom);
}

RecordingThumbnailManager::RecordingThumbnailManager()
{
    formats.registerBasicFormats();
}

RecordingThumbnailManager::~RecordingThumbnailManager() = default;

RecordingThumbnailManager::Thumbnail::Ptr RecordingThumbnailManager::getThumbnailFor (const juce::File& file)
{
    // Held until the returned Ptr exists, so a sweep from another call can't find a new thumbnail
    // with just the array's reference and remove it.
    const juce::ScopedLock sl (lock);

    // Nobody holds the others any more.
    for (int i = thumbnails.size(); --i >= 0;)
        if (thumbnails.getObjectPointerUnchecked (i)->getReferenceCount() == 1)
            thumbnails.remove (i);

    for (auto* t : thumbnails)
        if (t->file == file)
            return t;

    return thumbnails.add (new Thumbnail (file, formats, cache));
}

} // namespace engine
