#include "app/Palette.h"
#include "platform/CallSlot.h"
#include "riffmill/engine/SongRenderer.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/SectionRow.h"
#include "riffmill/ui/ToolbarRules.h"

namespace
{
const juce::Colour playingFace{0xff1abc9cu}, idleFace{0xff3b414du};

/** Milliseconds from start to now on a wrapping 32-bit counter; negative while start lies ahead. */
int msSince (juce::uint32 start, juce::uint32 now)
{
    return (int)(juce::int32) (now - start);
}
} // namespace

void RiffmillNativePanel::wirePreview()
{
    playButton.onClick = [this] { startPreview(); };
    stopButton.onClick = [this]
    {
        previewPlaying = false;

        zell::callSlot (onStopAllPlayback);

        stopPlayhead();
        updatePlayButtons();
    };
    loopButton.onClick = [this] { zell::callSlot (onSetBandLooping, loopButton.getToggleState()); };

    bandPoll.onTick = [this] { bandPollTick(); };
    sketchHooks.isPreviewPlaying = [this] { return previewPlaying || zell::askSlot (isSongModePlaying, false); };
    sketchHooks.scheduleRePreview = [this] { scheduleRePreview(); };
}

//==============================================================================
riffmill::Bed RiffmillNativePanel::renderForPreview()
{
    return riffmill::renderPartAlone (currentSong(), currentPart);
}

void RiffmillNativePanel::startPreview()
{
    stopPlayhead();
    const auto bed = renderForPreview();

    if (bed.trackCount == 0)
    {
        statusLabel.setText ("Add some chords first.", juce::dontSendNotification);
        return;
    }

    statusLabel.setText (bed.summary, juce::dontSendNotification);
    saveSketch();

    zell::callSlot (onSetBandLooping, loopButton.getToggleState());

    zell::callSlot (onPlayBandMidi, bed.midiData);

    previewPlaying = true;
    previewStartMs = previewClock();

    previewMidi = bed.midiData;
    previewBarTimes = barTimes (currentPart.isEmpty());
    timelinePending = false;
    buildChordTimeline (currentPart.isEmpty());

    playheadStart = previewClock();
    litRow = litChord = -1;
    autoAdvance = false;

    if (!chordTimeline.empty())
        startTimer (playheadIntervalMs);

    updatePlayButtons();
}

void RiffmillNativePanel::stopPreview (const juce::MemoryBlock& midi)
{
    previewPlaying = false;
    stopPlayhead();
    updatePlayButtons();

    zell::callSlot (onSetBandLooping, true);

    zell::callSlot (onPlayBandMidi, midi);
}

void RiffmillNativePanel::updatePlayButtons()
{
    playButtonsLit = previewPlaying || zell::askSlot (isBandPlaying, false);
    playButton.setColour (juce::TextButton::buttonColourId, playButtonsLit ? playingFace : idleFace);
    stopButton.setColour (juce::TextButton::buttonColourId, playButtonsLit ? idleFace : playingFace);
    playButton.repaint();
    stopButton.repaint();
}

//==============================================================================
void RiffmillNativePanel::scheduleRePreview()
{
    const auto ticket = ++rePreviewTicket;

    previewCallAfter (rePreviewDelayMs,
                      [safe = juce::Component::SafePointer<RiffmillNativePanel> (this), ticket]
                      {
                          // Only the newest request renders: edits in quick succession cost one render.
                          if (safe == nullptr || safe->rePreviewTicket != ticket)
                              return;

                          // Song Mode re-renders the song with its ending, which comes with Song Mode.
                          if (!safe->previewPlaying)
                              return;

                          auto& panel = *safe;
                          const auto bed = panel.renderForPreview();

                          if (bed.trackCount == 0 || bed.midiData == panel.previewMidi)
                              return;

                          const auto wholeSong = panel.currentPart.isEmpty();
                          auto times = panel.barTimes (wholeSong);

                          if (times == panel.previewBarTimes)
                          {
                              zell::callSlot (panel.onSwapSongMidi, bed.midiData, times);

                              panel.previewMidi = bed.midiData;
                              panel.previewBarTimes = std::move (times);
                              panel.timelinePending = false;
                              panel.buildChordTimeline (wholeSong);
                              panel.statusLabel.setText (bed.summary, juce::dontSendNotification);
                          }
                          else if (panel.loopButton.getToggleState())
                          {
                              zell::callSlot (panel.onQueueBandMidi, bed.midiData);

                              panel.previewMidi = bed.midiData;
                              panel.previewBarTimes = std::move (times);
                              panel.timelinePending = true;
                          }
                          else
                          {
                              panel.statusLabel.setText (
                                  "That changes the song's timing - you'll hear it from the next Play.",
                                  juce::dontSendNotification);
                          }
                      });
}

std::vector<double> RiffmillNativePanel::barTimes (bool wholeSong)
{
    return riffmill::previewTiming (riffmill::songForPreview (currentSong(), wholeSong ? juce::String() : currentPart))
        .barTimes;
}

void RiffmillNativePanel::buildChordTimeline (bool wholeSong)
{
    auto timing =
        riffmill::previewTiming (riffmill::songForPreview (currentSong(), wholeSong ? juce::String() : currentPart));
    chordTimeline = std::move (timing.chords);
    timelineLength = timing.length;
}

//==============================================================================
void RiffmillNativePanel::stopPlayhead()
{
    stopTimer();

    if (auto* row = sectionRows[litRow])
        row->highlightChord (-1);

    litRow = litChord = -1;
    autoAdvance = false;
}

void RiffmillNativePanel::timerCallback()
{
    playheadTick();
}

void RiffmillNativePanel::playheadTick()
{
    const auto now = previewClock();
    auto elapsed = msSince (playheadStart, now) / 1000.0;

    if (elapsed >= timelineLength)
    {
        if (previewPlaying && loopButton.getToggleState() && !chordTimeline.empty())
        {
            // The band loops at the timeline's length: the playhead moves on by whole passes of it, so the
            // timer's lateness never builds up.
            const auto lengthMs = juce::jmax (1, juce::roundToInt (timelineLength * 1000.0));
            playheadStart += (juce::uint32) ((msSince (playheadStart, now) / lengthMs) * lengthMs);

            if (timelinePending)
            {
                buildChordTimeline (currentPart.isEmpty());
                timelinePending = false;
            }

            return;
        }

        // The set list's advance at a song's end comes with the Perform screen.
        stopPlayhead();
        previewPlaying = false;
        updatePlayButtons();
        return;
    }

    const auto playing =
        std::find_if (chordTimeline.begin(), chordTimeline.end(),
                      [elapsed] (const auto& entry) { return entry.start <= elapsed && elapsed < entry.end; });

    if (playing == chordTimeline.end() || (playing->row == litRow && playing->chord == litChord))
        return;

    if (litRow != playing->row)
        if (auto* previous = sectionRows[litRow])
            previous->highlightChord (-1);

    const auto rowChanged = litRow != playing->row;
    litRow = playing->row;
    litChord = playing->chord;
    auto* row = sectionRows[litRow];

    if (row != nullptr)
        row->highlightChord (litChord);

    if (!rowChanged)
        return;

    if (row != nullptr)
    {
        const auto view = sectionsViewport.getViewPosition();
        const auto top =
            riffmill::viewTopShowingRow (view.y, sectionsViewport.getViewHeight(), {row->getY(), row->getBottom()});

        if (top != view.y)
            sectionsViewport.setViewPosition (view.x, top);
    }

    zell::callSlot (onRefreshPerform);
}

void RiffmillNativePanel::bandPollTick()
{
    const auto bandPlays = zell::askSlot (isBandPlaying, false);

    // A band that has not started sounding yet is given its first second.
    if (previewPlaying && !bandPlays && msSince (previewStartMs, previewClock()) > silentBandGraceMs)
    {
        previewPlaying = false;

        if (!autoAdvance)
            stopPlayhead();
    }

    if ((bandPlays || previewPlaying) != playButtonsLit)
        updatePlayButtons();
}

void RiffmillNativePanel::refreshPartChooser()
{
    partBox.clear (juce::dontSendNotification);
    partBox.addItem ("Whole song", 1);
    int selected = 1;

    for (int i = 0; i < sectionRows.size(); ++i)
    {
        const auto& id = sectionRows[i]->section.id;

        if (id.isEmpty())
            continue;

        partBox.addItem (id, i + 2);

        if (currentPart.isNotEmpty() && id == currentPart)
            selected = i + 2;
    }

    // Only a current part that names a row is kept.
    if (selected == 1)
    {
        currentPart = {};
        currentPartRow = nullptr;
    }

    partBox.setSelectedId (selected, juce::dontSendNotification);
}
