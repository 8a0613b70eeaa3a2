/*
 * Decides what a band preview does next: whether a new band is swapped in or queued, which chord
 * is lit and when a silent preview ends. The functions share one PanelPreviewState and take the
 * counter value as an argument, so nothing here reads a clock or touches a component. beginPreview
 * and takeTimeline fill the state; stepPlayhead and pollBand then update it and return a step for
 * the caller to act on.
 */
#include "riffmill/ui/RiffmillNativePanelPreviewState.h"

#include <algorithm>

namespace riffmill
{
int msSince (juce::uint32 start, juce::uint32 now)
{
    // The unsigned subtraction wraps, so a counter that rolls over in between still gives the
    // right distance: start 0xFFFFFFF0 and now 0x10 give 32. The signed cast makes a start that
    // lies ahead negative.
    return (int)(juce::int32) (now - start);
}

void beginPreview (PanelPreviewState& state, juce::MemoryBlock midi, std::vector<double> barTimes, juce::uint32 startMs)
{
    state.playing = true;
    state.startMs = startMs;
    state.midi = std::move (midi);
    state.barTimes = std::move (barTimes);
    state.timelinePending = false;
    unlightPlayhead (state);
}

void takeTimeline (PanelPreviewState& state, PreviewTiming timing)
{
    state.chordTimeline = std::move (timing.chords);
    state.timelineLength = timing.length;
}

void unlightPlayhead (PanelPreviewState& state)
{
    state.litRow = state.litChord = -1;
    state.autoAdvance = false;
}

int nextRePreviewTicket (PanelPreviewState& state)
{
    return ++state.rePreviewTicket;
}

bool wantsRePreview (const PanelPreviewState& state, int ticket, bool songModePlaying)
{
    return ticket == state.rePreviewTicket && (state.playing || songModePlaying);
}

bool isNewBand (const PanelPreviewState& state, int trackCount, const juce::MemoryBlock& midi)
{
    return trackCount > 0 && midi != state.midi;
}

NewBandStep takeNewBand (PanelPreviewState& state, const juce::MemoryBlock& midi, std::vector<double> barTimes,
                         bool looping)
{
    const auto sameTiming = barTimes == state.barTimes;

    // Returns before anything is stored, so later bands are still compared with the one handed
    // over.
    if (!sameTiming && !looping)
        return NewBandStep::waitForNextPlay;

    state.midi = midi;
    state.barTimes = std::move (barTimes);
    state.timelinePending = !sameTiming;
    return sameTiming ? NewBandStep::swapNow : NewBandStep::queueForNextPass;
}

PlayheadStep stepPlayhead (PanelPreviewState& state, juce::uint32 now, bool looping)
{
    PlayheadStep step;
    const auto elapsed = msSince (state.playheadStart, now) / 1000.0;

    if (elapsed >= state.timelineLength)
    {
        if (state.playing && looping && !state.chordTimeline.empty())
        {
            // At least 1, because the next line divides by it.
            const auto lengthMs = juce::jmax (1, juce::roundToInt (state.timelineLength * 1000.0));
            // Integer division counts the whole passes: 9100 ms into a 4000 ms timeline gives 2,
            // so the start moves on by 8000 and the playhead is 1100 ms into its pass.
            state.playheadStart += (juce::uint32) ((msSince (state.playheadStart, now) / lengthMs) * lengthMs);
            step.kind = PlayheadStep::Kind::wrapped;
            step.rebuildTimeline = state.timelinePending;
            state.timelinePending = false;
            return step;
        }

        step.kind = PlayheadStep::Kind::ended;
        return step;
    }

    const auto& timeline = state.chordTimeline;
    const auto playing =
        std::find_if (timeline.begin(), timeline.end(),
                      [elapsed] (const auto& entry) { return entry.start <= elapsed && elapsed < entry.end; });

    // In a gap between chords the last one stays lit, since litRow and litChord are left as they
    // are.
    if (playing == timeline.end() || (playing->row == state.litRow && playing->chord == state.litChord))
        return step;

    step.kind = PlayheadStep::Kind::moved;
    step.rowChanged = state.litRow != playing->row;
    // Read before litRow is overwritten below.
    step.previousRow = step.rowChanged ? state.litRow : -1;
    state.litRow = playing->row;
    state.litChord = playing->chord;
    return step;
}

BandPollStep pollBand (PanelPreviewState& state, bool bandPlays, juce::uint32 now)
{
    BandPollStep step;

    // A band that has not started sounding yet is given its first second.
    if (state.playing && !bandPlays && msSince (state.startMs, now) > PanelPreviewState::silentBandGraceMs)
    {
        state.playing = false;
        step.stopPlayhead = !state.autoAdvance;
    }

    // Compared after playing may have been cleared, so a preview that ends here asks for its
    // button change in the same step.
    step.relight = (bandPlays || state.playing) != state.playButtonsLit;
    return step;
}
} // namespace riffmill
