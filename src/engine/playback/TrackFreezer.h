#pragma once

#include <juce_core/juce_core.h>

namespace engine
{
class AudioTrack;

/** Renders a track's clips and its plugins up to (not including) its fader into a freeze file, which the playback
    graph then plays in their place; the fader, the plugins after it and the sends there stay live.

    Freezing needs a stopped transport with the live context freed (a plugin runs in one graph at a time). The file
    is written beside itself and renamed into place, so a failed freeze leaves an older file whole. Message thread
    only.
*/
struct TrackFreezer
{
    /** <edit temp>/freeze_<trackid>.wav. */
    static juce::File getFreezeFile (const AudioTrack&);

    /** Renders the freeze file. Fails, writing nothing, while the live context is allocated, or when the track has
        nothing to render (no audio clip and no instrument with notes). */
    static juce::Result render (AudioTrack&);

    /** Most tail a freeze renders after the last clip ends. */
    static constexpr double maxTailSeconds = 10.0;
};

} // namespace engine
