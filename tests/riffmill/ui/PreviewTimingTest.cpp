/*
 * Compares the preview's bar lines and chord times with values worked out by hand, and in one test
 * with the renderer's own timeline. Small helpers build songs at 120 BPM; songForPreview cuts such
 * a song to a part or keeps it whole, and previewTiming turns the result into seconds. The last
 * test covers how far the view scrolls to show a row.
 */
#include "riffmill/engine/SongRenderer.h"
#include "riffmill/ui/PreviewTiming.h"

#include <gtest/gtest.h>

namespace
{
using riffmill::ChordTimelineEntry;

// With split set, a bar count of 0 plays as half a bar: 1 s at 120 BPM in 4/4.
riffmill::Chord chordOf (double bars, bool split = false)
{
    riffmill::Chord chord;
    chord.barFraction = bars;
    chord.split = split;
    return chord;
}

// The name becomes the section's id, which is what songForPreview matches a part against.
riffmill::Section sectionOf (const juce::String& name, juce::Array<riffmill::Chord> chords)
{
    riffmill::Section section;
    section.id = name;
    section.chords = chords;
    return section;
}

// At 120 BPM a beat takes 0.5 s, so a 4/4 bar is 2 s. The times expected below rest on this.
riffmill::Song songOf (juce::Array<riffmill::Section> sections)
{
    riffmill::Song song;
    song.bpm = 120;
    song.sections = sections;
    return song;
}

/** from, from + step, ... up to and including to. */
std::vector<double> stepped (double from, double to, double step)
{
    std::vector<double> times;

    // The small tolerance keeps the last value in when adding up the steps has rounded it slightly
    // above the end.
    for (double t = from; t <= to + 1.0e-9; t += step)
        times.push_back (t);

    return times;
}

std::vector<double> joined (std::vector<double> head, const std::vector<double>& tail)
{
    head.insert (head.end(), tail.begin(), tail.end());
    return head;
}

const auto oneBar = chordOf (1.0);
} // namespace

TEST (PreviewTiming, BarTimesAndChordsFollowTheRenderedSong)
{
    auto withFill = sectionOf ("Verse", {oneBar, oneBar});
    withFill.lanePatterns.fillIn = "tomRoll";

    auto muted = sectionOf ("Intro", {oneBar, oneBar, oneBar});
    muted.muted = true;

    // At 60 BPM its single bar takes 4 s, twice the song's 2 s.
    auto slower = sectionOf ("Bridge", {oneBar});
    slower.bpm = 60;

    // A 3/4 bar takes 1.5 s, so 1.5 bars take 2.25 s. Two passes from 4.0 end at 6.25 and 8.5.
    auto waltz = sectionOf ("Waltz", {chordOf (1.5)});
    waltz.beatsPerBar = 3;
    waltz.repeats = 2;

    // The renderer plays a lead-in for the song's own fill-in too, and none when the drums are muted.
    auto songFill = songOf ({sectionOf ("Verse", {oneBar, oneBar})});
    songFill.songLanePatterns.fillIn = "tomRoll";
    auto mutedDrums = songOf ({withFill});
    mutedDrums.muteDrums = true;

    // A chord entry holds start, end, section row and chord index. The row counts in the full
    // song, so a part from the second section still says 1.
    struct Case
    {
        const char* name;
        riffmill::Song song;
        juce::String part;
        std::vector<double> barTimes;
        std::vector<ChordTimelineEntry> chords;
        int offset;
    };

    // The stepped tail starts at the end of the music, not at the next bar line, and adds eight
    // more bars: 4.0 to 20.0 in steps of 2 s. In the half-bar case the music ends at 3.0, so the
    // tail starts there although the last bar line was at 2.0.
    const Case cases[] = {
        {"two one-bar chords",
         songOf ({sectionOf ("Verse", {oneBar, oneBar})}),
         {},
         joined ({0.0, 2.0}, stepped (4.0, 20.0, 2.0)),
         {{0.0, 2.0, 0, 0}, {2.0, 4.0, 0, 1}},
         0},
        {"a fill-in adds the lead-in bar",
         songOf ({withFill}),
         {},
         joined ({0.0, 2.0, 4.0}, stepped (6.0, 22.0, 2.0)),
         {{2.0, 4.0, 0, 0}, {4.0, 6.0, 0, 1}},
         0},
        {"the song's fill-in adds it too",
         songFill,
         {},
         joined ({0.0, 2.0, 4.0}, stepped (6.0, 22.0, 2.0)),
         {{2.0, 4.0, 0, 0}, {4.0, 6.0, 0, 1}},
         0},
        {"muted drums play no lead-in",
         mutedDrums,
         {},
         joined ({0.0, 2.0}, stepped (4.0, 20.0, 2.0)),
         {{0.0, 2.0, 0, 0}, {2.0, 4.0, 0, 1}},
         0},
        {"a half bar puts the bar line inside the next chord",
         songOf ({sectionOf ("Verse", {chordOf (0.0, true), oneBar})}),
         {},
         joined ({0.0, 2.0}, stepped (3.0, 19.0, 2.0)),
         {{0.0, 1.0, 0, 0}, {1.0, 3.0, 0, 1}},
         0},
        {"the second section as the part",
         songOf ({sectionOf ("Verse", {oneBar, oneBar}), sectionOf ("Chorus", {oneBar, oneBar})}),
         "Chorus",
         joined ({0.0, 2.0}, stepped (4.0, 20.0, 2.0)),
         {{0.0, 2.0, 1, 0}, {2.0, 4.0, 1, 1}},
         2},
        {"muted sections add nothing",
         songOf ({muted, sectionOf ("Verse", {oneBar})}),
         {},
         joined ({0.0}, stepped (2.0, 18.0, 2.0)),
         {{0.0, 2.0, 1, 0}},
         0},
        {"a row tempo and a row meter",
         songOf ({slower, waltz}),
         {},
         // 4 s of 60 BPM, then 1.5 bars of 3/4 at 120 twice, each pass starting its own bars.
         joined ({0.0, 4.0, 5.5, 6.25, 7.75}, stepped (8.5, 24.5, 2.0)),
         {{0.0, 4.0, 0, 0}, {4.0, 6.25, 1, 0}, {6.25, 8.5, 1, 0}},
         0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto preview = riffmill::songForPreview (c.song, c.part);
        const auto timing = riffmill::previewTiming (preview);

        // Must stop the test on a mismatch, since the loop below indexes both lists by the
        // expected size.
        ASSERT_EQ (timing.barTimes.size(), c.barTimes.size());

        for (size_t i = 0; i < c.barTimes.size(); ++i)
            EXPECT_NEAR (timing.barTimes[i], c.barTimes[i], 1.0e-9) << "bar time " << i;

        EXPECT_EQ (timing.chords, c.chords);
        // The length ends with the last chord and leaves out the extra bar lines of the tail.
        EXPECT_DOUBLE_EQ (timing.length, c.chords.back().end);
        EXPECT_EQ (preview.song.barOffset, c.offset);
        EXPECT_EQ (preview.wholeSong, c.part.isEmpty());
    }
}

TEST (PreviewTiming, CountsChordsAndPassesAsTheRendererCutsThem)
{
    // A 100-bar chord plays 64 bars; a section repeated past the render's length plays as many passes as fit.
    auto longChord = songOf ({sectionOf ("Drone", {chordOf (100.0)})});
    auto timing = riffmill::previewTiming (riffmill::songForPreview (longChord, {}));
    EXPECT_DOUBLE_EQ (timing.length, 64 * 2.0);
    // 64 bar starts, the end of the music and the eight bars after it: 73 times.
    EXPECT_EQ (timing.barTimes.size(), 64u + 1u + 8u);

    longChord.sections.getReference (0).repeats = 500;
    timing = riffmill::previewTiming (riffmill::songForPreview (longChord, {}));
    // The renderer's timeline gives the number of passes, so the test holds no copy of its length
    // limit. Fewer than 64 slots shows that the 500 repeats were really cut.
    const auto slots = riffmill::renderedTimeline (longChord);
    ASSERT_FALSE (slots.empty());
    ASSERT_LT (slots.size(), 64u);
    EXPECT_EQ (timing.chords.size(), slots.size());
    // One pass is the 64-bar chord, 64 * 2 s = 128 s.
    EXPECT_DOUBLE_EQ (timing.length, (double)slots.size() * 128.0);
}

TEST (PreviewTiming, APartKeepsTheWholeSongWhenNoSectionHasItsName)
{
    // Two rows share a name and have different lengths, so the chord length tells which of them
    // was taken.
    auto song =
        songOf ({sectionOf ("Verse", {chordOf (2.5)}), sectionOf ("Verse", {oneBar}), sectionOf ("Chorus", {oneBar})});
    song.endingStyle = "hold";

    const auto unknown = riffmill::songForPreview (song, "Bridge");
    EXPECT_TRUE (unknown.wholeSong);
    EXPECT_EQ (unknown.song, song);

    // The first of two rows of one name plays; its ending goes.
    const auto verse = riffmill::songForPreview (song, "Verse");
    ASSERT_EQ (verse.song.sections.size(), 1);
    EXPECT_EQ (verse.song.sections[0].chords[0].barFraction, 2.5);
    EXPECT_TRUE (verse.song.endingStyle.isEmpty());
    EXPECT_EQ (verse.firstRow, 0);

    // 2.5 + 1 bars before the chorus: the offset is the nearest whole bar.
    EXPECT_EQ (riffmill::songForPreview (song, "Chorus").song.barOffset, 4);
}

TEST (PreviewTiming, ARowOutsideTheViewIsScrolledInWithAMargin)
{
    struct Case
    {
        int viewTop, rowTop, rowBottom, expected;
    };
    // The view is 300 high, so from 100 it shows 100 to 400. Above it the margin of 8 gives 60 - 8
    // = 52, while 4 - 8 would be negative and is held at 0.
    const Case cases[] = {
        {100, 150, 250, 100}, // shown
        {100, 60, 140, 52},   // above
        {100, 4, 80, 0},      // above, not past the top
        {100, 380, 460, 168}, // below: 460 - 300 + 8
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rowTop);
        EXPECT_EQ (riffmill::viewTopShowingRow (c.viewTop, 300, {c.rowTop, c.rowBottom}), c.expected);
    }
}
