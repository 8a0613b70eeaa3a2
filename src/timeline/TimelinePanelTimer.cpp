#include "timeline/TimelinePanel.h"

#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"
#include "platform/CallSlot.h"
#include "riffmill/band/ControllerValues.h"
#include "timeline/TimelineDrawing.h"

void TimelinePanel::timerCallback()
{
    timerTick();
}

void TimelinePanel::timerTick()
{
    lastTickRepaints.clearQuick();
    ++tickCount;

    if (edit != nullptr)
        refreshShownTrackHeaders (tickCount % 15 == 0);

    // About every 500 ms: clips whose warp markers are being edited show their transients as they are found.
    if (tickCount % 15 == 0)
        for (auto* clip : clipComponents)
            if (clip->isWarpEditMode())
                clip->repaint();

    tapsAtStop (edit != nullptr && edit->getTransport().isPlaying());

    // A drag held at an edge of the panel scrolls the view on.
    autoScrollTick (juce::Desktop::getInstance().getMainMouseSource().getCurrentModifiers().isAnyMouseButtonDown());

    // Clip moves since the last tick are laid out once, however many there were.
    if (edit != nullptr && layoutPending.exchange (false))
    {
        resized();
        ++queuedLayouts;
    }

    gatherLiveNotes();
    keepRecordingThumbnails();
    repaintAfterTick (followPlayhead());
    repaintAnalysisBoxWhilePending();
}

void TimelinePanel::refreshShownTrackHeaders (bool all)
{
    // Headers out of view are brought up to date about every 500 ms, not each tick (one scrolled into view is at
    // the next tick): with many tracks their refresh was most of what an idle panel cost.
    const auto shown = getLocalBounds();

    for (auto* header : trackHeaders)
        if (all || header->getBounds().intersects (shown))
            header->refreshFromTrack();
}

void TimelinePanel::tapsAtStop (bool playing)
{
    if (playing && !wasPlaying)
    {
        taps.clearQuick();
    }
    else if (!playing && wasPlaying)
    {
        if (std::exchange (discardTapsAtStop, false))
            taps.clearQuick();
        else if (evenOutWaiting)
            endEvenOutTapping (std::exchange (taps, {}));
        else if (taps.size() >= 3)
            buildTapTempoMap (std::exchange (taps, {}));
        // Fewer taps stay until the next playback starts.
    }

    wasPlaying = playing;
}

void TimelinePanel::buildTapTempoMap (const juce::Array<double>& tapTimes)
{
    zell::callSlot (onTapTempoMap, tapTimes);
}

void TimelinePanel::endEvenOutTapping (juce::Array<double> tapTimes)
{
    evenOutWaiting = false;
    zell::callSlot (onEvenOutTaps, tapTimes);
}

bool TimelinePanel::followPlayhead()
{
    if (edit == nullptr)
        return false;

    auto& transport = edit->getTransport();
    const auto position = transport.getPosition();
    const auto recording = transport.isRecording();

    if (!recording)
        recordingStartPosition = position;

    const auto visible = getWidth() - view.headerWidth;
    const auto t0 = view.scrollX / view.pixelsPerSecond, t1 = t0 + visible / view.pixelsPerSecond;
    const auto outOfView = position < t0 || position > t1;
    auto centred = false;

    const auto centre = [&]
    {
        view.scrollX = zell::scrollXCentredOn (position, visible, view.pixelsPerSecond);
        centred = true;
    };

    if (transport.isPlaying() || recording)
    {
        const auto loop = transport.getLoopRange();
        const auto loopStart = juce::jmin (loop.start, loop.end);

        if (zell::playbackWrappedRoundLoop (transport.isLooping(), previousPosition, position, loopStart))
        {
            // The controllers of the loop start, not those the loop end left behind.
            controllerValuesAt (*edit, loopStart);

            if (outOfView)
                centre();
        }

        previousPosition = position;

        if (position > t1 - 1.0)
            centre();

        following = true;
    }
    else
    {
        previousPosition = -1.0;

        if (following)
            returnCountdown = 10;

        following = false;

        // A stop that put the transport back somewhere else brings the view to it.
        if (returnCountdown > 0)
        {
            --returnCountdown;

            if (outOfView)
                centre();
        }
    }

    if (centred)
        resized();

    return centred;
}

void TimelinePanel::repaintAfterTick (bool centred)
{
    // Without an edit nothing moves: binding one repaints.
    if (edit == nullptr)
    {
        lastPlayheadX = INT_MIN;
        return;
    }

    auto& transport = edit->getTransport();
    const auto loop = transport.getLoopRange();
    const LoopShown loopNow{loop.start, loop.end, transport.isLooping()};
    const auto loopMoved = loopNow != loopShown;
    loopShown = loopNow;

    // Recording draws its overlays every tick; a scroll or a change of what the panel draws (lanes, markers,
    // tracks) needs it all once. Clips and headers repaint themselves when theirs change.
    if (transport.isRecording() || centred || loopMoved || panelContentChanged.exchange (false))
    {
        lastPlayheadX = transport.isRecording() ? INT_MIN
                                                : zell::playheadX (transport.getPosition(), view.headerWidth,
                                                                   getGeometry().getViewStart(), view.pixelsPerSecond);
        lastTickRepaints.add (getLocalBounds());
        repaint();
        return;
    }

    // Playing or stopped, only the playhead's old and new strips, and none while it has not moved a pixel.
    const auto x =
        zell::playheadX (transport.getPosition(), view.headerWidth, getGeometry().getViewStart(), view.pixelsPerSecond);

    if (x == lastPlayheadX)
        return;

    if (lastPlayheadX != INT_MIN)
        lastTickRepaints.add ({lastPlayheadX - 7, 0, 15, getHeight()});

    lastTickRepaints.add ({x - 7, 0, 15, getHeight()});
    lastPlayheadX = x;

    for (const auto& area : lastTickRepaints)
        repaint (area);
}
