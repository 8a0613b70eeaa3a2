/*
 * Checks the value records a song is made of: the values they start with, the bar count worked out
 * from chords or bars, the independence of copies, and the yes-or-no answers about a mix, the
 * feature tracks and the ending. Each test builds its own records, so the tests share no state and
 * may run in any order. Where an answer depends on several inputs, a table of cases runs each row
 * on a fresh record under a trace naming it.
 */
#include "riffmill/model/Song.h"

#include <gtest/gtest.h>

#include <functional>

namespace riffmill
{
namespace
{
TEST (SongRecords, DefaultSongHoldsTheDocumentedDefaults)
{
    const Song song;

    EXPECT_TRUE (song.sections.isEmpty());
    EXPECT_TRUE (song.patternBlocks.isEmpty());
    EXPECT_EQ (song.key, "C");
    EXPECT_EQ (song.mode, "major");
    EXPECT_EQ (song.bpm, 100);
    EXPECT_EQ (song.beatsPerBar, 4);
    EXPECT_FALSE (song.compound);
    EXPECT_FALSE (song.cutTime);
    EXPECT_EQ (song.swing, -1.0);
    EXPECT_EQ (song.looseness, 50);
    EXPECT_EQ (song.dynamics, 50);
    EXPECT_EQ (song.player, 0);
    EXPECT_EQ (song.genre, "pop");
    // Gathered into one vector so that a failure prints all five patches together.
    EXPECT_EQ ((std::vector<int>{song.patchPad, song.patchBass, song.patchPiano, song.patchGuitar, song.patchMelody}),
               (std::vector<int>{48, 33, 0, 25, 73}));

    for (auto level : {song.lvlPad, song.lvlBass, song.lvlPiano, song.lvlGuitar, song.lvlDrums, song.lvlMelody})
        EXPECT_EQ (level, 100);

    EXPECT_EQ (song.melBusy, 1);
    EXPECT_EQ (song.melRange, 1);
    EXPECT_EQ (song.melTake, 1);
    EXPECT_TRUE (song.songLanePatterns.isEmpty());
    EXPECT_TRUE (song.bandMix.isDefault());
    EXPECT_EQ (song.bandMix.reverbSize, 45);
    EXPECT_TRUE (song.bandMix.sendMix);
    EXPECT_FALSE (song.hasFeatureTracks());

    for (const auto& track : song.features)
        EXPECT_EQ (track, FeatureTrack());

    const Chord chord;
    EXPECT_EQ (chord.note, "C");
    EXPECT_EQ (chord.quality, "maj");
    EXPECT_EQ (chord.inversion, -1);
    EXPECT_EQ (chord.barFraction, 0.0);

    const PatternBlock block;
    EXPECT_EQ (block.refQuality, "maj");
    EXPECT_EQ (block.patch, 25);
    EXPECT_EQ (block.followMode, 1);
}

TEST (SongRecords, SectionLengthFollowsChordsOrBars)
{
    // Without chords the length comes from the bar count, which is four by default: 4 bars x 3
    // repeats = 12.
    Section empty;
    empty.repeats = 3;
    EXPECT_DOUBLE_EQ (empty.lengthInBars(), 12.0);

    Section chords;
    Chord whole, split, long_;
    split.split = true;
    long_.barFraction = 1.5;
    long_.split = true; // a bar fraction wins over the split flag
    // The chords count 1, 0.5 and 1.5 bars, so one repeat is 3 bars long.
    chords.chords = {whole, split, long_};
    EXPECT_DOUBLE_EQ (chords.barsPerRepeat(), 3.0);
    chords.repeats = 0; // counts as once
    EXPECT_DOUBLE_EQ (chords.lengthInBars(), 3.0);

    // No chords and no bars still count as one bar per repeat: 1 x 2 = 2.
    Section zeroBars;
    zeroBars.bars = 0;
    zeroBars.repeats = 2;
    EXPECT_DOUBLE_EQ (zeroBars.lengthInBars(), 2.0);
}

TEST (SongRecords, CopiesAreIndependent)
{
    Song a;
    Section section;
    section.id = "Verse";
    section.chords.add (Chord());
    a.sections.add (section);
    // Four bytes here, so that the one appended to b below would raise this size to 5 if both
    // songs shared the block.
    a.features[2].midi.append ("MThd", 4);

    Song b = a;
    b.sections.getReference (0).chords.getReference (0).note = "D";
    b.features[2].midi.append ("x", 1);

    EXPECT_EQ (a.sections[0].chords[0].note, "C");
    EXPECT_EQ (a.features[2].midi.getSize(), 4u);
    EXPECT_NE (a, b);

    // Assignment has to replace both changes made to b, the chord's note and the extra MIDI byte,
    // or the songs stay unequal.
    b = a;
    EXPECT_EQ (a, b);
}

TEST (SongRecords, BandMixDefaultNeedsEveryValueAtRest)
{
    struct Case
    {
        const char* name;
        std::function<void (BandMix&)> change;
    };

    // Each row moves one value off its default, so a value that isDefault() overlooks fails under
    // its own name. A size of 44 is a change because the resting size is 45.
    const Case cases[] = {
        {"lane value", [] (BandMix& m) { m.lanes[BandMix::drumsLane].reverb = 1; }},
        {"low cut", [] (BandMix& m) { m.lanes[BandMix::padLane].lowCut = 80; }},
        {"duck", [] (BandMix& m) { m.duckBass = true; }},
        {"reverb type", [] (BandMix& m) { m.reverbType = 2; }},
        {"reverb size", [] (BandMix& m) { m.reverbSize = 44; }},
        {"dry send", [] (BandMix& m) { m.sendMix = false; }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BandMix mix;
        c.change (mix);
        EXPECT_FALSE (mix.isDefault());
    }
}

TEST (SongRecords, FeatureTracksAndEnding)
{
    Song song;
    song.features[3].audio = "take.wav";
    EXPECT_TRUE (song.hasFeatureTracks());
    // The audio is cleared first, so that the MIDI in another track has to give the answer alone.
    song.features[3] = FeatureTrack();
    song.features[1].midi.append ("M", 1);
    EXPECT_TRUE (song.hasFeatureTracks());

    struct Case
    {
        const char* style;
        bool addEnding;
        bool expected;
    };

    // An empty style leaves the answer to addEnding, and a style such as "hold" gives an ending
    // without the flag. "None" wins over a set flag and is recognised in either spelling.
    const Case cases[] = {
        {"", false, false}, {"", true, true}, {"hold", false, true}, {"None", true, false}, {"none", false, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.style);
        Song s;
        s.endingStyle = c.style;
        s.addEnding = c.addEnding;
        EXPECT_EQ (s.hasEnding(), c.expected);
    }
}

TEST (SongRecords, LanePatternsSwapExchangesEveryMember)
{
    LanePatterns a, b;
    // Each member gets its own text, "a0" to "a12", so a member that is skipped or crossed with
    // another shows up. A new member has to be added to this list: left empty on both sides, it
    // would pass even if swapWith() forgot it.
    juce::String LanePatterns::*members[] = {
        &LanePatterns::pad,        &LanePatterns::bass,       &LanePatterns::piano,       &LanePatterns::guitar,
        &LanePatterns::drums,      &LanePatterns::fill,       &LanePatterns::fillIn,      &LanePatterns::padPatch,
        &LanePatterns::bassPatch,  &LanePatterns::pianoPatch, &LanePatterns::guitarPatch, &LanePatterns::melody,
        &LanePatterns::melodyPatch};
    int n = 0;
    for (auto m : members)
        a.*m = "a" + juce::String (n++);

    const auto original = a;
    a.swapWith (b);
    EXPECT_TRUE (a.isEmpty());
    EXPECT_EQ (b, original);
}
} // namespace
} // namespace riffmill
