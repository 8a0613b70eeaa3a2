/*
 * Runs bounces and joins of the edit's clips and brings the panel up to date afterwards. The work
 * itself is done by the zell functions, which get a renderer that frees the playback graph and
 * shows a progress window. Bounces pass their result to finishBounce, whereas a join hands its
 * success and error text back to its caller.
 */
#include "timeline/TimelinePanel.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/WaveAudioClip.h"
#include "engine/playback/TransportControl.h"
#include "timeline/TrackBounce.h"

namespace
{
void showBounceAlert (const zell::BounceResult& result)
{
    juce::Logger::writeToLog (juce::String (zell::bounceTitle) + ": " + result.alert);
    juce::AlertWindow::showMessageBoxAsync (result.isWarning ? juce::MessageBoxIconType::WarningIcon
                                                             : juce::MessageBoxIconType::InfoIcon,
                                            zell::bounceTitle, result.alert);
}
} // namespace

zell::BounceRenderer TimelinePanel::bounceWindowRenderer()
{
    // The callback uses the panel and its current edit when it is called, so both must still exist
    // then.
    return [this] (const engine::Renderer::Parameters& parameters, const juce::String& status)
    {
        // The render owns the graph: nothing plays while it runs.
        auto& transport = edit->getTransport();
        transport.stop (false, false);
        transport.freePlaybackContext();
        const auto outcome = BounceRenderTask::runWithWindow (parameters, zell::bounceWindowTitle, status);
        // Runs whatever the outcome, so playback gets its context back after a cancelled or failed
        // render too.
        transport.ensureContextAllocated();
        return outcome;
    };
}

void TimelinePanel::finishBounce (const zell::BounceResult& result)
{
    // A result that is neither done nor has an alert ends silently, with the selection kept.
    if (result.done)
    {
        if (result.newClip != nullptr)
            makeBounceFollowTempo (*result.newClip);

        juce::Logger::writeToLog ("Bounced to " + result.file.getFullPathName());
        selection.clearClips();
        showClipSelection();
        // Set by hand so that the coming update calls onTracksChanged even if the rows are still
        // the same tracks.
        tracksMoved = true;
        refreshAsync();
    }
    else if (result.alert.isNotEmpty())
    {
        showBounceAlert (result);
    }
}

void TimelinePanel::bounceTrack (engine::AudioTrack& track)
{
    if (edit != nullptr)
        finishBounce (zell::bounceTrack (*edit, track, bounceWindowRenderer()));
}

void TimelinePanel::bounceSelectedClips()
{
    if (edit != nullptr)
        finishBounce (zell::bounceClips (*edit, getSelectedClips(), bounceWindowRenderer()));
}

bool TimelinePanel::joinClips (juce::Array<engine::Clip*> clips, juce::String& error)
{
    // Without an edit this returns false and leaves the error text as it was.
    return edit != nullptr && zell::joinClips (*edit, std::move (clips), bounceWindowRenderer(), error, !glueStepOpen);
}

void TimelinePanel::makeBounceFollowTempo (engine::AudioClipBase&)
{
    // A bounce keeps the timing it was rendered at until clips can follow a tempo of their own.
}
