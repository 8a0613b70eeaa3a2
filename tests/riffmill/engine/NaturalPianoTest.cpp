/*
 * Runs applyNaturalPiano on piano lanes and checks both of its results: the notes it changes in
 * place and the pedal changes it writes. Most tests build a song with sectionOf and songOf, send
 * hand-written notes through play, and compare exact ticks, pitches and velocities with what comes
 * back. The tests on NaturalPianoFromThePart start from the output of makePianoPart instead and
 * check general rules such as repeatability, ranges and pedal order. Ticks count 480 to a quarter
 * note, so a bar of four beats is 1920 ticks.
 */
#include "riffmill/engine/NaturalPiano.h"

#include "riffmill/engine/PianoPart.h"

#include "PianoTestNotes.h"
#include "UserRegistryGuard.h"

#include <gtest/gtest.h>

namespace riffmill
{
namespace
{
using test::PianoNote;
using Notes = test::PianoNotes;
using test::sorted;
using test::operator+;
using Pedal = std::vector<TimedValue>;

std::ostream& operator<< (std::ostream& os, const TimedValue& v)
{
    return os << "(" << v.tick << "," << v.value << ")";
}

// Builds a section with one default-length chord per root. A negative punchAt leaves every chord
// without a punch; otherwise it is a zero-based index that must be smaller than the number of
// roots, since it is used directly to reach into the chord list.
Section sectionOf (const char* id, std::initializer_list<const char*> roots, int repeats = 1, int punchAt = -1)
{
    Section s;
    s.id = id;
    s.repeats = repeats;
    for (const auto* root : roots)
    {
        Chord c;
        c.note = root;
        s.chords.add (c);
    }
    // The chords must already be in the list here, because getReference hands out an existing
    // element to be changed in place.
    if (punchAt >= 0)
        s.chords.getReference (punchAt).punch = 1;
    return s;
}

Song songOf (std::initializer_list<Section> sections)
{
    Song song;
    for (const auto& s : sections)
        song.sections.add (s);
    song.player = 1;
    return song;
}

// Keeps both outputs of one run together, so that a test can compare the notes and the pedal
// separately.
struct Result
{
    Notes notes;
    Pedal pedal;
};

// Converts the notes to lane events, lets applyNaturalPiano edit that local copy, and converts
// them back. The caller's lane stays as written, and the pedal list starts empty, so everything in
// it comes from this one call.
Result play (const Song& song, const Notes& lane)
{
    auto events = test::laneOf (lane);
    Pedal pedal;
    applyNaturalPiano (events, pedal, makeChordTimeline (song), song);
    return {test::pianoNotesOf (events), pedal};
}

/** The same notes a number of ticks later. */
Notes shifted (Notes notes, double ticks)
{
    for (auto& n : notes)
    {
        n.start += ticks;
        n.end += ticks;
    }
    return notes;
}

/** Pedal changes of chords that each take a whole bar: pressed 50 ticks into a chord, released 10 before the next. */
Pedal pedalPerBar (int bars)
{
    // With two bars the list is 50 down, 1910 up, 1970 down, 3840 up. The last release falls
    // exactly on the end of the song, not 10 ticks before it, because no chord follows.
    Pedal pedal{{50, 127}};
    for (int b = 1; b < bars; ++b)
    {
        pedal.push_back ({1920.0 * b - 10, 0});
        pedal.push_back ({1920.0 * b + 50, 127});
    }
    pedal.push_back ({1920.0 * bars, 0});
    return pedal;
}

/** One bar of an arpeggio in quarter notes: C E G C. */
Notes quarterArpeggio (double barStart, int velocity)
{
    Notes notes;
    const int pitches[] = {60, 64, 67, 72};
    // Each note ends exactly where the next begins, so later changes of an end in the expected
    // values come from the code under test and not from gaps in the input.
    for (int j = 0; j < 4; ++j)
        notes.push_back ({barStart + 480.0 * j, barStart + 480.0 * (j + 1), pitches[j], velocity, 1});
    return notes;
}
} // namespace

TEST (NaturalPiano, EmptyLaneOrTimelineIsLeftAlone)
{
    const auto song = songOf ({sectionOf ("Verse", {"C"})});
    // Both calls below share this list, so the check at the end shows that neither the empty lane
    // nor the empty timeline adds a pedal change.
    Pedal pedal;

    LaneEvents none;
    applyNaturalPiano (none, pedal, makeChordTimeline (song), song);
    EXPECT_TRUE (none.empty());

    const auto lane = test::laneOf ({{0, 480, 60, 70, 1}});
    auto events = lane;
    applyNaturalPiano (events, pedal, {}, song);
    EXPECT_EQ (events, lane);
    EXPECT_TRUE (pedal.empty());
}

TEST (NaturalPiano, ChordsSpreadFiguresGrowLouderAndThePedalFollowsTheChord)
{
    // The last number of a note decides its treatment here: notes marked 0 can be spread as a
    // chord, and the note marked 1 gains 4 in velocity, from 70 to 74.
    const auto result =
        play (songOf ({sectionOf ("Bridge", {"C"})}), {
                                                          {0, 1920, 60, 68, 0},
                                                          {0, 1920, 67, 68, 0},
                                                          {11, 1920, 64, 68, 0}, // within 12 ticks: the same chord
                                                          {12, 1920, 48, 50, 0}, // 12 ticks later: a chord of its own
                                                          {960, 1440, 52, 60, 0},
                                                          {965, 1440, 55, 60, 0}, // two notes are not spread
                                                          {480, 960, 72, 70, 1},
                                                      });

    // A spread adds 7 ticks per chord tone from the bottom up, on top of each note's own start: 64
    // moves from 11 to 18 and 67 from 0 to 14. The upper tones lose 6 in velocity, the lowest
    // keeps its own, and no end moves.
    EXPECT_EQ (result.notes, sorted ({
                                 {0, 1920, 60, 68, 0},
                                 {18, 1920, 64, 62, 0},
                                 {14, 1920, 67, 62, 0},
                                 {12, 1920, 48, 50, 0},
                                 {960, 1440, 52, 60, 0},
                                 {965, 1440, 55, 60, 0},
                                 {480, 960, 72, 74, 1},
                             }));
    EXPECT_EQ (result.pedal, pedalPerBar (1));
}

TEST (NaturalPiano, PunchBarIsLeftAloneAndThePedalLiftsBeforeIt)
{
    // This bar mixes a three-note chord with a note marked 1. Elsewhere the chord would be spread
    // and the single note would grow louder, so finding all four unchanged shows that a punch
    // switches off both changes.
    const Notes punchBar = {
        {1920, 3840, 59, 96, 0}, {1920, 3840, 62, 96, 0}, {1920, 3840, 67, 96, 0}, {1920, 2400, 71, 70, 1}};

    Notes lane = {{0, 1920, 60, 68, 0}, {0, 1920, 64, 68, 0}, {0, 1920, 67, 68, 0}};
    lane.insert (lane.end(), punchBar.begin(), punchBar.end());

    // The punch index 1 is the G chord, which fills ticks 1920 to 3840.
    const auto result = play (songOf ({sectionOf ("Verse", {"C", "G", "F"}, 1, 1)}), lane);

    Notes expected = {{0, 1920, 60, 68, 0}, {7, 1920, 64, 62, 0}, {14, 1920, 67, 62, 0}};
    expected.insert (expected.end(), punchBar.begin(), punchBar.end());
    EXPECT_EQ (result.notes, sorted (expected));
    // The pedal goes up at 1910 and stays up through the whole punch bar. It comes down again at
    // 3890, 50 ticks into the F chord, which has no notes of its own here but still gets its
    // pedal.
    EXPECT_EQ (result.pedal, (Pedal{{50, 127}, {1910, 0}, {3890, 127}, {5760, 0}}));
}

TEST (NaturalPiano, FourBarVerseHoldsItsSecondBarAndWritesNoWalk)
{
    // Eighth notes C E G C C E G C in every bar, each a little softer than the one before.
    Notes lane;
    const int pitches[] = {60, 64, 67, 72, 60, 64, 67, 72};
    for (int bar = 0; bar < 4; ++bar)
        for (int j = 0; j < 8; ++j)
            lane.push_back ({1920.0 * bar + 240 * j, 1920.0 * bar + 240 * (j + 1), pitches[j], 80 - 5 * j, 1});

    // The falling velocities make the averaging visible in the held bar: its three dropped notes
    // have 59, 54 and 49 after the gain of 4, which average 54, and taking off 8 gives 46.
    const auto result = play (songOf ({sectionOf ("Verse", {"C", "C", "C", "C"})}), lane);

    // Bar 1 stops its figure after a second's worth of notes before the bar's end (at 100 BPM, 800 ticks) and rings
    // the dropped tones as one chord, softer by 8 than their average; the kept notes of those tones make way.
    const Notes heldBar = {
        {1920, 3720, 60, 84, 1}, {2160, 3115, 64, 79, 1}, {2400, 3115, 67, 74, 1}, {2640, 3115, 72, 69, 1},
        {2880, 3720, 60, 64, 1}, {3120, 3720, 64, 46, 1}, {3126, 3720, 67, 46, 1}, {3132, 3720, 72, 46, 1},
    };

    Notes expected;
    for (int bar = 0; bar < 4; ++bar)
    {
        if (bar == 1)
        {
            expected.insert (expected.end(), heldBar.begin(), heldBar.end());
            continue;
        }
        // Outside the held bar the only change is the gain of 4 in velocity, which is why the
        // formula starts from 84 instead of 80.
        for (int j = 0; j < 8; ++j)
            expected.push_back ({1920.0 * bar + 240 * j, 1920.0 * bar + 240 * (j + 1), pitches[j], 84 - 5 * j, 1});
    }

    EXPECT_EQ (result.notes, sorted (expected)); // the last bar of the pass has no walk
    EXPECT_EQ (result.pedal, pedalPerBar (4));
}

TEST (NaturalPiano, RepeatedVerseWalksHoldsAndClimbs)
{
    Notes lane;
    for (int bar = 0; bar < 16; ++bar)
    {
        const auto arp = quarterArpeggio (1920.0 * bar, 70);
        lane.insert (lane.end(), arp.begin(), arp.end());
    }

    // Eight chords played twice give sixteen bars. Bars 0 to 7 are the first pass and bars 8 to 15
    // the second, so bar 12 is bar 4 of the second pass.
    const auto result = play (songOf ({sectionOf ("Verse", {"C", "C", "C", "C", "C", "C", "C", "C"}, 2)}), lane);
    // Cuts one bar out of the whole result by its zero-based index. The ticks stay absolute, which
    // is why the expected bars are shifted to their place.
    const auto bar = [&result] (int index)
    { return test::notesBetween (result.notes, 1920.0 * index, 1920.0 * (index + 1)); };

    // First pass, bar 3: the figure's last beat gives way to two approach notes into bar 4's first note (C).
    EXPECT_EQ (bar (3), shifted ({{0, 480, 60, 74, 1},
                                  {480, 960, 64, 74, 1},
                                  {960, 1440, 67, 74, 1},
                                  {1440, 1680, 55, 70, 1},
                                  {1680, 1920, 57, 76, 1}},
                                 1920 * 3));

    // The held bar is bar 5 on the first pass and bar 2 on the second.
    const Notes held = {{0, 1800, 60, 74, 1}, {480, 1800, 64, 74, 1}, {960, 1800, 67, 74, 1}, {1440, 1800, 72, 66, 1}};
    EXPECT_EQ (bar (5), shifted (held, 1920 * 5));
    EXPECT_EQ (bar (10), shifted (held, 1920 * 10));

    // The second pass moves bars 4 and 5 up one chord tone and writes no figure walk.
    const Notes climbed = {{0, 480, 64, 74, 1}, {480, 960, 67, 74, 1}, {960, 1440, 72, 74, 1}, {1440, 1920, 76, 74, 1}};
    EXPECT_EQ (bar (12), shifted (climbed, 1920 * 12));
    EXPECT_EQ (bar (13), shifted (climbed, 1920 * 13));
    EXPECT_EQ (bar (11), quarterArpeggio (1920 * 11, 74));
    EXPECT_EQ (bar (4), quarterArpeggio (1920 * 4, 74));

    EXPECT_EQ (result.pedal, pedalPerBar (16));
}

TEST (NaturalPiano, LeftHandWalksIntoTheNextPhraseWithoutAFigure)
{
    Notes lane;
    // The lowest pitch of each row is the left hand's note. Every note is marked 0 below, so the
    // lane has no figure, and five bars let the fourth one end a phrase with another still to
    // come.
    const std::vector<std::vector<int>> chords = {
        {48, 60, 64, 67}, {48, 60, 64, 67}, {48, 60, 64, 67}, {48, 60, 64, 67}, {53, 60, 65, 69}};
    for (size_t b = 0; b < chords.size(); ++b)
        for (const int p : chords[b])
            lane.push_back ({1920.0 * b, 1920.0 * (b + 1), p, 60, 0});

    const auto result = play (songOf ({sectionOf ("Verse", {"C", "C", "C", "C", "F"})}), lane);

    // From C (48) to F (53): the left hand steps in from a scale tone below, D (50).
    EXPECT_EQ (test::notesBetween (result.notes, 5760, 7680), shifted ({{0, 1920, 48, 60, 0},
                                                                        {7, 1920, 60, 54, 0},
                                                                        {14, 1920, 64, 54, 0},
                                                                        {21, 1920, 67, 54, 0},
                                                                        {1440, 1920, 50, 60, 0}},
                                                                       5760));
    EXPECT_EQ (
        test::notesBetween (result.notes, 7680, 9600),
        shifted ({{0, 1920, 53, 60, 0}, {7, 1920, 60, 54, 0}, {14, 1920, 65, 54, 0}, {21, 1920, 69, 54, 0}}, 7680));
}

TEST (NaturalPiano, ChorusGetsBusierAndClimbsInItsMiddle)
{
    Notes lane;
    for (int b = 0; b < 4; ++b)
    {
        lane.push_back ({1920.0 * b, 1920.0 * b + 960, 60, 70, 1});
        lane.push_back ({1920.0 * b + 960, 1920.0 * (b + 1), 64, 70, 1});
    }

    const auto result = play (songOf ({sectionOf ("Chorus", {"C", "C", "C", "C"})}), lane);

    // The added note at 1440 repeats the pitch of the half note halfway through it and is 6
    // softer, 68 against 74. The half note keeps its full length, so the two overlap.
    const Notes busy = {{0, 960, 60, 74, 1}, {960, 1920, 64, 74, 1}, {1440, 1920, 64, 68, 1}};
    // The third bar is busy and also climbs, so 60 and 64 become 64 and 67 and the added note
    // follows to 67. The fourth bar gets neither change, only the gain in velocity.
    const Notes expected = busy + shifted (busy, 1920) +
                           Notes{{3840, 4800, 64, 74, 1}, {4800, 5760, 67, 74, 1}, {5280, 5760, 67, 68, 1}} +
                           Notes{{5760, 6720, 60, 74, 1}, {6720, 7680, 64, 74, 1}};
    EXPECT_EQ (result.notes, sorted (expected));
}

TEST (NaturalPiano, NextSectionsChordIsPushedInEarly)
{
    // The section changes at 3840 and the push is 240 ticks, so the new chord sounds from 3600.
    // The input places notes before, inside and after that window to separate the cases.
    const auto result = play (songOf ({sectionOf ("Verse", {"C", "C"}), sectionOf ("Bridge", {"G"})}),
                              {
                                  {1920, 3840, 48, 60, 0},
                                  {2400, 3840, 64, 60, 1},
                                  {3600, 3840, 67, 60, 1}, // starts in the push: dropped
                                  {3840, 5760, 43, 60, 0}, // low notes stay on the beat
                                  {3840, 5760, 59, 60, 0},
                                  {3840, 5760, 62, 60, 0},
                                  {3840, 5760, 67, 60, 0},
                                  {4000, 4400, 71, 60, 1}, // not at the chord's start: stays
                              });

    // The upper chord tones move 240 ticks earlier at both ends, from 3840-5760 to 3600-5520, and
    // are then spread by 7. The figure note 64 is cut at 3600 to make way, while the low 48 keeps
    // its end at 3840.
    EXPECT_EQ (result.notes, sorted ({
                                 {1920, 3840, 48, 60, 0},
                                 {2400, 3600, 64, 64, 1},
                                 {3840, 5760, 43, 60, 0},
                                 {3600, 5520, 59, 60, 0},
                                 {3607, 5520, 62, 54, 0},
                                 {3614, 5520, 67, 54, 0},
                                 {4000, 4400, 71, 64, 1},
                             }));

    // The pedal lifts 10 ticks before the pushed chord and goes down 50 ticks after its written start.
    EXPECT_EQ (result.pedal, (Pedal{{50, 127}, {1910, 0}, {1970, 127}, {3590, 0}, {3890, 127}, {5760, 0}}));
}

TEST (NaturalPiano, NotesForeignToTheNextChordStopSoonAfterIt)
{
    // All three notes sound across the change from C to F at 1920. Pitch 72 is a C and belongs to
    // the F chord, while 64 is an E and does not.
    const auto result = play (songOf ({sectionOf ("Verse", {"C", "F"})}), {
                                                                              {1800, 2400, 64, 60, 1},
                                                                              {1800, 2400, 72, 60, 1},
                                                                              {1900, 2400, 67, 60, 1},
                                                                          });

    // The E stops 40 ticks into the new chord. The G at 1900 is no tone of F either, yet it keeps
    // its length: it starts just 20 ticks before the change, against 120 for the E.
    EXPECT_EQ (result.notes, sorted ({{1800, 1960, 64, 64, 1}, {1800, 2400, 72, 64, 1}, {1900, 2400, 67, 64, 1}}));
    EXPECT_EQ (result.pedal, pedalPerBar (2));
}

class NaturalPianoFromThePart : public test::UserRegistryTest
{
};

TEST_F (NaturalPianoFromThePart, WholeSongsStayWellFormedAndRepeatable)
{
    // Each id selects another piano pattern, so the same rules are checked on parts of different
    // shape. The song mixes a repeated verse, a chorus and a bridge that ends in a punch.
    for (const auto* id : {"arpUp", "block", "ballad", "handsBallad", "sixEightBroken", "comp"})
    {
        SCOPED_TRACE (id);

        auto song = songOf ({sectionOf ("Verse", {"C", "A", "F", "G", "C", "A", "F", "G"}, 2),
                             sectionOf ("Chorus", {"F", "G", "C", "C", "F", "G", "C", "C"}),
                             sectionOf ("Bridge", {"D", "G"}, 1, 1)});
        song.songLanePatterns.piano = id;
        song.looseness = 80;

        const auto timeline = makeChordTimeline (song);
        const auto steady = makePianoPart (timeline, resolveStyle (song), false);

        auto events = steady;
        Pedal pedal;
        applyNaturalPiano (events, pedal, timeline, song);

        // The second run starts from the untouched part again, because applyNaturalPiano edits its
        // input and a run on its own output would apply the changes twice. Equal results show that
        // no state or fresh randomness carries over between runs.
        auto again = steady;
        Pedal pedalAgain;
        applyNaturalPiano (again, pedalAgain, timeline, song);
        EXPECT_EQ (events, again);
        EXPECT_EQ (pedal, pedalAgain);
        // Without this check a call that did nothing would pass the comparison above.
        EXPECT_NE (events, steady);

        double previous = 0.0;
        for (const auto& n : test::pianoNotesOf (events))
        {
            EXPECT_GE (n.start, previous);
            // However much a note is cut or moved, at least 10 ticks of it must remain.
            EXPECT_GE (n.end, n.start + 10);
            EXPECT_TRUE (n.velocity >= 1 && n.velocity <= 127) << n;
            EXPECT_TRUE (n.pitch >= 0 && n.pitch <= 127) << n;
            previous = n.start;
        }

        // The loop below would pass on an empty list without checking a thing, so the list must
        // have entries first.
        ASSERT_FALSE (pedal.empty());
        for (size_t i = 0; i < pedal.size(); ++i)
        {
            // Presses sit at even positions and releases at odd ones, so the list starts with the
            // pedal going down and never presses or releases twice in a row.
            EXPECT_EQ (pedal[i].value, i % 2 == 0 ? 127 : 0) << i;
            if (i > 0)
                EXPECT_GE (pedal[i].tick, pedal[i - 1].tick) << i;
        }
    }
}

TEST_F (NaturalPianoFromThePart, TwelveEightHalvesKeepThePedalDown)
{
    auto song = songOf ({sectionOf ("Verse", {"C", "F"})});
    // Six beats of 480 ticks make a bar of 2880, so the chord changes at 2880 and the song ends at
    // 5760.
    song.beatsPerBar = 6;
    song.compound = true;
    song.songLanePatterns.piano = "block";

    const auto timeline = makeChordTimeline (song);
    auto events = makePianoPart (timeline, resolveStyle (song), false);
    Pedal pedal;
    applyNaturalPiano (events, pedal, timeline, song);

    // The second half of each bar continues its chord: no pedal change there.
    EXPECT_EQ (pedal, (Pedal{{50, 127}, {2870, 0}, {2930, 127}, {5760, 0}}));
}
} // namespace riffmill
