#pragma once

#include "engine/model/TimeRange.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace engine
{

/** Overviews of the takes being recorded, drawn while they grow: the "Recording" thread adds each block it writes.

    getThumbnailFor and drawing run on the message thread; the writer feeds a thumbnail from its own thread
    (juce::AudioThumbnail guards its data itself). A thumbnail lives while someone holds its Ptr.
*/
class RecordingThumbnailManager
{
public:
    class Thumbnail : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Thumbnail>;

        Thumbnail (const juce::File&, juce::AudioFormatManager&, juce::AudioThumbnailCache&);

        const juce::File file;

        /** Where in the edit the take starts, in seconds. */
        double getPunchInTime() const noexcept { return punchInTime.load(); }

        /** Seconds of audio so far. */
        double getTotalLength() const { return thumbnail.getTotalLength(); }

        /** Draws the part of the take inside time (edit seconds) into area; zoom scales the level. */
        void drawChannels (juce::Graphics&, juce::Rectangle<int> area, TimeRange time, float zoom);

        /** [writer] Starts over for a take of this shape. */
        void reset (int numChannels, double sampleRate, double punchInSeconds);

        /** [writer] Adds samples written at frame `at` of the take. */
        void addBlock (juce::int64 at, const juce::AudioBuffer<float>&, int startSample, int numSamples);

    private:
        juce::AudioThumbnail thumbnail;
        std::atomic<double> punchInTime{0.0};
    };

    RecordingThumbnailManager();
    ~RecordingThumbnailManager();

    /** The thumbnail of a take's file, made on first use. */
    Thumbnail::Ptr getThumbnailFor (const juce::File&);

private:
    juce::AudioFormatManager formats;
    juce::AudioThumbnailCache cache{1};
    juce::CriticalSection lock;
    juce::ReferenceCountedArray<Thumbnail> thumbnails;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordingThumbnailManager)
};

} // namespace engine
