/*
 * Checks how makeChordTimeline unrolls a song into a flat list of chord slots. Sections are walked
 * in order and repeated, each chord gets a length in quarter-note beats, and a running bar
 * position decides which slots end a bar. In 12/8, chords are further cut at the middle of the
 * bar. The tests build a song with the helpers at the top, run it through and compare slot fields;
 * the last one compares the renderer's list from chordTimeline with the same slots.
 */
#include "riffmill/engine/ChordTimeline.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace riffmill;

namespace
{
// A barFraction of 0 asks for the default length: a whole bar, or half a bar when split is set.
Chord chord (const char* root, double barFraction = 0.0, bool split = false)
{
    Chord c;
    c.note = root;
    c.barFraction = barFraction;
    c.split = split;
    return c;
}

Section section (const char* id, std::initializer_list<Chord> chords, int repeats = 1)
{
    Section s;
    s.id = id;
    s.repeats = repeats;
    for (const auto& c : chords)
        s.chords.add (c);
    return s;
}

Song songOf (std::initializer_list<Section> sections, int beatsPerBar = 4, bool compound = false)
{
    Song song;
    song.beatsPerBar = beatsPerBar;
    song.compound = compound;
    for (const auto& s : sections)
        song.sections.add (s);
    return song;
}

// Rounding matters here: a piece of 2.999999999 beats is 1439.9999995 ticks, which a plain cast
// would turn into 1439.
int ticks (const ChordSlot& slot)
{
    return (int)std::lround (slot.lengthBeats * 480.0);
}
} // namespace

TEST (ChordTimeline, PassesCountRepeatsAcrossASectionFamily)
{
    // A muted section adds no slot and uses up no pass, but it keeps its place in the song, so the
    // section indexes jump from 1 to 3.
    auto muted = section ("Verse", {chord ("A")});
    muted.muted = true;

    const auto timeline = makeChordTimeline (
        songOf ({section ("Verse 1", {chord ("C"), chord ("G")}, 2), section ("Chorus", {chord ("F")}), muted,
                 section ("verse 2", {chord ("D")}), section ("  VERSE  ", {chord ("E")}, 0)}));
    ASSERT_EQ (timeline.size(), 7u);

    // Verse 1 played twice takes passes 0 and 1, so verse 2 continues at 2 and "VERSE" at 3. The
    // latter has 0 repeats and is still played once.
    const int passes[] = {0, 0, 1, 1, 0, 2, 3};
    const int sectionIndexes[] = {0, 0, 0, 0, 1, 3, 4};
    for (size_t i = 0; i < timeline.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (timeline[i].pass, passes[i]);
        EXPECT_EQ (timeline[i].sectionIndex, sectionIndexes[i]);
        EXPECT_DOUBLE_EQ (timeline[i].lengthBeats, 4.0);
        EXPECT_TRUE (timeline[i].endsBar);
        EXPECT_TRUE (timeline[i].defaultLength);
        EXPECT_EQ (timeline[i].meterBeats, 4);
        EXPECT_EQ (timeline[i].halfOfBar, -1);
        EXPECT_FALSE (timeline[i].continued);
    }
    EXPECT_EQ (timeline[1].note, "G");
    EXPECT_EQ (timeline[5].sectionId, "verse 2");
}

TEST (ChordTimeline, SectionFamilies)
{
    // The family is the trimmed, lower-case id without its trailing digits and spaces. A digit
    // inside stays, as in "a2b", and an id of digits alone leaves an empty family.
    const std::pair<const char*, const char*> cases[] = {
        {"Verse 2", "verse"},
        {"verse", "verse"},
        {"Chorus12", "chorus"},
        {"123", ""},
        {" Bridge 1 2 ", "bridge"},
        {"Pre-Chorus", "pre-chorus"},
        {"", ""},
        {"A2B", "a2b"},
    };

    for (const auto& [id, family] : cases)
        EXPECT_EQ (sectionFamily (id), family) << id;
}

TEST (ChordTimeline, BarPositionsCarryThroughSplitAndFractionalChords)
{
    auto slashed = chord ("C", 0.25);
    slashed.fill = true;
    slashed.fillName = "tomRoll";
    const auto timeline = makeChordTimeline (songOf ({section (
        "Verse", {chord ("C", 0.0, true), chord ("G", 0.0, true), chord ("F", 0.75), chord ("A", 0.5), slashed}, 2)}));
    ASSERT_EQ (timeline.size(), 10u);

    // A chord that reaches or passes the bar line ends the bar, and the position restarts at 0
    // with the excess dropped. F takes it to 0.75, A to 1.25, which resets it, and the last chord
    // to 0.25. On the repeat, C then reaches 0.75 and G 1.25, so G ends the bar.
    struct Expect
    {
        double beats;
        bool endsBar;
        bool defaultLength;
    };
    // The bar position carries on into the second repeat: 0.25 left open at the end of the first.
    const Expect expected[] = {{2, false, true},  {2, true, true},  {3, false, false}, {2, true, false},
                               {1, false, false}, {2, false, true}, {2, true, true},   {3, false, false},
                               {2, true, false},  {1, false, false}};

    for (size_t i = 0; i < timeline.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_DOUBLE_EQ (timeline[i].lengthBeats, expected[i].beats);
        EXPECT_EQ (timeline[i].endsBar, expected[i].endsBar);
        EXPECT_EQ (timeline[i].defaultLength, expected[i].defaultLength);
    }
    EXPECT_TRUE (timeline[4].fill);
    EXPECT_EQ (timeline[4].fillName, "tomRoll");
    EXPECT_TRUE (timeline[0].split);
}

TEST (ChordTimeline, SectionMeterTempoAndCutTime)
{
    struct Case
    {
        int songBeats;
        bool songCompound;
        bool songCut;
        int sectionBeats;
        int sectionCompound;
        int sectionCut;
        int sectionBpm;
        int beatsPerBar;
        bool compound;
        bool cutTime;
        int bpm;
    };

    // Section beats of 0 or less inherit the song's, and the result is kept within 2 to 7: 9
    // becomes 7 and 1 becomes 2. For compound and cut time, -1 inherits while 0 and 1 override. A
    // tempo of 0 or less falls back to the song's. Cut time survives only in a simple bar of four
    // beats, so it is dropped for 3/4 and for compound meters.
    const Case cases[] = {
        {4, false, false, 1, -1, -1, -1, 2, false, false, 100},
        {4, false, false, 9, -1, -1, 0, 7, false, false, 100},
        {3, false, false, 0, -1, -1, 90, 3, false, false, 90},
        {12, false, false, -1, -1, -1, -1, 7, false, false, 100},
        {1, false, false, -1, -1, -1, -1, 2, false, false, 100},
        {4, false, true, -1, -1, -1, -1, 4, false, true, 100},
        {4, true, true, -1, -1, -1, -1, 4, true, false, 100},
        {3, false, true, -1, -1, -1, -1, 3, false, false, 100},
        {4, false, true, 4, -1, 0, -1, 4, false, false, 100},
        {4, false, false, 4, 0, 1, -1, 4, false, true, 100},
        {3, true, false, 3, 0, -1, -1, 3, false, false, 100},
        {4, false, false, 3, 1, -1, -1, 3, true, false, 100},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.songBeats) + "/" + juce::String (c.sectionBeats) + " compound " +
                      juce::String (c.sectionCompound) + " cut " + juce::String (c.sectionCut));
        auto s = section ("Bridge", {chord ("C")});
        s.beatsPerBar = c.sectionBeats;
        s.compound = c.sectionCompound;
        s.cutTime = c.sectionCut;
        s.bpm = c.sectionBpm;
        auto song = songOf ({s}, c.songBeats, c.songCompound);
        song.cutTime = c.songCut;

        const auto timeline = makeChordTimeline (song);
        ASSERT_EQ (timeline.size(), 1u);
        EXPECT_EQ (timeline[0].beatsPerBar, c.beatsPerBar);
        EXPECT_EQ (timeline[0].meterBeats, c.beatsPerBar);
        EXPECT_DOUBLE_EQ (timeline[0].lengthBeats, c.beatsPerBar);
        EXPECT_EQ (timeline[0].compound, c.compound);
        EXPECT_EQ (timeline[0].cutTime, c.cutTime);
        EXPECT_EQ (timeline[0].bpm, c.bpm);
    }
}

TEST (ChordTimeline, TwelveEightChordsAreCutOnTheDottedHalfGrid)
{
    auto whole = chord ("C");
    whole.fill = true;
    whole.fillName = "snareCrescendo";

    {
        const auto t = makeChordTimeline (songOf ({section ("Verse", {whole})}, 6, true));
        ASSERT_EQ (t.size(), 2u);
        EXPECT_EQ (ticks (t[0]), 1440);
        EXPECT_EQ (ticks (t[1]), 1440);
        // The cut lies a hair before beat 3 and the second piece takes the remainder, hence the
        // looser tolerance below.
        EXPECT_NEAR (t[0].lengthBeats, 2.999999999, 1.0e-12);
        EXPECT_NEAR (t[1].lengthBeats, 3.0, 1.0e-8);
        EXPECT_EQ (t[0].halfOfBar, 0);
        EXPECT_EQ (t[1].halfOfBar, 1);
        EXPECT_FALSE (t[0].continued);
        EXPECT_TRUE (t[1].continued);
        // The first piece also reports the end of a bar, so code that needs the real bar line must
        // look at halfOfBar too.
        EXPECT_TRUE (t[0].endsBar);
        EXPECT_TRUE (t[1].endsBar);
        // The fill moves to the last piece; left on both, it would sound twice for one chord.
        EXPECT_FALSE (t[0].fill);
        EXPECT_EQ (t[0].fillName, "");
        EXPECT_TRUE (t[1].fill);
        EXPECT_EQ (t[1].fillName, "snareCrescendo");

        for (const auto& slot : t)
        {
            EXPECT_EQ (slot.beatsPerBar, 3);
            EXPECT_EQ (slot.meterBeats, 6);
            EXPECT_TRUE (slot.compound);
            EXPECT_FALSE (slot.split);
            EXPECT_FALSE (slot.defaultLength);
            EXPECT_FALSE (slot.cutTime);
        }
    }
    {
        // A split chord starting at beat 1.5 (after a quarter-bar chord) crosses the middle of the bar.
        const auto t =
            makeChordTimeline (songOf ({section ("Verse", {chord ("C", 0.25), chord ("G", 0.0, true)})}, 6, true));
        // The quarter-bar C takes 1.5 beats. G then runs from 1.5 to 4.5 and is cut at 3 into two
        // pieces of 1.5 beats, 720 ticks each.
        ASSERT_EQ (t.size(), 3u);
        EXPECT_EQ (ticks (t[0]), 720);
        EXPECT_EQ (ticks (t[1]), 720);
        EXPECT_EQ (ticks (t[2]), 720);
        EXPECT_TRUE (t[1].endsBar);
        EXPECT_EQ (t[1].halfOfBar, 0);
        EXPECT_FALSE (t[2].endsBar);
        EXPECT_EQ (t[2].halfOfBar, 1);
        EXPECT_TRUE (t[2].continued);
        EXPECT_FALSE (t[2].split) << "pieces of a split chord are not split";
    }
    {
        const auto t =
            makeChordTimeline (songOf ({section ("Verse", {chord ("C", 0.0, true), chord ("G", 0.0, true)})}, 6, true));
        // Each split chord fills exactly one half, so nothing is cut and G is a chord of its own,
        // not a continuation.
        ASSERT_EQ (t.size(), 2u);
        EXPECT_EQ (t[1].halfOfBar, 1);
        EXPECT_FALSE (t[1].continued);
        EXPECT_TRUE (t[1].endsBar);
    }
    {
        auto punched = chord ("C");
        punched.punch = 2;
        const auto t = makeChordTimeline (songOf ({section ("Verse", {punched})}, 6, true));
        // A punched chord stays in one piece even in 12/8, and halfOfBar is -1 to say so.
        ASSERT_EQ (t.size(), 1u);
        EXPECT_DOUBLE_EQ (t[0].lengthBeats, 6.0);
        EXPECT_EQ (t[0].beatsPerBar, 6);
        EXPECT_EQ (t[0].halfOfBar, -1);
        EXPECT_EQ (t[0].punch, 2);
    }
    {
        const auto t = makeChordTimeline (songOf ({section ("Verse", {chord ("C")})}, 3, true));
        ASSERT_EQ (t.size(), 1u) << "6/8 is never cut";
        EXPECT_DOUBLE_EQ (t[0].lengthBeats, 3.0);
        EXPECT_EQ (t[0].halfOfBar, -1);
    }
    {
        // A vanishing chord adds no slot but still moves the bar position.
        const auto t =
            makeChordTimeline (songOf ({section ("Verse", {chord ("C", 0.0000001), chord ("G", 0.5)})}, 6, true));
        // C lasts 0.0000006 beats, which pushes G's end just past the middle of the bar. That
        // sliver makes no slot either, so G stays a single slot in half 0.
        ASSERT_EQ (t.size(), 1u);
        EXPECT_EQ (t[0].note, "G");
        EXPECT_EQ (t[0].halfOfBar, 0);
    }
}

TEST (ChordTimeline, SlashBass)
{
    auto slot = ChordSlot();
    slot.note = "C";
    slot.bass = "E";
    // The slash bass is a pitch class, or -1 when it is empty or equals the root. bassBelow gives
    // the nearest such pitch at or under the limit: E is 64 for 64 but 52 for 63. Without a slash
    // bass the given pitch comes back unchanged.
    EXPECT_EQ (slot.slashBassPitch(), 4);
    EXPECT_EQ (bassBelow (60, slot), 52);
    EXPECT_EQ (bassBelow (64, slot), 64);
    EXPECT_EQ (bassBelow (63, slot), 52);
    slot.bass = "C";
    EXPECT_EQ (slot.slashBassPitch(), -1);
    EXPECT_EQ (bassBelow (61, slot), 61);
    slot.bass = "";
    EXPECT_EQ (slot.slashBassPitch(), -1);
    slot.bass = "Bb";
    EXPECT_EQ (slot.slashBassPitch(), 0) << "a name outside the sharp names counts as C";
}

TEST (ChordTimeline, BadSongsGiveSensibleTimelines)
{
    EXPECT_TRUE (makeChordTimeline (Song()).empty());
    EXPECT_TRUE (makeChordTimeline (songOf ({section ("Verse", {}, 3), section ("Chorus", {})})).empty());

    // Repeats are capped at maxSectionRepeats, and the pass count uses the capped number, so the
    // following verse continues exactly there.
    auto huge = section ("Verse", {chord ("C")}, 1000000000);
    auto afterHuge = section ("Verse 2", {chord ("G")});
    const auto capped = makeChordTimeline (songOf ({huge, afterHuge}));
    ASSERT_EQ ((int)capped.size(), maxSectionRepeats + 1);
    EXPECT_EQ (capped.back().pass, maxSectionRepeats);

    // A NaN or negative fraction falls back to one bar and an enormous one is held to
    // maxChordBars, giving 1 + maxChordBars + 1 bars. The sum is compared because 12/8 cuts the
    // chords into more slots than 4/4.
    auto strange = section ("Verse", {chord ("C", std::nan ("")), chord ("D", 1.0e300), chord ("E", -2.0)});
    for (const bool twelveEight : {false, true})
    {
        SCOPED_TRACE (twelveEight ? "12/8" : "4/4");
        const auto t = makeChordTimeline (songOf ({strange}, twelveEight ? 6 : 4, twelveEight));
        double beats = 0.0;
        for (const auto& slot : t)
            beats += slot.lengthBeats;
        const double barBeats = twelveEight ? 6.0 : 4.0;
        EXPECT_NEAR (beats, barBeats * (1.0 + maxChordBars + 1.0), 1.0e-6);
    }
}

TEST (ChordTimeline, RendererViewMatchesTheSlots)
{
    auto c = chord ("D", 0.0, true);
    c.bass = "F#";
    c.pianoPat = "stride";
    c.punch = 1;
    auto s = section ("Chorus", {c, chord ("A")});
    s.bpm = 120;

    const auto song = songOf ({s}, 6, true);
    const auto slots = makeChordTimeline (song);
    const auto chords = chordTimeline (song);
    ASSERT_EQ (chords.size(), slots.size());
    // D is split and punched, so it stays whole at 3 beats. A starts in the middle of the bar,
    // lasts 6 beats and is cut at the bar line into two pieces, which makes three.
    ASSERT_EQ (chords.size(), 3u);

    EXPECT_EQ (chords[0].note, "D");
    EXPECT_EQ (chords[0].bass, "F#");
    EXPECT_EQ (chords[0].pianoPat, "stride");
    EXPECT_EQ (chords[0].punch, 1);
    EXPECT_EQ (chords[0].beatsPerBar, 6);
    EXPECT_EQ (chords[0].bpm, 120);
    EXPECT_EQ (chords[2].continued, true);
    EXPECT_EQ (chords[2].beatsPerBar, 3);
    EXPECT_EQ (chords[2].meterBeats, 6);
    EXPECT_DOUBLE_EQ (chords[1].lengthBeats, slots[1].lengthBeats);
}
