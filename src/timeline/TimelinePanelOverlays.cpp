#include "timeline/TimelinePanel.h"

#include "engine/Engine.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/MarkerManager.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "engine/recording/InputDeviceInstance.h"
#include "engine/recording/RecordingThumbnailManager.h"
#include "tracks/AudioRecorder.h"

namespace
{
const juce::Colour accent (0xff1abc9c);

engine::EditPlaybackContext* recordingContext (engine::Edit* edit)
{
    if (edit == nullptr || !edit->getTransport().isRecording())
        return nullptr;

    return edit->getTransport().getCurrentPlaybackContext();
}
} // namespace

//==============================================================================
void TimelinePanel::keepRecordingThumbnails()
{
    auto* context = recordingContext (edit);

    if (context == nullptr)
    {
        recordingThumbnails.clear();
        return;
    }

    for (auto* instance : context->getAllInputs())
        if (!instance->owner.isMidi())
            for (const auto& target : instance->getRecordableTargets())
                for (const auto& file : instance->getRecordingPassFiles (target))
                    recordingThumbnails.addIfNotAlreadyThere (
                        engine.getRecordingThumbnailManager().getThumbnailFor (file).get());
}

void TimelinePanel::gatherLiveNotes()
{
    if (edit == nullptr)
        return;

    auto& transport = edit->getTransport();

    if (!transport.isRecording())
    {
        if (std::exchange (liveNotes.belongsToRecording, false))
            liveNotes.clear();

        return;
    }

    // The first tick of a recording starts the notes afresh.
    if (!std::exchange (liveNotes.belongsToRecording, true))
        liveNotes.clear();

    auto* context = transport.getCurrentPlaybackContext();

    if (context == nullptr)
        return;

    const auto now = transport.getPosition();
    const auto tracks = zell::getTimelineTracks (*edit);
    juce::Array<engine::TimedMidiMessage> messages;

    for (auto* instance : context->getAllInputs())
    {
        // The transport records, so a MIDI input records into each of its armed targets.
        if (!instance->owner.isMidi())
            continue;

        const auto targets = instance->getRecordableTargets();

        for (auto* track : tracks)
        {
            if (!targets.contains (track->itemID))
                continue;

            // The engine's queue gives each message once: this is its one reader.
            messages.clearQuick();
            instance->readLiveMidi (track->itemID, messages);
            const auto key = track->itemID.toString();
            liveNotes.addTrack (key);
            liveNotes.take (key, messages, now);
        }
    }
}

std::vector<TimelinePanel::LiveNoteBar> TimelinePanel::liveNoteBars() const
{
    std::vector<LiveNoteBar> bars;

    if (edit == nullptr || liveNotes.isEmpty())
        return bars;

    // Rows are the tracks that have rows: a nested track recording too would otherwise push its notes, and every
    // later track's, one row down.
    const auto geometry = getGeometry();
    const auto rows = rowTracks();
    const auto viewStart = geometry.getViewStart();

    for (int row = 0, rowTop = geometry.getTopAreaHeight() - (int)view.scrollY; row < rows.size(); ++row)
    {
        const auto rowHeight = geometry.getTrackHeight (row);

        if (const auto* notes = liveNotes.notesOf (rows.getUnchecked (row)->itemID.toString());
            notes != nullptr && !notes->empty())
        {
            const auto range = zell::liveNoteRange (*notes);

            for (const auto& note : *notes)
                bars.push_back ({row,
                                 zell::liveNoteBar (note, range, rowTop, rowHeight, view.headerWidth, viewStart,
                                                    view.pixelsPerSecond),
                                 note.held});
        }

        rowTop += rowHeight;
    }

    return bars;
}

void TimelinePanel::paintLiveNotes (juce::Graphics& g)
{
    if (edit == nullptr || !edit->getTransport().isRecording() || liveNotes.isEmpty())
        return;

    const auto top = getTopAreaHeight();
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (view.headerWidth, top, getWidth() - view.headerWidth, getHeight() - top);

    for (const auto& bar : liveNoteBars())
    {
        g.setColour (bar.held ? zell::heldLiveNoteColour : zell::endedLiveNoteColour);
        g.fillRect (bar.area);
    }
}

void TimelinePanel::paintRecordingWaveforms (juce::Graphics& g)
{
    auto* context = recordingContext (edit);

    if (context == nullptr)
        return;

    auto& transport = edit->getTransport();
    const auto geometry = getGeometry();
    const auto top = geometry.getTopAreaHeight();
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (view.headerWidth, top, getWidth() - view.headerWidth, getHeight() - top);

    const auto rows = rowTracks();
    const auto loop = transport.getLoopRange();
    const auto loopStart = juce::jmin (loop.start, loop.end), loopLength = std::abs (loop.end - loop.start);
    const auto looping = transport.isLooping() && loopLength > 0.1;
    // Where the recorder started this recording; a recording it did not start began where the timer last saw the
    // transport stopped.
    const auto& started = recorder.getCurrentRecording();
    const auto recordStart = started.edit == edit ? started.recordStartPosition : recordingStartPosition;
    const auto pps = view.pixelsPerSecond;

    for (auto* instance : context->getAllInputs())
    {
        if (instance->owner.isMidi())
            continue;

        const auto targets = instance->getRecordableTargets();

        for (int row = 0, rowTop = top - (int)view.scrollY; row < rows.size(); ++row)
        {
            const auto rowHeight = geometry.getTrackHeight (row);
            const auto thisRowTop = rowTop;
            rowTop += rowHeight;
            auto* track = rows.getUnchecked (row);

            if (!targets.contains (track->itemID))
                continue;

            // The engine writes a file per loop pass, each starting at the loop start.
            const auto files = instance->getRecordingPassFiles (track->itemID);

            if (files.isEmpty())
                continue;

            if (looping)
                paintLoopPasses (
                    g, files, recordStart, loopStart, loopLength,
                    {geometry.timeToX (loopStart), thisRowTop, juce::jmax (1, (int)(loopLength * pps)), rowHeight});
            else
                paintRecordingTake (g, files.getLast(), recordStart, thisRowTop, rowHeight);
        }
    }
}

void TimelinePanel::paintLoopPasses (juce::Graphics& g, const juce::Array<juce::File>& files, double recordStart,
                                     double loopStart, double loopLength, juce::Rectangle<int> box)
{
    // Every pass over the loop, from each file's own thumbnail; a file longer than the loop shows as passes too.
    struct Shown
    {
        engine::RecordingThumbnailManager::Thumbnail::Ptr thumbnail;
        zell::RecordingPass pass;
    };

    std::vector<Shown> shown;

    for (int i = 0; i < files.size(); ++i)
    {
        auto thumbnail = engine.getRecordingThumbnailManager().getThumbnailFor (files.getReference (i));
        const auto punchIn = thumbnail->getPunchInTime(), length = thumbnail->getTotalLength();

        if (length <= 0.0)
            continue;

        // What the first file holds from before the recording started is not shown.
        const auto from = i == 0 ? juce::jlimit (0.0, length, recordStart - punchIn) : 0.0;

        for (const auto& pass : zell::recordingPasses (from, length, loopLength))
            shown.push_back ({thumbnail, pass});
    }

    if (shown.empty())
        return;

    g.setColour (zell::recordingBoxFill);
    g.fillRect (box);
    g.setColour (zell::recordingBoxOutline);
    g.drawRect (box, 1);

    for (size_t j = 0; j < shown.size(); ++j)
    {
        const auto& [thumbnail, pass] = shown[j];
        const auto punchIn = thumbnail->getPunchInTime();
        // A pass that began inside the loop (the first, when recording started there) is drawn from that point.
        const auto into = std::fmod (juce::jmax (0.0, punchIn + pass.from - loopStart), loopLength);
        const auto area = zell::recordingWaveArea ({box.getX() + (int)(into * view.pixelsPerSecond), box.getY(),
                                                    juce::jmax (1, (int)((pass.to - pass.from) * view.pixelsPerSecond)),
                                                    box.getHeight()});
        // Every pass lies over the loop, the newest brightest.
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (j + 1 == shown.size() ? 230 : 76)));
        thumbnail->drawChannels (g, area, {punchIn + pass.from, punchIn + pass.to}, 0.9f);
    }
}

void TimelinePanel::paintRecordingTake (juce::Graphics& g, const juce::File& file, double recordStart, int rowTop,
                                        int rowHeight)
{
    const auto thumbnail = engine.getRecordingThumbnailManager().getThumbnailFor (file);
    const auto punchIn = thumbnail->getPunchInTime(), length = thumbnail->getTotalLength();

    if (length <= 0.0)
        return;

    // What the file holds from before the recording started is not shown.
    const auto shownFrom = juce::jlimit (0.0, length, recordStart - punchIn);
    const juce::Rectangle<int> box (getGeometry().timeToX (punchIn + shownFrom), rowTop,
                                    juce::jmax (1, (int)((length - shownFrom) * view.pixelsPerSecond)), rowHeight);
    g.setColour (zell::recordingBoxFill);
    g.fillRect (box);
    g.setColour (zell::recordingBoxOutline);
    g.drawRect (box, 1);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8)217));
    thumbnail->drawChannels (g, zell::recordingWaveArea (box), {punchIn + shownFrom, punchIn + length}, 0.9f);
}

//==============================================================================
zell::AnalysisProgress TimelinePanel::getAnalysisProgress() const
{
    zell::AnalysisProgress progress;

    // The thumbnail reads its amounts under its own lock (samples finished over at least one in all).
    for (auto* component : clipComponents)
        if (auto* thumbnail = component->getThumbnail())
            progress.add (thumbnail->getProportionComplete(), thumbnail->isFullyLoaded());

    return progress;
}

void TimelinePanel::paintAnalysisBox (juce::Graphics& g)
{
    const auto progress = getAnalysisProgress();
    if (!analysisBoxTimer.shouldShow (progress, juce::Time::getMillisecondCounter()))
        return;

    const auto box = zell::analysisBoxArea (view.headerWidth, getWidth());
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8)140));
    g.fillRoundedRectangle (box.toFloat(), 8.0f);
    g.setColour (accent);
    g.drawRoundedRectangle (box.toFloat(), 8.0f, 1.5f);

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (15.0f));
    g.drawText (zell::analysisBoxText (progress), box.getX() + 14, 54, 312, 20, juce::Justification::centredLeft, true);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8)64));
    g.fillRoundedRectangle ((float)box.getX() + 14.0f, 78.0f, 312.0f, 8.0f, 3.0f);
    g.setColour (accent);
    g.fillRoundedRectangle ((float)box.getX() + 14.0f, 78.0f, (float)juce::jmax (6.0, 312.0 * progress.meanFraction()),
                            8.0f, 3.0f);
}

void TimelinePanel::repaintAnalysisBoxWhilePending()
{
    // Thumbnails grow on their own threads; while any is unfinished the box's counts change without anything else
    // asking for a paint, and once all are done it is painted away once. With none pending the clips are looked
    // through every fifth tick only: a song of thousands of clips made that walk a large part of an idle tick.
    if (!analysisWasPending && tickCount % 5 != 0)
        return;

    const auto pending = getAnalysisProgress().incomplete > 0;

    if (const auto wasPending = std::exchange (analysisWasPending, pending); pending || wasPending)
    {
        const auto area = zell::analysisBoxArea (view.headerWidth, getWidth()).expanded (2);
        lastTickRepaints.add (area);
        repaint (area);
    }
}

//==============================================================================
void TimelinePanel::addMarkerAtPlayhead()
{
    if (edit == nullptr)
        return;

    auto& markers = edit->getMarkerManager();
    markers.createMarker (markers.getNextUniqueID(), edit->getTransport().getPosition());
    repaint();
}

engine::AutomatableParameter* TimelinePanel::getAutomatedParameter (int row) const
{
    // Through the tracks that have rows: the song's track list also holds nested tracks, which have none.
    const auto rows = rowTracks();

    if (edit == nullptr || row < 0 || row >= rows.size())
        return nullptr;

    auto* plugin = rows.getUnchecked (row)->getVolumePlugin();

    if (plugin == nullptr)
        return nullptr;

    return automationShowsPan ? plugin->panParam : plugin->volParam;
}

void TimelinePanel::setEvenOutClickRoute (std::function<void (double)> route)
{
    evenOutClick = std::move (route);
    evenOutPressTaken = false;
    updateClipMouseModes();
}
