#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace engine
{
class AudioClipBase;

/** One point of a clip's warp map: the position in the audio file (source time) and where it plays on the clip's
    content-time axis (warp time), both in seconds from the source's start. */
struct WarpMarker
{
    double sourceTime = 0.0;
    double warpTime = 0.0;

    bool operator== (const WarpMarker& other) const noexcept
    {
        return sourceTime == other.sourceTime && warpTime == other.warpTime;
    }
};

/** The warp markers of an audio clip, read from its WARPMARKERS tree, and the transients of its source file.
    Message thread only. */
class WarpTimeManager
{
public:
    explicit WarpTimeManager (AudioClipBase&);
    ~WarpTimeManager();

    /** The stored markers in their order, or, while none are stored, the two bounding markers at 0 and at the
        source length. Markers with a time that is not finite are left out. */
    juce::Array<WarpMarker> getMarkers() const;

    /** Maps between the two axes through the markers, piecewise linear; times outside the markers' span clamp to
        its ends. */
    double warpTimeToSourceTime (double warpTime) const;
    double sourceTimeToWarpTime (double sourceTime) const;

    /** Whether the transients of the clip's source file have been found, and their source times in order. The
        first call starts the search on the engine's background jobs; callers poll. A file that cannot be read
        gives a finished, empty list. */
    std::pair<bool, juce::Array<double>> getTransientTimes();

private:
    class TransientJob;

    enum class Search
    {
        notStarted,
        running,
        finished
    };

    AudioClipBase& clip;
    Search search = Search::notStarted;
    int searchJob = 0;
    juce::File searchedFile;
    juce::Array<double> transients;

    JUCE_DECLARE_WEAK_REFERENCEABLE (WarpTimeManager)

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WarpTimeManager)
};

} // namespace engine
