#pragma once

#include "engine/BackgroundJobManager.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace engine
{
class AudioTrack;

/** Renders a track's clips and its plugins up to (not including) its fader into a freeze file, which the playback
    graph then plays in their place; the fader, the plugins after it and the sends there stay live.

    The render runs on the engine's background jobs, so the message thread goes on answering, and its progress shows
    through UIBehaviour::showBackgroundJobs. It needs a stopped transport with the live context freed (a plugin runs
    in one graph at a time); allocating the context while it runs cancels it. The file goes through a checked,
    synced temporary sibling renamed into place, so a failed or cancelled freeze leaves an older file whole.
    Message thread only.
*/
struct TrackFreezer
{
    /** <edit temp>/freeze_<trackid>.wav. */
    static juce::File getFreezeFile (const AudioTrack&);

    /** Hears, on the message thread, how a freeze ended: ok once the file is in place, else why not. */
    using Callback = std::function<void (const juce::Result&, bool wasCancelled)>;

    /** Compiles the track's freeze graph, opens the file and starts the render job; onDone follows when it ends.
        Fails at once, starting nothing, while the live context is allocated, when the track has nothing to render
        (no audio clip and no instrument with notes), or when the file cannot be opened. */
    static juce::Result start (AudioTrack&, Callback onDone, BackgroundJobManager::JobID* startedJob = nullptr);

    /** Most tail a freeze renders after the last clip ends. */
    static constexpr double maxTailSeconds = 10.0;

    /** Blocks rendered per step of the job, so a cancel or a play waits at most this long. */
    static constexpr int blocksPerStep = 16;
};

} // namespace engine
