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

/** The warp markers of an audio clip, read from its WARPMARKERS tree. Message thread only. */
class WarpTimeManager
{
public:
    explicit WarpTimeManager (AudioClipBase&);

    /** The stored markers in their order, or, while none are stored, the two bounding markers at 0 and at the
        source length. Markers with a time that is not finite are left out. */
    juce::Array<WarpMarker> getMarkers() const;

private:
    AudioClipBase& clip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WarpTimeManager)
};

} // namespace engine
