/*
 * Renders the song or the current part to MIDI, plays it through the panel's slots, and moves a
 * chord highlight along the section rows in time with it. startPreview fills previewState with the
 * MIDI, bar times and chord timeline; the timer then drives playheadTick until the end or a stop.
 * Edits made during playback go through scheduleRePreview, which swaps, queues or postpones the
 * new render. A separate poll, bandPollTick, keeps the buttons and playhead in step with what the
 * band is really doing.
 */
#include "app/Palette.h"
#include "platform/CallSlot.h"
#include "riffmill/engine/SongRenderer.h"
#include "riffmill/ui/PanelBands.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/SectionRow.h"
#include "riffmill/ui/ToolbarRules.h"

namespace
{
// The two faces trade places: while something plays, Play wears playingFace and Stop idleFace, and
// when nothing plays it is the other way round.
const juce::Colour playingFace{0xff1abc9cu}, idleFace{0xff3b414du};
} // namespace

void RiffmillNativePanel::wirePreview()
{
    playButton.onClick = [this] { startPreview(); };
    stopButton.onClick = [this]
    {
        // Cleared before the buttons are updated, since updatePlayButtons lights Play while this
        // flag is set or the band still reports that it is playing.
        previewState.playing = false;

        zell::callSlot (onStopAllPlayback);

        stopPlayhead();
        updatePlayButtons();
    };
    // Changes looping at once, without waiting for the next Play.
    loopButton.onClick = [this] { zell::callSlot (onSetBandLooping, loopButton.getToggleState()); };

    bandPoll.onTick = [this] { bandPollTick(); };
    // Song Mode counts as a preview here, so edits to the sketch are also heard while it runs.
    sketchHooks.isPreviewPlaying = [this] { return previewState.playing || zell::askSlot (isSongModePlaying, false); };
    sketchHooks.scheduleRePreview = [this] { scheduleRePreview(); };
}

//==============================================================================
riffmill::Bed RiffmillNativePanel::renderForPreview()
{
    // An empty songState.currentPart stands for the whole song; otherwise just that part is
    // rendered.
    return riffmill::renderPartAlone (currentSong(), songState.currentPart);
}

const riffmill::Section* RiffmillNativePanel::currentPartSection() const
{
    // Points into the current row, so it is valid only while that row exists. Null means no part
    // is chosen.
    return currentPartRow != nullptr ? &currentPartRow->section : nullptr;
}

riffmill::Bed RiffmillNativePanel::renderChordSections (const juce::StringArray& names, const juce::StringArray& lines,
                                                        bool muteFeatures)
{
    return riffmill::renderChordSections (currentSong(), currentPartSection(), names, lines, muteFeatures);
}

riffmill::Bed RiffmillNativePanel::renderFillBar (const juce::String& chordText)
{
    return riffmill::renderFillBar (currentSong(), currentPartSection(), chordText);
}

riffmill::Bed RiffmillNativePanel::renderEnding (const juce::String& chordText)
{
    return riffmill::renderEnding (currentSong(), currentPartSection(), chordText);
}

riffmill::Bed RiffmillNativePanel::renderIntro (const juce::String& chordText)
{
    return riffmill::renderIntro (currentSong(), currentPartSection(), songState.introStyle, songState.countInLevel,
                                  chordText);
}

riffmill::Bed RiffmillNativePanel::renderSongWithEnding()
{
    return riffmill::renderSongWithEnding (currentSong());
}

double RiffmillNativePanel::secondsPerBar()
{
    return riffmill::secondsPerBar (currentSong());
}

void RiffmillNativePanel::startPreview()
{
    stopPlayhead();
    // Pattern edits still waiting are committed before rendering, so that they are heard in this
    // playback.
    zell::callSlot (commitPendingPatternBlocks);
    const auto bed = renderForPreview();

    // With no tracks there is nothing to play: the method leaves before saving the sketch or
    // touching the band.
    if (bed.trackCount == 0)
    {
        statusLabel.setText ("Add some chords first.", juce::dontSendNotification);
        return;
    }

    statusLabel.setText (bed.summary, juce::dontSendNotification);
    saveSketch();

    // Looping is set before the MIDI is handed over, so the playback starts with the right mode.
    zell::callSlot (onSetBandLooping, loopButton.getToggleState());

    zell::callSlot (onPlayBandMidi, bed.midiData);

    const auto wholeSong = songState.currentPart.isEmpty();
    const auto startMs = previewClock();
    riffmill::beginPreview (previewState, bed.midiData, barTimes (wholeSong), startMs);
    buildChordTimeline (wholeSong);
    // The clock is read again here, so the time spent building the timeline does not count as time
    // played.
    previewState.playheadStart = previewClock();

    // Without chords there is nothing to highlight, so the timer stays off although the band
    // plays.
    if (!previewState.chordTimeline.empty())
        startTimer (playheadIntervalMs);

    updatePlayButtons();
}

// Ends the song preview and its playhead, then plays the given MIDI in a loop. The pattern editors
// use it for their previews, so previewState.playing stays false while the band sounds.
void RiffmillNativePanel::stopPreview (const juce::MemoryBlock& midi)
{
    previewState.playing = false;
    stopPlayhead();
    updatePlayButtons();

    zell::callSlot (onSetBandLooping, true);

    zell::callSlot (onPlayBandMidi, midi);
}

void RiffmillNativePanel::updatePlayButtons()
{
    // The band's own state counts as well as the preview flag, so Play also lights for a looping
    // pattern or other band playback.
    previewState.playButtonsLit = previewState.playing || zell::askSlot (isBandPlaying, false);
    playButton.setColour (juce::TextButton::buttonColourId, previewState.playButtonsLit ? playingFace : idleFace);
    stopButton.setColour (juce::TextButton::buttonColourId, previewState.playButtonsLit ? idleFace : playingFace);
    playButton.repaint();
    stopButton.repaint();
}

//==============================================================================
void RiffmillNativePanel::scheduleRePreview()
{
    // The ticket is taken now and compared when the delay has passed. Of three edits made within
    // the delay, the first two find a newer ticket by then and drop out.
    const auto ticket = riffmill::nextRePreviewTicket (previewState);

    previewCallAfter (rePreviewDelayMs,
                      [safe = juce::Component::SafePointer<RiffmillNativePanel> (this), ticket]
                      {
                          // Only the newest request renders: edits in quick succession cost one render.
                          if (safe == nullptr)
                              return;

                          auto& panel = *safe;
                          auto& preview = panel.previewState;

                          if (!riffmill::wantsRePreview (preview, ticket, zell::askSlot (panel.isSongModePlaying, false)))
                              return;

                          // Done after the ticket check, so that outdated requests commit nothing,
                          // and before the render, which must contain these edits.
                          zell::callSlot (panel.commitPendingPatternBlocks);

                          // Song Mode plays the whole song with its ending; the preview, what Play rendered.
                          const auto previewing = preview.playing;
                          const auto bed = previewing ? panel.renderForPreview() : panel.renderSongWithEnding();

                          // An edit that does not alter the rendered band ends here, and the
                          // playback goes on undisturbed.
                          if (!riffmill::isNewBand (preview, bed.trackCount, bed.midiData))
                              return;

                          // The bar times and the timeline must cover the same stretch as the
                          // render above: the whole song for Song Mode, or for a preview with no
                          // part chosen.
                          const auto wholeSong = !previewing || panel.songState.currentPart.isEmpty();

                          switch (riffmill::takeNewBand (preview, bed.midiData, panel.barTimes (wholeSong),
                                                         previewing && panel.loopButton.getToggleState()))
                          {
                          case riffmill::NewBandStep::swapNow:
                              // The sound and the chord timeline change together here, so the
                              // highlight matches the new music at once.
                              zell::callSlot (panel.onSwapSongMidi, preview.midi, preview.barTimes);
                              panel.buildChordTimeline (wholeSong);
                              panel.statusLabel.setText (bed.summary, juce::dontSendNotification);
                              break;
                          case riffmill::NewBandStep::queueForNextPass:
                              // The old pass is still sounding, so the timeline is left alone for
                              // now; playheadTick rebuilds it when a wrap asks for it.
                              zell::callSlot (panel.onQueueBandMidi, preview.midi);
                              break;
                          case riffmill::NewBandStep::waitForNextPlay:
                              panel.statusLabel.setText (
                                  "That changes the song's timing - you'll hear it from the next Play.",
                                  juce::dontSendNotification);
                              break;
                          }
                      });
}

// An empty part name selects the whole song, as it does for buildChordTimeline, so both must be
// called with the same flag to agree.
std::vector<double> RiffmillNativePanel::barTimes (bool wholeSong)
{
    return riffmill::previewTiming (
               riffmill::songForPreview (currentSong(), wholeSong ? juce::String() : songState.currentPart))
        .barTimes;
}

void RiffmillNativePanel::buildChordTimeline (bool wholeSong)
{
    riffmill::takeTimeline (previewState, riffmill::previewTiming (riffmill::songForPreview (
                                              currentSong(), wholeSong ? juce::String() : songState.currentPart)));
}

//==============================================================================
void RiffmillNativePanel::stopPlayhead()
{
    stopTimer();

    // The lit row is looked up before unlightPlayhead resets the playhead's state. With no row lit
    // the lookup gives null, so this can be called when nothing plays.
    if (auto* row = sectionRows[previewState.litRow])
        row->highlightChord (-1);

    riffmill::unlightPlayhead (previewState);
}

void RiffmillNativePanel::timerCallback()
{
    playheadTick();
}

void RiffmillNativePanel::playheadTick()
{
    // Works out the position from the clock and updates litRow and litChord in previewState; the
    // rest of the method brings the rows into line with that.
    const auto step = riffmill::stepPlayhead (previewState, previewClock(), loopButton.getToggleState());

    switch (step.kind)
    {
    case riffmill::PlayheadStep::Kind::none:
        return;
    case riffmill::PlayheadStep::Kind::wrapped:
        // A loop has started again. The timeline is rebuilt only when asked for, as after a new
        // band was queued for this pass.
        if (step.rebuildTimeline)
            buildChordTimeline (songState.currentPart.isEmpty());

        return;
    case riffmill::PlayheadStep::Kind::ended:
        // The set list's advance at a song's end comes with the Perform screen.
        stopPlayhead();
        // Must be false before the buttons are updated, or Play would stay lit.
        previewState.playing = false;
        updatePlayButtons();
        return;
    case riffmill::PlayheadStep::Kind::moved:
        break;
    }

    // The old highlight is removed before the new one is set. When both chords are in the same
    // row, the reverse order would wipe out the new one.
    if (auto* previous = sectionRows[step.previousRow])
        previous->highlightChord (-1);

    auto* row = sectionRows[previewState.litRow];

    if (row != nullptr)
        row->highlightChord (previewState.litChord);

    // Moving to another chord in the same row ends here, so scrolling and the Perform refresh
    // happen only when the row changes.
    if (!step.rowChanged)
        return;

    if (row != nullptr)
    {
        const auto view = sectionsViewport.getViewPosition();
        const auto top =
            riffmill::viewTopShowingRow (view.y, sectionsViewport.getViewHeight(), {row->getY(), row->getBottom()});

        // The view moves only if the row was not suitably in sight already, and its horizontal
        // position is kept.
        if (top != view.y)
            sectionsViewport.setViewPosition (view.x, top);
    }

    zell::callSlot (onRefreshPerform);
}

void RiffmillNativePanel::bandPollTick()
{
    // Notices playback that starts or ends without the panel's buttons. An unconnected
    // isBandPlaying slot counts as not playing.
    const auto step = riffmill::pollBand (previewState, zell::askSlot (isBandPlaying, false), previewClock());

    if (step.stopPlayhead)
        stopPlayhead();

    if (step.relight)
        updatePlayButtons();
}

void RiffmillNativePanel::refreshPartChooser()
{
    const auto chooser = riffmill::partChooserFor (sectionRowNames(), songState.currentPart);
    // The box is refilled silently, so rebuilding the list does not run its change handler as if
    // the user had picked a part.
    partBox.clear (juce::dontSendNotification);

    for (int i = 0; i < chooser.ids.size(); ++i)
        partBox.addItem (chooser.texts[i], chooser.ids[i]);

    // Only a current part that names a row is kept.
    if (chooser.selectedId == 1)
    {
        songState.currentPart = {};
        currentPartRow = nullptr;
    }

    partBox.setSelectedId (chooser.selectedId, juce::dontSendNotification);
}
