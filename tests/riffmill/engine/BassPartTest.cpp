/*
 * Pins the bass lane to exact notes: songs built in code are laid out by makeChordTimeline, turned
 * into a part by makeBassPart and read back as start tick, end tick, pitch and velocity. A quarter
 * note is 480 ticks and a pattern step is a sixteenth, 120 ticks, so step 14 begins at 1680. The
 * builders at the top feed render, which runs that chain for one bass id and turns the natural
 * player on by passing the song. Anchors, approach notes and the pattern catalogue are also
 * checked directly.
 */
#include "riffmill/engine/BassPart.h"

#include "LaneNotes.h"
#include "UserRegistryGuard.h"

#include <gtest/gtest.h>

namespace riffmill
{
namespace
{
using test::Note;
using test::notesOf;

std::vector<Note> notesFrom (const std::vector<Note>& notes, double from, double to)
{
    std::vector<Note> result;
    for (const auto& n : notes)
        if (n.start >= from && n.start < to)
            result.push_back (n);
    return result;
}

Chord chord (const juce::String& text, bool split = false, int punch = 0)
{
    Chord c;
    // The slash is split off first: in "Em/D" the "m" ends the part before it, so testing the
    // whole text for a trailing "m" would miss the minor.
    const auto slash = text.indexOfChar ('/');
    auto name = slash >= 0 ? text.substring (0, slash) : text;
    if (slash >= 0)
        c.bass = text.substring (slash + 1);
    if (name.endsWith ("m"))
    {
        c.quality = "min";
        name = name.dropLastCharacters (1);
    }
    c.note = name;
    c.split = split;
    c.punch = punch;
    return c;
}

Section section (const juce::String& id, std::initializer_list<Chord> chords, int repeats = 1)
{
    Section s;
    s.id = id;
    for (const auto& c : chords)
        s.chords.add (c);
    s.repeats = repeats;
    return s;
}

// beatsPerBar counts quarter notes even in compound time: 6 with compound set is 12/8, a bar of
// 2880 ticks, and 3 is 6/8, a bar of 1440.
Song songOf (std::initializer_list<Section> sections, int beatsPerBar = 4, bool compound = false)
{
    Song song;
    for (const auto& s : sections)
        song.sections.add (s);
    song.beatsPerBar = beatsPerBar;
    song.compound = compound;
    return song;
}

/** A style that plays one bass id everywhere, with no humanising spread and no swing. */
ResolvedStyle styleWith (const juce::String& bassId)
{
    ResolvedStyle style;
    style.songParts.bass = bassId;
    return style;
}

/** The velocity the lane gives a base velocity on a step with the plain feel of styleWith. */
int vel (int base, int step)
{
    // Calling humanVelocity here means the tests pin a note's base velocity and step, not the
    // accent curve itself.
    return humanVelocity (base, step, 4, Feel());
}

std::vector<Note> render (const Song& song, const juce::String& bassId, bool natural = false)
{
    return notesOf (makeBassPart (makeChordTimeline (song), styleWith (bassId), false, natural ? &song : nullptr));
}
} // namespace

TEST (BassPatterns, CatalogueHoldsTheTwelveEightSecondHalvesAndTheTwoStepFigure)
{
    const auto& patterns = bassPatterns();
    ASSERT_EQ (patterns.size(), 24u);

    struct Case
    {
        const char* id;
        std::vector<BassStep> steps;
    };

    // Each pair is a sixteenth step and an interval code. twoStep's -5 lies a fourth under the
    // root: C at 36 gives G at 31.
    const Case cases[] = {
        {"reggae", {{0, 0}, {8, 0}, {11, 7}, {14, 0}}},
        {"boogie", {{0, 0}, {2, 4}, {4, 7}, {6, 9}, {8, 10}, {10, 9}, {12, 7}, {14, 4}}},
        {"twoStep", {{0, 0}, {8, -5}}},
        {"sixEightWalk", {{0, 0}, {6, 7}, {10, 12}}},
        {"twelveEightBassB", {{0, 7}, {4, 7}, {6, 9}, {10, 9}}},
        {"twelveEightWalkB", {{0, 12}, {6, 7}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto it = patterns.find (c.id);
        ASSERT_NE (it, patterns.end());
        EXPECT_EQ (std::vector<BassStep> (it->second.begin(), it->second.end()), c.steps);
    }

    EXPECT_EQ (patterns.count ("walk"), 0u) << "the walk is a figure, not a step pattern";
}

// A plain chord takes 36 plus its pitch class; a slash bass takes the octave nearest the previous
// anchor. After B at 47, E could be 40 or 52, and 52 wins, being 5 away against 7. After C at 36,
// F# is 6 away both ways, so the lower 30 is taken.
TEST (BassPart, AnchorsFollowSlashBassesSmoothly)
{
    struct Case
    {
        const char* name;
        Song song;
        std::vector<int> anchors;
    };

    const Case cases[] = {
        {"plain chords sit on 36 + class",
         songOf ({section ("V", {chord ("C"), chord ("F"), chord ("G"), chord ("B")})}),
         {36, 41, 43, 47}},
        {"C/E after C takes the nearer E; the plain G after it the G nearest 40",
         songOf ({section ("V", {chord ("C"), chord ("C/E"), chord ("G"), chord ("A")})}),
         {36, 40, 43, 45}},
        {"a first slash chord starts near the root's home", songOf ({section ("V", {chord ("C/G")})}), {31}},
        {"a tie goes to the lower candidate", songOf ({section ("V", {chord ("C"), chord ("D/F#")})}), {36, 30}},
        {"slash basses step to the nearest pitch",
         songOf ({section ("V", {chord ("C/B"), chord ("A/C#"), chord ("C/E")})}),
         {35, 37, 40}},
        {"the class E reaches 52", songOf ({section ("V", {chord ("B"), chord ("C/E")})}), {47, 52}},
        {"a slash descent walks down",
         songOf ({section ("V", {chord ("G"), chord ("G/F#"), chord ("Em"), chord ("Em/D"), chord ("C")})}),
         {43, 42, 40, 38, 36}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (bassAnchors (makeChordTimeline (c.song)), c.anchors);
    }
}

// When the next chord has another bass, the fifth stops at step 14 and the next root fills the
// last eighth softly, at base 66. The final G has no successor, so its fifth runs to the bar line.
TEST (BassPart, RootFifthInFourFourAnticipatesTheNextChord)
{
    const auto notes = render (songOf ({section ("V", {chord ("C"), chord ("F"), chord ("G")})}), "rootFifth");

    const std::vector<Note> expected = {
        {0, 960, 36, vel (90, 0)},     {960, 1680, 43, vel (84, 8)},  {1680, 1920, 41, vel (66, 14)},
        {1920, 2880, 41, vel (90, 0)}, {2880, 3600, 48, vel (84, 8)}, {3600, 3840, 43, vel (66, 14)},
        {3840, 4800, 43, vel (90, 0)}, {4800, 5760, 50, vel (84, 8)},
    };
    EXPECT_EQ (notes, expected);
}

TEST (BassPart, NoAnticipationIntoTheSameBassOrOutOfHalfBars)
{
    // C to C keeps the bass; split chords do not close a full bar.
    const auto notes =
        render (songOf ({section ("V", {chord ("C"), chord ("C"), chord ("C", true), chord ("G", true), chord ("C")})}),
                "rootFifth");
    // A split chord lasts 960 ticks, so step 8 would fall on its end and one note remains. The G
    // at 4800 has the velocity of step 0 because steps count from the chord's start, not the
    // bar's.
    const std::vector<Note> expected = {
        {0, 960, 36, vel (90, 0)},     {960, 1920, 43, vel (84, 8)},  {1920, 2880, 36, vel (90, 0)},
        {2880, 3840, 43, vel (84, 8)}, {3840, 4800, 36, vel (90, 0)}, {4800, 5760, 43, vel (90, 0)},
        {5760, 6720, 36, vel (90, 0)}, {6720, 7680, 43, vel (84, 8)},
    };
    EXPECT_EQ (notes, expected);
}

TEST (BassPart, IntervalCodesFollowTheChord)
{
    struct Case
    {
        const char* id;
        const char* chordText;
        std::vector<int> pitches;
    };

    // Codes follow the harmony and are not fixed semitone offsets: code 4 gives 45 + 3 = 48 over
    // Am but 49 over A. Over C/E the anchor is 40, yet boomChick's fifth is G at 43, not 40 + 7 =
    // 47.
    const Case cases[] = {
        {"boogie", "Am", {45, 48, 52, 54, 55, 54, 52, 48}}, // codes 4 give the minor third, 9 stays 9
        {"boogie", "A", {45, 49, 52, 54, 55, 54, 52, 49}},
        {"octave", "C/E", {40, 52, 40, 52, 40, 52, 40, 52}}, // codes 0 and 12 follow the slash bass
        {"boomChick", "C/E", {40, 43, 40, 43}},              // the fifth stays the chord's own
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " over " + c.chordText);
        std::vector<int> pitches;
        for (const auto& n : render (songOf ({section ("V", {chord (c.chordText)})}), c.id))
            pitches.push_back (n.note);
        EXPECT_EQ (pitches, c.pitches);
    }
}

// The fourth tone is the sixth over a major chord and the minor seventh over a minor one. A 3/4
// bar stops before it. A split chord has room for two quarters and jumps from the root straight to
// it, C 36 to A 45.
TEST (BassPart, WalkPlaysQuarterNotesThroughTheChord)
{
    struct Case
    {
        const char* name;
        Song song;
        std::vector<int> pitches;
    };

    const Case cases[] = {
        {"major", songOf ({section ("V", {chord ("C")})}), {36, 40, 43, 45}},
        {"minor", songOf ({section ("V", {chord ("Cm")})}), {36, 39, 43, 46}},
        {"split chords play the root then the fourth tone",
         songOf ({section ("V", {chord ("C", true), chord ("G", true)})}),
         {36, 45, 43, 52}},
        {"a slash chord starts on its bass", songOf ({section ("V", {chord ("C/E")})}), {40, 43, 45, 48}},
        {"three quarters in 3/4", songOf ({section ("V", {chord ("C")})}, 3), {36, 40, 43}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto notes = render (c.song, "walk");
        std::vector<int> pitches;
        for (size_t i = 0; i < notes.size(); ++i)
        {
            pitches.push_back (notes[i].note);
            EXPECT_EQ (notes[i].start, 480.0 * (double)i);
            EXPECT_EQ (notes[i].end, 480.0 * (double)(i + 1));
        }
        EXPECT_EQ (pitches, c.pitches);
    }

    const auto velocities = render (songOf ({section ("V", {chord ("C")})}), "walk");
    ASSERT_EQ (velocities.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (velocities[(size_t)i].velocity, vel (i == 0 ? 88 : 82, 4 * i));
}

TEST (BassPart, TwoStepWalksUpIntoADifferentNextChord)
{
    // With F next, the second note gives up its last quarter to a leading note one semitone under
    // the next anchor: 41 - 1 = 40 at tick 1440.
    const auto walking = render (songOf ({section ("V", {chord ("C"), chord ("F")})}), "twoStep");
    ASSERT_GE (walking.size(), 3u);
    EXPECT_EQ (walking[0], (Note{0, 960, 36, vel (88, 0)}));
    EXPECT_EQ (walking[1], (Note{960, 1440, 31, vel (82, 8)}));
    EXPECT_EQ (walking[2], (Note{1440, 1920, 40, vel (76, 12)})) << "a half step under F";

    const auto staying = render (songOf ({section ("V", {chord ("C"), chord ("C")})}), "twoStep");
    ASSERT_EQ (staying.size(), 4u);
    EXPECT_EQ (staying[1], (Note{960, 1920, 31, vel (82, 8)}));

    const auto waltz = render (songOf ({section ("V", {chord ("C")})}, 3), "twoStep");
    EXPECT_EQ (waltz, (std::vector<Note>{{0, 960, 36, vel (88, 0)}, {960, 1440, 31, vel (80, 8)}}));

    const auto split = render (songOf ({section ("V", {chord ("C", true)})}), "twoStep");
    EXPECT_EQ (split, (std::vector<Note>{{0, 960, 36, vel (86, 0)}}));
}

TEST (BassPart, PunchesPlayTheAnchorOnly)
{
    // A punch replaces the pattern, at a flat velocity of 100 with no step accent. Punch 2 is a
    // 240-tick stab, punch 3 leaves its bar silent, and punch 1 holds the anchor for the whole
    // slot.
    const auto notes = render (
        songOf ({section ("V", {chord ("C", false, 2), chord ("F", false, 3), chord ("G", false, 1)})}), "rootFifth");
    EXPECT_EQ (notes, (std::vector<Note>{{0, 240, 36, 100}, {3840, 5760, 43, 100}}));
}

TEST (BassPart, CompoundMeters)
{
    // 12/8: each bar is cut into two dotted-half pieces; the second plays the "B" half of the pattern.
    const auto twelve = render (songOf ({section ("V", {chord ("C")})}, 6, true), "twelveEightBass");
    // Each half is 1440 ticks long and its steps start again at 0. The second half reads
    // twelveEightBassB, whose codes 7, 7, 9, 9 above C at 36 give 43, 43, 45, 45.
    const std::vector<Note> expected12 = {
        {0, 480, 36, vel (90, 0)},      {480, 720, 36, vel (84, 4)},    {720, 1200, 40, vel (84, 6)},
        {1200, 1440, 40, vel (84, 10)}, {1440, 1920, 43, vel (90, 0)},  {1920, 2160, 43, vel (84, 4)},
        {2160, 2640, 45, vel (84, 6)},  {2640, 2880, 45, vel (84, 10)},
    };
    EXPECT_EQ (twelve, expected12);

    // Over A minor the second half's codes 9 give the minor seventh.
    const auto minor = render (songOf ({section ("V", {chord ("Am")})}, 6, true), "twelveEightBass");
    ASSERT_EQ (minor.size(), 8u);
    EXPECT_EQ (minor[6].note, 45 + 10);

    const auto sixEight = render (songOf ({section ("V", {chord ("C"), chord ("G")})}, 3, true), "sixEightBass");
    // A 6/8 bar is played as one piece with the fifth on step 6, tick 720. The 43 before the bar
    // line is C's own fifth, not an anticipation of G.
    const std::vector<Note> expected68 = {
        {0, 720, 36, vel (90, 0)},
        {720, 1440, 43, vel (84, 6)},
        {1440, 2160, 43, vel (90, 0)},
        {2160, 2880, 50, vel (84, 6)},
    };
    EXPECT_EQ (sixEight, expected68);

    const auto waltz = render (songOf ({section ("V", {chord ("C")})}, 3), "waltzBass");
    EXPECT_EQ (waltz, (std::vector<Note>{
                          {0, 480, 36, vel (90, 0)}, {480, 960, 43, vel (84, 4)}, {960, 1440, 43, vel (84, 8)}}));
}

TEST (BassPart, NaturalPlayerApproachesOctavesAndHoldsTheLastNote)
{
    // A verse played twice: on the repeat bar 4 leads into the next chord with approach notes and bar 2 jumps an
    // octave; the song's last chord is held because there is no ending.
    const auto song =
        songOf ({section ("Verse", {chord ("C"), chord ("F"), chord ("G"), chord ("C"), chord ("F")}, 2)});
    // Both parts come from the same song, so a bar that differs shows what the natural player
    // changed.
    const auto natural = render (song, "rootFifth", true);
    const auto steady = render (song, "rootFifth", false);
    const double pass2 = 5 * 1920;

    // The first pass is not a repeat: bar 4 plays as written with the anticipation.
    EXPECT_EQ (notesFrom (natural, 3 * 1920, 4 * 1920), notesFrom (steady, 3 * 1920, 4 * 1920));

    const double bar4 = pass2 + 3 * 1920;
    // The fifth gives up its last quarter to two eighths that climb through 36 and 38 towards F at
    // 41. Each lasts 232 ticks, 8 short of a full eighth, with a fixed velocity.
    EXPECT_EQ (notesFrom (natural, bar4, bar4 + 1920), (std::vector<Note>{{bar4, bar4 + 960, 36, vel (90, 0)},
                                                                          {bar4 + 960, bar4 + 1440, 43, vel (84, 8)},
                                                                          {bar4 + 1440, bar4 + 1672, 36, 80},
                                                                          {bar4 + 1680, bar4 + 1912, 38, 84}}));
    EXPECT_EQ (notesFrom (steady, bar4, bar4 + 1920).back(), (Note{bar4 + 1680, bar4 + 1920, 41, vel (66, 14)}));

    const double bar2 = pass2 + 1920;
    EXPECT_EQ (notesFrom (natural, bar2, bar2 + 1920),
               (std::vector<Note>{{bar2, bar2 + 960, 41, vel (90, 0)},
                                  {bar2 + 960, bar2 + 1680, 53, vel (84, 8)},
                                  {bar2 + 1680, bar2 + 1920, 43, vel (66, 14)}}));

    const double last = pass2 + 4 * 1920;
    EXPECT_EQ (notesFrom (natural, last, last + 1920), (std::vector<Note>{{last, last + 1920, 41, 90}}));

    // With an ending set, the last chord is no longer held and its bar plays the plain pattern
    // again.
    auto ending = song;
    ending.endingStyle = "hold";
    EXPECT_EQ (notesFrom (render (ending, "rootFifth", true), last, last + 1920),
               notesFrom (steady, last, last + 1920));
}

TEST (BassPart, NaturalChorusIsLouder)
{
    // The chorus adds 5 on top of the step accent. Two chords are used because the natural player
    // would hold the last one, which leaves the first bar to show the pattern.
    const auto song = songOf ({section ("Chorus", {chord ("C"), chord ("C")})});
    const auto natural = render (song, "rootFifth", true);
    ASSERT_FALSE (natural.empty());
    EXPECT_EQ (natural[0], (Note{0, 960, 36, vel (90, 0) + 5}));
    EXPECT_EQ (natural[1], (Note{960, 1920, 43, vel (84, 8) + 5}));
}

// n counts usable pitches from the target: 0 takes the target or, if that is unusable, the next
// usable one below; negative values go further down, positive ones up. A scale tone a semitone
// from a chord tone is unusable. F at 41 touches E, so n = 0 gives 40, n = -1 skips D# for D at
// 38, and n = 1 skips F# for G at 43.
TEST (BassPart, ApproachNotes)
{
    std::array<bool, 12> cMajorTriad{};
    cMajorTriad[0] = cMajorTriad[4] = cMajorTriad[7] = true;

    struct Case
    {
        int target, n;
        int expected;
    };

    // Into F over C major in C: E is a chord tone, D a free scale tone, F and C# are not usable.
    const Case cases[] = {{41, 0, 40}, {41, -1, 38}, {41, -2, 36}, {41, 1, 43}, {41, 2, 45}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "target " << c.target << " n " << c.n);
        EXPECT_EQ (approachNote (c.target, c.n, 0, false, cMajorTriad), c.expected);
    }

    std::array<bool, 12> aMinorTriad{};
    aMinorTriad[9] = aMinorTriad[0] = aMinorTriad[4] = true;
    EXPECT_EQ (approachNote (43, 0, 9, true, aMinorTriad), 43) << "G is in A minor and next to no chord tone";
    // F at 41 is in the key but touches the chord tone E, so the search goes on down to 40.
    EXPECT_EQ (approachNote (42, 0, 9, true, aMinorTriad), 40) << "F# is outside A minor";
}

TEST (BassPart, BadInputGivesSensibleParts)
{
    EXPECT_TRUE (makeBassPart ({}, styleWith ("rootFifth"), false, nullptr).empty());

    const auto song = songOf ({section ("V", {chord ("C")})});
    EXPECT_TRUE (render (song, "off").empty());
    EXPECT_EQ (render (song, "noSuchPattern"), render (song, "rootFifth"));

    // The unknown root with a negative length and the slot of length zero add no note and move no
    // time, so the third slot starts at tick 0. Passing the song turns the natural player on,
    // which is why the three patterns agree on one held note.
    ChordTimeline broken (3);
    broken[0].note = "H";
    broken[0].lengthBeats = -4.0;
    broken[1].note = "C";
    broken[1].lengthBeats = 0.0;
    broken[2].note = "C";
    broken[2].lengthBeats = 4.0;
    for (const auto* id : {"rootFifth", "walk", "twoStep"})
    {
        SCOPED_TRACE (id);
        const auto notes = notesOf (makeBassPart (broken, styleWith (id), false, &song));
        ASSERT_EQ (notes.size(), 1u) << "only the last slot sounds, as the held last note";
        EXPECT_EQ (notes[0], (Note{0, 1920, 36, 90}));
    }
}

class BassPartUserPatterns : public test::UserRegistryTest
{
};

TEST_F (BassPartUserPatterns, UserPatternsTakePrecedenceAndMissingCodesReadTheAnchor)
{
    // A user pattern hides the built-in one of the same name. This one has three steps but one
    // code, so the first note is 36 + 12 = 48 and the other two use the anchor, 36.
    UserBassPattern mine;
    mine.name = "rootFifth";
    mine.steps = {0, 4, 8};
    mine.degs = {12};
    setUserBassPatterns ({mine});

    const auto notes = render (songOf ({section ("V", {chord ("C")})}), "rootFifth");
    EXPECT_EQ (notes, (std::vector<Note>{
                          {0, 480, 48, vel (90, 0)}, {480, 960, 36, vel (84, 4)}, {960, 1920, 36, vel (84, 8)}}));
}

TEST_F (BassPartUserPatterns, LongUserPatternsAreCutToTheHalfBarIn12_8)
{
    // A 12/8 half holds 12 steps. Step 0 fills the first half up to that border; steps 12 and 18
    // are played in the second half as steps 0 and 6, at ticks 1440 and 2160.
    UserBassPattern mine;
    mine.name = "mine";
    mine.steps = {0, 12, 18};
    mine.degs = {0, 7, 4};
    setUserBassPatterns ({mine});

    const auto notes = render (songOf ({section ("V", {chord ("C")})}, 6, true), "mine");
    EXPECT_EQ (notes, (std::vector<Note>{
                          {0, 1440, 36, vel (90, 0)}, {1440, 2160, 43, vel (90, 0)}, {2160, 2880, 40, vel (84, 6)}}));
}
} // namespace riffmill
