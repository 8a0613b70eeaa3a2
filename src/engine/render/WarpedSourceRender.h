#pragma once

#include "engine/audio/WarpTimeManager.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace engine
{
class Edit;

/** For offline renders: a warped clip's source stretched once, ahead of the render, each piece between two markers
    on its own by Rubber Band's offline engine (which starts and ends a piece exactly in time), so that every warp
    marker's source frame lands on its warp time to the frame; the real-time stretcher of live playback places them
    only to within its window. The copy's time 0 is warp time 0, so a clip that plays it without markers sounds as
    the warped source would.

    The markers are the ones a clip plays (playedWarpMarkers). Message thread (or any thread
    that owns the reader); slow: seconds for minutes of audio. */
struct WarpedSourceRender
{
    /** Writes the stretched source as a 32-bit float WAV at the source's rate, through a temporary sibling renamed
        into place. Fails (writing nothing) for fewer than two markers or a source that cannot be read or written. */
    static juce::Result render (juce::AudioFormatReader& source, const std::vector<WarpMarker>& markers,
                                const juce::File& destination);

    /** The copy for an edit's render: <edit temp>/warp_<hash>.wav, hashed from the source's path, size, time and the
        markers, made when missing. An empty file (and the reason logged) when it cannot be made. */
    static juce::File makeForRender (Edit&, const juce::File& source, const std::vector<WarpMarker>& markers);
};

} // namespace engine
