#pragma once

#include "riffmill/ui/PreviewTiming.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace riffmill
{
/** What the panel knows of its band preview: whether it plays, the band it handed over and the bar times of it, the
    playhead's chord timeline and the chord it lights. Times are values of the preview's wrapping millisecond
    counter. Message thread only. */
struct PanelPreviewState
{
    /** A band that has not started sounding this long after Play is taken to have stopped. */
    static constexpr int silentBandGraceMs = 1000;

    bool playing = false;

    /** When Play handed the band over. */
    juce::uint32 startMs = 0;

    /** Whether Play is shown lit (Stop otherwise). */
    bool playButtonsLit = false;

    /** The band handed over last, and its bar times. */
    juce::MemoryBlock midi;
    std::vector<double> barTimes;

    /** A band queued for the next pass waits there, and the timeline follows it at the wrap. */
    bool timelinePending = false;

    /** Only the newest re-render request renders. */
    int rePreviewTicket = 0;

    /** The chords of the previewed band in playing order, and where the last one ends. */
    std::vector<ChordTimelineEntry> chordTimeline;
    double timelineLength = 0.0;

    /** The counter value at which the timeline's time 0 sounds; it may lie ahead (an intro plays first). */
    juce::uint32 playheadStart = 0;

    /** The lit chord's row and index; -1 for none. */
    int litRow = -1, litChord = -1;

    bool autoAdvance = false;
};

/** Milliseconds from start to now on the wrapping 32-bit counter; negative while start lies ahead. */
int msSince (juce::uint32 start, juce::uint32 now);

/** Play handed a band over at startMs: it plays, nothing is lit and no timeline waits. */
void beginPreview (PanelPreviewState& state, juce::MemoryBlock midi, std::vector<double> barTimes,
                   juce::uint32 startMs);

/** The playhead's timeline becomes the chords and length of a band's timing. */
void takeTimeline (PanelPreviewState& state, PreviewTiming timing);

/** The playhead stopped: no chord lit, no advance under way. */
void unlightPlayhead (PanelPreviewState& state);

/** A new re-render request; the ticket it returns is the current one until the next request. */
int nextRePreviewTicket (PanelPreviewState& state);

/** Whether a re-render asked for with that ticket is still wanted: it is the newest, and the song preview plays or
    the band plays the whole song in Song Mode. */
bool wantsRePreview (const PanelPreviewState& state, int ticket, bool songModePlaying);

/** Whether a re-rendered band is one to hand over: it has tracks and other notes than the band handed over. */
bool isNewBand (const PanelPreviewState& state, int trackCount, const juce::MemoryBlock& midi);

/** What becomes of a new band. */
enum class NewBandStep
{
    swapNow,          ///< the same bar times: it replaces the playing band at its next bar line
    queueForNextPass, ///< other bar times while the band loops: it takes over at the loop, its timeline then
    waitForNextPlay   ///< other bar times without a loop: the playing band goes on
};

/** Takes a new band with these bar times (see NewBandStep); a swapped or queued band becomes the one handed over.
    A swap needs the timeline of the new band at once, a queued one at the wrap (timelinePending). */
NewBandStep takeNewBand (PanelPreviewState& state, const juce::MemoryBlock& midi, std::vector<double> barTimes,
                         bool looping);

/** What one step of the playhead found. */
struct PlayheadStep
{
    enum class Kind
    {
        none,    ///< the lit chord still sounds, or no chord sounds now
        wrapped, ///< the looping band started its next pass
        ended,   ///< the band played out (or it does not loop); the playhead stops
        moved    ///< another chord is lit
    };

    Kind kind = Kind::none;

    /** Wrapped while a queued band's timeline waited: the timeline is to be built now (no longer pending). */
    bool rebuildTimeline = false;

    /** Moved into another row: the row lit before, -1 when none was. */
    bool rowChanged = false;
    int previousRow = -1;
};

/** One step of the playhead at the counter value now. Past the timeline's end a playing, looping band moves the
    playhead start on by whole passes of the timeline (so the timer's lateness never builds up); otherwise the
    chord that sounds is lit. */
PlayheadStep stepPlayhead (PanelPreviewState& state, juce::uint32 now, bool looping);

/** What one step of the band poll found. */
struct BandPollStep
{
    /** The preview's band never started or went silent: the preview ends, and the playhead with it unless it is
        advancing. */
    bool stopPlayhead = false;

    /** Whether something plays no longer matches the lit Play button. */
    bool relight = false;
};

/** One step of the band poll at the counter value now: a preview whose band does not play after its grace time
    stops playing. */
BandPollStep pollBand (PanelPreviewState& state, bool bandPlays, juce::uint32 now);
} // namespace riffmill
