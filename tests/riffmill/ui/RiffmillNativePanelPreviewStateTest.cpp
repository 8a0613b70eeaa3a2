/*
 * Checks the rules of a running preview as plain functions over one state value, with the time
 * passed in as a millisecond counter. A test starts a preview, moves the counter to chosen values
 * and looks at both the returned step and the changed state. The steps cover lighting chords,
 * wrapping or ending a pass, taking a newly rendered band and giving up on a silent one. Several
 * starts lie just below the counter's 32-bit limit, because elapsed time has to stay right when
 * the counter passes zero.
 */
#include "riffmill/ui/RiffmillNativePanelPreviewState.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using Kind = riffmill::PlayheadStep::Kind;

// The text stands in for MIDI bytes. Bands are told apart by their content, so different words are
// enough; the closing zero is not copied.
juce::MemoryBlock bandOf (const char* notes)
{
    return juce::MemoryBlock (notes, std::strlen (notes));
}

/** A playing preview of two rows of two 1 s chords, its timeline's time 0 at the counter value start. */
riffmill::PanelPreviewState playingFrom (juce::uint32 start)
{
    riffmill::PanelPreviewState state;
    // The bar times hold the two bar starts and then the end of the band at 4 s.
    riffmill::beginPreview (state, bandOf ("band"), {0.0, 2.0, 4.0}, start);

    riffmill::PreviewTiming timing;
    // Each entry gives the start, the end, the row and the chord within that row.
    timing.chords = {{0.0, 1.0, 0, 0}, {1.0, 2.0, 0, 1}, {2.0, 3.0, 1, 0}, {3.0, 4.0, 1, 1}};
    timing.length = 4.0;
    riffmill::takeTimeline (state, timing);
    // Set last, so that time 0 is exactly the given counter value, whatever the two calls above
    // wrote here.
    state.playheadStart = start;
    return state;
}
} // namespace

TEST (RiffmillPanelPreviewState, TimesAreWrappingDifferencesOfTheCounter)
{
    EXPECT_EQ (riffmill::msSince (1000, 1250), 250);
    // Unsigned subtraction wraps: 0x100 minus 0xffffff00 is 0x200, or 512 ms. The result is
    // signed, so a start that lies ahead gives a small negative number and not a huge positive
    // one.
    EXPECT_EQ (riffmill::msSince (0xffffff00u, 0x100u), 0x200) << "across the counter's wrap";
    EXPECT_EQ (riffmill::msSince (2000, 1500), -500) << "a start that lies ahead";
}

TEST (RiffmillPanelPreviewState, ThePlayheadLightsEachChordOnceAndTellsARowChange)
{
    // Just below the counter's wrap, so every step crosses it.
    const juce::uint32 start = 0xffffffffu - 1500;
    // The counter reaches zero 1501 ms after this start, so the steps at 100, 900 and 1100 read it
    // before the wrap and those from 2000 on read it after.
    auto state = playingFrom (start);

    struct Step
    {
        int atMs;
        Kind kind;
        int row, chord;
        bool rowChanged;
        int previousRow;
    };

    // At 900 the first chord is still lit, so nothing moves. At 1100 only the chord changes,
    // within the same row. At exactly 2000 the next row begins, and the step names row 0 as the
    // one to unlight. The first step has no earlier row and reports -1.
    for (const auto& s : {Step{100, Kind::moved, 0, 0, true, -1}, Step{900, Kind::none, 0, 0, false, -1},
                          Step{1100, Kind::moved, 0, 1, false, -1}, Step{2000, Kind::moved, 1, 0, true, 0},
                          Step{3999, Kind::moved, 1, 1, false, -1}})
    {
        SCOPED_TRACE (s.atMs);
        const auto step = riffmill::stepPlayhead (state, start + (juce::uint32)s.atMs, false);
        EXPECT_EQ (step.kind, s.kind);
        EXPECT_EQ (step.rowChanged, s.rowChanged);
        EXPECT_EQ (step.previousRow, s.previousRow);
        EXPECT_EQ (state.litRow, s.row);
        EXPECT_EQ (state.litChord, s.chord);
    }

    // A chord's end doesn't belong to it: 3999 still lights the last chord, and 4000 is already
    // the end of the band.
    EXPECT_EQ (riffmill::stepPlayhead (state, start + 4000, false).kind, Kind::ended) << "a band that does not loop";

    auto ahead = playingFrom (5000);
    EXPECT_EQ (riffmill::stepPlayhead (ahead, 4000, false).kind, Kind::none) << "an intro still plays";
    EXPECT_EQ (ahead.litRow, -1);
}

TEST (RiffmillPanelPreviewState, ALoopingBandMovesThePlayheadOnByWholePassesAndTakesAQueuedTimelineAtTheWrap)
{
    auto state = playingFrom (1000);

    // Two passes and 300 ms late: the start moves on by the two passes only, so the lateness stays in elapsed time.
    auto step = riffmill::stepPlayhead (state, 1000 + 8300, true);
    // 8300 ms have gone by and a pass takes 4000, so the start moves by 8000, from 1000 to 9000,
    // and 300 ms remain. Setting it to the current time would lose those 300 ms and let the
    // playhead drift from the sound.
    EXPECT_EQ (step.kind, Kind::wrapped);
    EXPECT_FALSE (step.rebuildTimeline);
    EXPECT_EQ (state.playheadStart, 9000u);

    EXPECT_EQ (riffmill::takeNewBand (state, bandOf ("longer"), {0.0, 2.0, 4.0, 6.0}, true),
               riffmill::NewBandStep::queueForNextPass);
    EXPECT_TRUE (state.timelinePending);
    // At 9000 + 4000 the pass is exactly over. Only this wrap asks for the queued timeline and
    // clears the pending mark, so the timeline is rebuilt once.
    step = riffmill::stepPlayhead (state, 9000 + 4000, true);
    EXPECT_EQ (step.kind, Kind::wrapped);
    EXPECT_TRUE (step.rebuildTimeline);
    EXPECT_FALSE (state.timelinePending);

    state.playing = false;
    EXPECT_EQ (riffmill::stepPlayhead (state, 13000 + 4000, true).kind, Kind::ended) << "a stopped preview ends";

    auto empty = playingFrom (0);
    // The length is still 4 s here; the empty chord list alone ends the preview.
    empty.chordTimeline.clear();
    EXPECT_EQ (riffmill::stepPlayhead (empty, 5000, true).kind, Kind::ended) << "nothing to loop through";
}

TEST (RiffmillPanelPreviewState, OnlyTheNewestRequestWhilePlayingHandsANewBandOver)
{
    auto state = playingFrom (0);
    const auto first = riffmill::nextRePreviewTicket (state);
    const auto second = riffmill::nextRePreviewTicket (state);
    // A second request makes the first ticket stale, so several quick edits lead to one render.
    EXPECT_FALSE (riffmill::wantsRePreview (state, first, false));
    EXPECT_TRUE (riffmill::wantsRePreview (state, second, false));

    EXPECT_FALSE (riffmill::isNewBand (state, 6, bandOf ("band"))) << "the same notes";
    EXPECT_FALSE (riffmill::isNewBand (state, 0, bandOf ("other"))) << "no tracks";
    EXPECT_TRUE (riffmill::isNewBand (state, 6, bandOf ("other")));

    // Same bar times swap at once; other bar times without a loop leave the playing band as it is.
    EXPECT_EQ (riffmill::takeNewBand (state, bandOf ("other"), {0.0, 2.0, 4.0}, false), riffmill::NewBandStep::swapNow);
    EXPECT_EQ (state.midi, bandOf ("other"));
    EXPECT_FALSE (state.timelinePending);
    // The bars grew from 2 to 3 s, and nothing loops. The state keeps the notes and bar times of
    // the band that sounds, so a later edit is still compared with what is heard.
    EXPECT_EQ (riffmill::takeNewBand (state, bandOf ("slower"), {0.0, 3.0, 6.0}, false),
               riffmill::NewBandStep::waitForNextPlay);
    EXPECT_EQ (state.midi, bandOf ("other"));
    EXPECT_EQ (state.barTimes, (std::vector<double>{0.0, 2.0, 4.0}));

    state.playing = false;
    EXPECT_FALSE (riffmill::wantsRePreview (state, second, false)) << "nothing plays";
    EXPECT_TRUE (riffmill::wantsRePreview (state, second, true)) << "Song Mode plays the whole song";
    EXPECT_FALSE (riffmill::wantsRePreview (state, first, true)) << "a newer request exists";
}

TEST (RiffmillPanelPreviewState, ABandThatStaysSilentPastItsGraceEndsThePreview)
{
    // Play's light has to agree with the state after the poll: relight is set in the rows where
    // lit and playingAfter differ.
    struct Case
    {
        const char* what;
        bool bandPlays;
        int afterMs;
        bool autoAdvance, lit;
        bool playingAfter, stopPlayhead, relight;
    };

    const auto grace = riffmill::PanelPreviewState::silentBandGraceMs;
    // The grace itself still counts as starting up; one millisecond more ends the preview. While
    // the preview is advancing by itself, the silence ends it too, but the playhead isn't told to
    // stop.
    const Case cases[] = {
        {"not started yet", false, grace, false, true, true, false, false},
        {"silent past its grace", false, grace + 1, false, true, false, true, true},
        {"silent while advancing", false, grace + 1, true, true, false, false, true},
        {"sounding", true, 5000, false, true, true, false, false},
        {"sounding, Play unlit", true, 5000, false, false, true, false, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // This start is 1024 ms below the counter's limit, so the polls at 5000 ms read the time
        // across the wrap.
        auto state = playingFrom (0xfffffc00u);
        state.autoAdvance = c.autoAdvance;
        state.playButtonsLit = c.lit;

        const auto step = riffmill::pollBand (state, c.bandPlays, 0xfffffc00u + (juce::uint32)c.afterMs);
        EXPECT_EQ (state.playing, c.playingAfter);
        EXPECT_EQ (step.stopPlayhead, c.stopPlayhead);
        EXPECT_EQ (step.relight, c.relight);
    }
}
