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

    /** Edits, each through the edit's undo manager. The map stays monotonic whatever is asked: the first and the
        last marker bound it and keep their source times, and every marker stays minimumGap inside its neighbours.
        The first edit stores the two bounding markers when none are stored yet. */

    /** Inserts a marker in order; -1 (and nothing stored) when its warp time is not strictly between the bounding
        markers' or either time is not finite. Else its index. */
    int insertMarker (WarpMarker);

    /** Moves a marker's warp time, clamped to stay minimumGap inside its neighbours (the first marker keeps a warp
        time of at least 0). An index out of range does nothing. */
    void moveMarker (int index, double newWarpTime);

    /** Removes a marker between the bounding ones; the bounding markers are never removed. */
    void removeMarker (int index);

    /** Back to the two bounding markers at 0 and at the source length: the source plays with its own timing. */
    void removeAllMarkers();

    /** Moves the last marker's warp time, clamped past the one before it; its source time stays. */
    void setWarpEndMarkerTime (double warpTime);

    static constexpr double minimumGap = 0.001;

    /** Maps between the two axes through the markers, piecewise linear; times outside the markers' span clamp to
        its ends. */
    double warpTimeToSourceTime (double warpTime) const;
    double sourceTimeToWarpTime (double sourceTime) const;

    /** The same mapping over markers in order, from warp time (fromWarp) or from source time. No allocation, any
        thread. */
    static double mapThroughMarkers (const WarpMarker* markers, int numMarkers, double t, bool fromWarp) noexcept;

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

    juce::ValueTree getOrCreateMarkersState();
    void setWarpTimeOf (juce::ValueTree marker, double warpTime);

    JUCE_DECLARE_WEAK_REFERENCEABLE (WarpTimeManager)

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WarpTimeManager)
};

} // namespace engine
