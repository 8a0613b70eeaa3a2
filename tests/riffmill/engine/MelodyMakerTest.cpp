/*
 * Checks the seeded melody writer layer by layer: random draws and weighted picks, bar rhythms,
 * phrase endings, allowed pitches and the harmony grid, then complete melodies. Grids and rhythms
 * count in eighth-note steps while written notes count in sixteenths, which is why factors of two
 * appear between them. Small songs are built from chord lists, and one shared rule checker judges
 * the finished notes. Other tests pin exact output for known seeds; since all choices come from
 * one random sequence, an added, dropped or reordered draw shifts what follows it.
 */
#include "riffmill/engine/MelodyMaker.h"

#include "riffmill/engine/ChordVocabulary.h"
#include "riffmill/model/ChordNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <set>

using namespace riffmill;

namespace
{
// A fraction of 0 without the split flag makes a chord last a whole bar; with the flag it lasts
// half a bar.
struct ChordEntry
{
    const char* note;
    const char* quality;
    double fraction = 0.0;
    bool split = false;
};

// Copies the entries in order and leaves the remaining chord fields at their defaults.
Section sectionOf (const juce::String& id, std::initializer_list<ChordEntry> chords)
{
    Section section;
    section.id = id;
    for (const auto& c : chords)
    {
        Chord chord;
        chord.note = c.note;
        chord.quality = c.quality;
        chord.barFraction = c.fraction;
        chord.split = c.split;
        section.chords.add (chord);
    }
    return section;
}

/** A nine-bar verse in C with a bar split in halves: the melody tests' common song. */
Section verseInC()
{
    // The two half-bar chords share the seventh bar, so these nine chords fill eight bars.
    return sectionOf ("Verse", {{"C", "maj"},
                                {"A", "min"},
                                {"F", "maj"},
                                {"G", "dom7"},
                                {"C", "maj"},
                                {"E", "min"},
                                {"F", "maj", 0.5},
                                {"G", "maj", 0.5},
                                {"C", "maj"}});
}

// Builds a song with a single section, so index 0 is the one to ask for. Compound meters give
// their beats in quarters: 6/8 is 3 beats with the flag set, 12/8 is 6.
Song songOf (int beatsPerBar, bool compound, const juce::String& key, const juce::String& mode, Section section)
{
    Song song;
    song.beatsPerBar = beatsPerBar;
    song.compound = compound;
    song.key = key;
    song.mode = mode;
    song.sections.add (std::move (section));
    return song;
}

// Writes each note as (offset,length) in eighth steps, so a failing rhythm reads like the expected
// texts in the tables.
std::string describe (const RhythmCell& rhythm)
{
    std::string out;
    for (const auto& [offset, length] : rhythm)
        out += "(" + std::to_string (offset) + "," + std::to_string (length) + ")";
    return out;
}

/** The register the maker writes a section in, as MIDI notes. */
std::pair<int, int> registerOf (const juce::String& sectionId, int range)
{
    // The role name drops case and a trailing number, so "Chorus 2" is centred on 75 like any
    // chorus.
    const auto name = melodyRoleName (sectionId);
    const int centre = (name.contains ("chorus") || name.contains ("hook") || name.contains ("refrain")) ? 75
                       : (name.contains ("bridge") || name.contains ("middle"))                          ? 72
                                                                                                         : 71;
    // The span counts semitones to either side: a verse with range 1 runs from 71 - 7 = 64 to 71 +
    // 7 = 78.
    const int span = range <= 0 ? 5 : range == 1 ? 7 : 10;
    return {centre - span, centre + span};
}

/** Checks the rules every written melody keeps: the section's grid and length, the register, chord tones on
    strong steps and only unclashing scale tones elsewhere, and a phrase-end rhythm in a closing bar. */
void expectMelodyRules (const Song& song, int index, const MelodyOptions& options, const juce::Array<MelodyNote>& notes)
{
    // The index must name an existing section, as it is used here before anything is checked.
    const auto& section = song.sections.getReference (index);
    const auto grid = harmonyTimeline (song, section);
    const int stepsPerBar = grid.stepsPerBar();
    const int keyClass = noteIndex (song.key);
    const auto scale = melodyScaleMarks (keyClass, isMinorMode (song.mode));
    // The range is clamped as the maker clamps it, so wild options are judged by the register they
    // end up in.
    const auto [low, high] = registerOf (section.id, juce::jlimit (0, 2, options.range));

    // An empty melody ends this helper only; the calling test goes on with its next case.
    ASSERT_FALSE (notes.isEmpty());

    int previousEnd = 0;
    for (const auto& note : notes)
    {
        SCOPED_TRACE ("note at " + std::to_string (note.start));
        // Notes count in sixteenths, so a start on the eighth grid is an even number.
        EXPECT_EQ (note.start % 2, 0) << "starts on the eighth-note grid";
        EXPECT_EQ (note.length % 2, 0);
        EXPECT_GE (note.length, 2);
        EXPECT_GE (note.start, previousEnd) << "notes never overlap";
        // The grid's total is in eighths and has to be doubled to compare with a note's end.
        EXPECT_LE (note.start + note.length, 2 * grid.totalSteps) << "notes stay inside the section";
        previousEnd = note.start + note.length;

        // A stored pitch is relative to the key's root in the octave from MIDI 72: in D a pitch of
        // 0 is 74, and -3 is 71.
        const int pitch = note.pitch + keyClass + 72;
        EXPECT_GE (pitch, low);
        EXPECT_LE (pitch, high);

        const int step = note.start / 2;
        // Each fourth step of a bar is strong, and so is a note lasting three steps or more
        // wherever it starts. In 4/4 a one-step note on step 5 is weak, while one on step 4 is
        // strong.
        const bool strong = (step % stepsPerBar) % 4 == 0 || note.length / 2 >= 3;
        EXPECT_TRUE (melodyPitchAllowed (scale, segmentAt (grid, step), pitch, strong))
            << "pitch " << pitch << (strong ? " on a strong step" : " on a weak step");
    }

    // A closing bar of whole bars holds one of the two phrase-end shapes.
    const int bars = (grid.totalSteps + stepsPerBar - 1) / stepsPerBar;
    if (bars >= 2 && grid.totalSteps % stepsPerBar == 0)
    {
        // The start of the last bar in sixteenths: eight bars of 4/4 give 2 * 8 * 7 = 112.
        const int lastBar = 2 * stepsPerBar * (bars - 1);
        RhythmCell closing;
        for (const auto& note : notes)
            if (note.start >= lastBar)
                closing.emplace_back ((note.start - lastBar) / 2, note.length / 2);

        // The held shape leaves the last two steps of the bar silent where the bar is long enough:
        // (0,6) in 4/4, but (0,2) in 2/4.
        const RhythmCell held{{0, std::max (stepsPerBar - 2, 2)}};
        // The split shape also ends two steps early, (0,2)(2,4) in 4/4. Below six steps nothing
        // would be left for its second note, hence the meter test in the check.
        const RhythmCell split{{0, 2}, {2, stepsPerBar - 4}};
        EXPECT_TRUE (closing == held || (stepsPerBar >= 6 && closing == split)) << describe (closing);
    }
}
} // namespace

// Pins the generator itself, because the melodies of all seeds rest on it. The float is close to
// the raw bits divided by 2 to the power of 32: 3143714957 gives about 0.73195.
TEST (MelodyMaker, RandomSequenceFromKnownSeeds)
{
    struct Case
    {
        std::int64_t seed;
        std::uint32_t bits[3];
        float values[3];
    };
    const Case cases[] = {
        {0, {0u, 4232237u, 178803790u}, {0.0f, 0.0009853945f, 0.041631002f}},
        {1, {384748u, 3143714957u, 3745583449u}, {8.958112e-05f, 0.7319532f, 0.8720866f}},
        {12345, {454757875u, 3428499331u, 68972694u}, {0.10588157f, 0.7982597f, 0.016058957f}},
        {-1, {4294582547u, 1159716813u, 906991427u}, {0.9999104f, 0.27001762f, 0.2111754f}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.seed);
        // Two generators from one seed let the raw and the float sequence advance side by side.
        MelodyRandom bits (c.seed), values (c.seed);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (bits.nextBits(), c.bits[i]);
            EXPECT_FLOAT_EQ (values.next(), c.values[i]);
        }
        // Equal states show that drawing a float uses up exactly one draw of raw bits.
        EXPECT_EQ (bits.state, values.state);
        EXPECT_LT (bits.state, std::uint64_t (1) << 48);
    }

    // The seed 0 steps to state 11 and the value 0, so a pick takes the first index of positive weight.
    MelodyRandom zero (0);
    // The leading zero weights are skipped even though the value drawn is 0.
    EXPECT_EQ (weightedPick (zero, {0.0f, 0.0f, 2.0f, 5.0f}), 2);
    EXPECT_EQ (zero.state, 11u);

    // Weights summing to nothing pick the first index without a draw.
    MelodyRandom untouched (99);
    EXPECT_EQ (weightedPick (untouched, {0.0f, 0.0f}), 0);
    EXPECT_EQ (weightedPick (untouched, {}), 0);
    // Comparing with a fresh generator of the same seed proves that neither call above took a
    // draw.
    EXPECT_EQ (untouched.state, MelodyRandom (99).state);

    // Every pick lands on a positive weight.
    MelodyRandom random (7);
    for (int i = 0; i < 2000; ++i)
    {
        const int picked = weightedPick (random, {0.0f, 1.0f, 0.0f, 3.0f, 0.0f});
        ASSERT_TRUE (picked == 1 || picked == 3) << picked;
    }
}

// Compares known rhythms first, then takes random ones apart again to find the cells they were
// built from. A bar is cut into windows of four steps, and a remainder of two steps gets a tail
// cell: 14 steps make three cells and one tail.
TEST (MelodyMaker, BarRhythmsAreBuiltFromCellsPerMeter)
{
    struct Case
    {
        int stepsPerBar; // 2/4, 3/4 and 6/8, 4/4, 7/4
        int cells;
        int tails;
        const char* golden[3]; // seed 2024: (style 1, busy 1), (style 0, busy 2), (style 2, busy 0)
    };
    const Case cases[] = {
        {4, 1, 0, {"(0,2)(2,2)", "(0,3)(3,1)", "(0,4)"}},
        {6, 1, 1, {"(0,2)(2,2)(4,2)", "(0,3)(3,1)(4,1)(5,1)", "(0,4)(4,2)"}},
        {8, 2, 0, {"(0,2)(2,2)(4,3)(7,1)", "(0,3)(3,1)(4,1)(5,1)(6,2)", "(0,4)(4,2)"}},
        {14,
         3,
         1,
         {"(0,2)(2,2)(4,3)(7,1)(8,1)(9,3)(12,1)(13,1)", "(0,3)(3,1)(4,1)(5,1)(6,2)(8,1)(9,1)(10,1)(11,1)(12,1)(13,1)",
          "(0,4)(4,2)"}},
    };
    // The three numbers are style, busy and range; the range has no part in a rhythm's table
    // entry.
    const MelodyOptions goldenOptions[] = {{1, 1, 1}, {0, 2, 1}, {2, 0, 1}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stepsPerBar);
        for (int g = 0; g < 3; ++g)
        {
            // A fresh generator for each option set keeps one expected text from depending on the
            // draws of another.
            MelodyRandom random (2024);
            EXPECT_EQ (describe (melodyRhythm (goldenOptions[g], c.stepsPerBar, random)), c.golden[g]);
        }

        for (int style = 0; style < 3; ++style)
            for (int busy = 0; busy < 3; ++busy)
                for (std::int64_t seed = 0; seed < 60; ++seed)
                {
                    MelodyRandom random (seed * 7919);
                    const MelodyOptions options{style, busy, 1};
                    const auto rhythm = melodyRhythm (options, c.stepsPerBar, random);

                    // One draw per cell and tail.
                    MelodyRandom expected (seed * 7919);
                    // Replays the expected number of draws, so that the final state reveals one
                    // too many or too few.
                    for (int i = 0; i < c.cells + c.tails; ++i)
                        expected.next();
                    ASSERT_EQ (random.state, expected.state);

                    // Each window holds exactly one cell, and only a cell the busy level gives weight to.
                    const std::set<int> banned = busy == 0   ? std::set<int>{4, 5, 6}
                                                 : busy == 2 ? std::set<int>{0, 9}
                                                             : std::set<int>{6};
                    // Window w covers the steps from 4 * w on. In a six-step bar, window 0 holds
                    // steps 0 to 3 and the tail holds steps 4 and 5.
                    for (int w = 0; w < c.cells + c.tails; ++w)
                    {
                        const bool tail = w == c.cells;
                        RhythmCell window;
                        // Offsets are moved back to the window's start, because the cell tables
                        // count from 0. In window 1, (6,2) becomes (2,2).
                        for (const auto& [offset, length] : rhythm)
                            if (offset >= 4 * w && offset < 4 * w + (tail ? 2 : 4))
                                window.emplace_back (offset - 4 * w, length);

                        // Stays -1 when no table cell matches, which the assertion after both
                        // branches turns into a failure.
                        int found = -1;
                        if (tail)
                        {
                            for (int i = 0; i < 3; ++i)
                                if (melodyTailCells()[(size_t)i] == window)
                                    found = i;
                            // Tail cells have their own numbering: busy 0 never uses tail cell 1,
                            // and busy 2 never uses tail cell 2.
                            EXPECT_FALSE ((busy == 0 && found == 1) || (busy == 2 && found == 2)) << found;
                        }
                        else
                        {
                            for (int i = 0; i < 10; ++i)
                                if (melodyBarCells()[(size_t)i] == window)
                                    found = i;
                            // The found number is an index into the bar cells, and so are the
                            // numbers in the banned set.
                            EXPECT_EQ (banned.count (found), 0u) << "cell " << found << " busy " << busy;
                        }
                        ASSERT_GE (found, 0) << describe (rhythm);
                    }
                }
    }

    // Seed 9107 draws two rest cells at busy 0; such a 4/4 bar becomes two quarter notes.
    MelodyRandom draws (9107);
    // Index 9, the rest cell, holds 3 of the total weight of 16. Checking both picks first makes
    // sure that the rhythm below really meets a bar of nothing but rests.
    const std::vector<float> busyZero{4, 4, 2, 1, 0, 0, 0, 1, 1, 3};
    ASSERT_EQ (weightedPick (draws, busyZero), 9);
    ASSERT_EQ (weightedPick (draws, busyZero), 9);
    // The first generator has already spent its draws, so the rhythm needs a new one from the same
    // seed.
    MelodyRandom rests (9107);
    EXPECT_EQ (describe (melodyRhythm ({2, 0, 1}, 8, rests)), "(0,2)(2,2)");
}

// Bars under six steps have just the held shape and take no draw. From six steps on, one draw
// compared with a limit that depends on the busy level chooses between split and held: 0.357 gives
// the split shape at busy 1 but the held one at busy 0.
TEST (MelodyMaker, PhraseEndRhythms)
{
    struct Case
    {
        int stepsPerBar;
        int busy;
        std::int64_t seed; // first draws: 0 -> 0.0, 3988 -> 0.357, 6979 -> 0.625
        const char* expected;
        bool draws;
    };
    // The busy values -3 and 9 lie outside the range of 0 to 2 and must behave like its ends.
    const Case cases[] = {
        {4, 1, 0, "(0,2)", false},     {5, 2, 0, "(0,3)", false},      {2, 0, 0, "(0,2)", false},
        {8, 1, 0, "(0,2)(2,4)", true}, {8, 0, 0, "(0,2)(2,4)", true},  {8, 1, 3988, "(0,2)(2,4)", true},
        {8, 0, 3988, "(0,6)", true},   {8, 2, 6979, "(0,6)", true},    {6, 2, 3988, "(0,2)(2,2)", true},
        {14, 1, 6979, "(0,12)", true}, {12, -3, 3988, "(0,10)", true}, {12, 9, 3988, "(0,2)(2,8)", true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.stepsPerBar) + " busy " + std::to_string (c.busy));
        MelodyRandom random (c.seed);
        EXPECT_EQ (describe (phraseEndRhythm (c.stepsPerBar, c.busy, random)), c.expected);
        // A changed state is the sign that a draw was taken, so this checks the draw count
        // together with the shape.
        EXPECT_EQ (random.state != MelodyRandom (c.seed).state, c.draws);
    }
}

// Strong places take chord tones only. Weak places also take scale tones, unless these lie a half
// step from a chord tone.
TEST (MelodyMaker, PitchesAllowedOverAChord)
{
    const auto scale = melodyScaleMarks (0, false);
    HarmonySegment cMajor;
    // Marks C, E and G by pitch class; the octave plays no part in the marks.
    cMajor.tones[0] = cMajor.tones[4] = cMajor.tones[7] = true;

    struct Case
    {
        int pitch;
        bool strong;
        bool weak;
    };
    const Case cases[] = {
        {64, true, true},   // E: chord tone
        {62, false, true},  // D: scale tone between chord tones
        {65, false, false}, // F: a half step above E
        {71, false, false}, // B: a half step below C
        {61, false, false}, // C#: outside the scale
        {69, false, true},  // A
        {-12, true, true},  // C below the keyboard still folds to C
        {-3, false, true},  // A
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pitch);
        EXPECT_EQ (melodyPitchAllowed (scale, cMajor, c.pitch, true), c.strong);
        EXPECT_EQ (melodyPitchAllowed (scale, cMajor, c.pitch, false), c.weak);
    }

    // The minor scale marks of A: A B C D E F G.
    const auto aMinor = melodyScaleMarks (9, true);
    // Seven marks in all, together with the seven classes tested below, leave no room for a wrong
    // one.
    EXPECT_EQ (std::count (aMinor.begin(), aMinor.end(), true), 7);
    for (const int pc : {9, 11, 0, 2, 4, 5, 7})
        EXPECT_TRUE (aMinor[(size_t)pc]) << pc;
}

// Follows chord lengths into spans of eighth steps. A section's own meter wins over the song's, -1
// means that it has none, and the result is held between 2 and 7 beats.
TEST (MelodyMaker, HarmonyGridOfASection)
{
    struct Case
    {
        const char* name;
        int songBeats;
        int sectionBeats;
        Section section;
        int beatsPerBar;
        int total;
        std::vector<std::pair<int, int>> spans;
        std::vector<int> roots;
    };
    // A chord's length is its fraction of the bar's steps: half of a 3/4 bar is 3 steps. The
    // fraction 0.01 of 8 steps leaves no step, so that chord vanishes, and the flat name after it
    // counts as C, root 0. A huge fraction is cut at 512 steps, while an infinite one falls back
    // to one bar.
    const Case cases[] = {
        {"3/4 halves", 3, -1, sectionOf ("A", {{"C", "maj", 0.5}, {"G", "maj", 0.5}}), 3, 6, {{0, 3}, {3, 6}}, {0, 7}},
        {"split and whole",
         4,
         -1,
         sectionOf ("A", {{"D", "min", 0.0, true}, {"F#", "dim"}}),
         4,
         12,
         {{0, 4}, {4, 12}},
         {2, 6}},
        {"section meter", 4, 6, sectionOf ("A", {{"A#", "dom7"}}), 6, 12, {{0, 12}}, {10}},
        {"meter clamped up", 4, 1, sectionOf ("A", {{"E", "maj"}}), 2, 4, {{0, 4}}, {4}},
        {"song meter clamped down", 12, -1, sectionOf ("A", {{"E", "maj"}}), 7, 14, {{0, 14}}, {4}},
        {"zero-length chord left out",
         4,
         -1,
         sectionOf ("A", {{"C", "maj", 0.01}, {"Bb", "maj"}}),
         4,
         8,
         {{0, 8}},
         {0}},
        {"endless chord cut", 4, -1, sectionOf ("A", {{"G", "maj", 1.0e300}}), 4, 512, {{0, 512}}, {7}},
        {"infinite chord a bar",
         4,
         -1,
         sectionOf ("A", {{"G", "maj", std::numeric_limits<double>::infinity()}}),
         4,
         8,
         {{0, 8}},
         {7}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Song song;
        song.beatsPerBar = c.songBeats;
        auto section = c.section;
        // Set here, after the shared chord builder, so that each case can give the section a meter
        // of its own.
        section.beatsPerBar = c.sectionBeats;
        const auto grid = sectionHarmonyGrid (song, section);

        EXPECT_EQ (grid.beatsPerBar, c.beatsPerBar);
        EXPECT_EQ (grid.totalSteps, c.total);
        // Has to hold before the loop indexes both lists together.
        ASSERT_EQ (grid.segments.size(), c.spans.size());
        for (size_t i = 0; i < c.spans.size(); ++i)
        {
            EXPECT_EQ (grid.segments[i].start, c.spans[i].first);
            EXPECT_EQ (grid.segments[i].end, c.spans[i].second);
            EXPECT_EQ (grid.segments[i].root, c.roots[i]);
        }
    }

    // Tones come from the full vocabulary; an unknown quality is a major triad.
    const auto grid = harmonyTimeline (Song(), sectionOf ("A", {{"A", "min7"}, {"D", "what"}}));
    // Lists the marked classes in rising order rather than from the root, so A min7 reads 0, 4, 7,
    // 9.
    const auto tonesOf = [] (const HarmonySegment& s)
    {
        std::vector<int> pcs;
        for (int pc = 0; pc < 12; ++pc)
            if (s.tones[(size_t)pc])
                pcs.push_back (pc);
        return pcs;
    };
    EXPECT_EQ (tonesOf (grid.segments[0]), (std::vector<int>{0, 4, 7, 9}));
    EXPECT_EQ (tonesOf (grid.segments[1]), (std::vector<int>{2, 6, 9}));

    // The segment in force: the last one started, else the first.
    EXPECT_EQ (segmentAt (grid, 0).root, 9);
    EXPECT_EQ (segmentAt (grid, 7).root, 9);
    // The second chord starts on step 8 and is in force from that very step.
    EXPECT_EQ (segmentAt (grid, 8).root, 2);
    // Steps past the end keep the last chord, and steps before the start get the first one.
    EXPECT_EQ (segmentAt (grid, 500).root, 2);
    EXPECT_EQ (segmentAt (grid, -4).root, 9);
    // A timeline without segments still answers with a default segment, so callers need no check
    // of their own.
    EXPECT_EQ (segmentAt (HarmonyTimeline(), 3).root, 0);
}

// Trailing digits and blanks are taken off and the rest is put in lower case. A tab ends that
// trimming, so "Verse 2\t" keeps its number although the tab itself goes.
TEST (MelodyMaker, RoleNamesAndSeeds)
{
    struct Case
    {
        const char* id;
        const char* role;
    };
    const Case cases[] = {
        {"Chorus 2", "chorus"},
        {"VERSE 12 ", "verse"},
        {"  Bridge", "bridge"},
        {"Verse 2\t", "verse 2"},
        {"2", ""},
        {"", ""},
        {"Hook1", "hook"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (melodyRoleName (c.id), c.role) << c.id;

    // A fixed number guards the formula: a different seed would change the melodies of the same
    // section, options and take.
    EXPECT_EQ (melodySeed ("Chorus 2", {1, 2, 0}, 3), -42194667004LL);
    EXPECT_EQ (melodySeed ("Chorus", {1, 2, 0}, 3), melodySeed ("chorus 7", {1, 2, 0}, 3));
    // The options are clamped before they enter the seed, so -4, 7 and 99 count as 0, 2 and 2.
    EXPECT_EQ (melodySeed ("Verse", {-4, 7, 99}, 1), melodySeed ("Verse", {0, 2, 2}, 1)) << "options are clamped";
    EXPECT_NE (melodySeed ("Verse", {0, 1, 1}, 1), melodySeed ("Verse", {0, 1, 1}, 2));
}

// Runs six songs through 27 option sets and three takes, 486 melodies in all, and judges them by
// rules instead of by exact notes.
TEST (MelodyMaker, MelodiesKeepTheirRulesInEveryMeter)
{
    struct Case
    {
        const char* name;
        int beatsPerBar;
        bool compound;
        const char* key;
        const char* mode;
        Section section;
    };
    // The last two songs avoid the closing-bar check on purpose of their length: one ends inside a
    // bar, the other has a single bar.
    const Case cases[] = {
        {"4/4 verse", 4, false, "C", "major", verseInC()},
        {"3/4 chorus", 3, false, "G", "major",
         sectionOf ("Chorus 2", {{"G", "maj"}, {"C", "maj"}, {"D", "dom7"}, {"G", "maj"}, {"E", "min"}})},
        {"6/8 bridge", 3, true, "A", "minor",
         sectionOf ("Bridge", {{"A", "min"}, {"F", "maj"}, {"C", "maj"}, {"G", "maj"}, {"E", "dom7"}})},
        {"12/8 hook", 6, true, "D#", "minor",
         sectionOf ("Hook", {{"D#", "min7"}, {"G#", "min7"}, {"A#", "dom7"}, {"D#", "min"}})},
        {"4/4 cut short", 4, false, "F", "major",
         sectionOf ("Outro", {{"F", "maj6"}, {"A#", "maj7"}, {"C", "sus4", 0.75}})},
        {"one bar", 4, false, "E", "major", sectionOf ("Intro", {{"E", "maj"}})},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto song = songOf (c.beatsPerBar, c.compound, c.key, c.mode, c.section);

        for (int style = 0; style < 3; ++style)
            for (int busy = 0; busy < 3; ++busy)
                for (int range = 0; range < 3; ++range)
                    for (int take = 1; take <= 3; ++take)
                    {
                        SCOPED_TRACE ("style " + std::to_string (style) + " busy " + std::to_string (busy) + " range " +
                                      std::to_string (range) + " take " + std::to_string (take));
                        const MelodyOptions options{style, busy, range};
                        expectMelodyRules (song, 0, options, makeMelody (song, 0, options, take));
                    }
    }
}

// Pins the whole path from seed to notes. In the 3/4 chorus the last bar starts at 2 * 6 * 4 = 48,
// and 48:-3:8 is the held ending of four steps on E, three semitones below the key's root G.
TEST (MelodyMaker, KnownTakesWriteKnownMelodies)
{
    // start:pitch:length in sixteenths and semitones from the key's root at MIDI 72.
    struct Case
    {
        const char* name;
        Song song;
        MelodyOptions options;
        int take;
        const char* expected;
    };
    // Shared by the first two cases, which differ in options and take alone.
    const auto verse = songOf (4, false, "C", "major", verseInC());
    const Case cases[] = {
        {"4/4 verse",
         verse,
         {1, 1, 1},
         1,
         "8:0:2 10:4:2 12:2:4 16:0:4 20:2:4 26:0:2 28:2:4 40:0:2 42:2:2 44:0:4 48:-1:12 72:0:2 74:-3:2 76:0:4 "
         "80:-1:4 84:2:4 90:4:2 92:2:4 104:2:2 106:-3:2 108:2:4 112:0:12"},
        {"4/4 verse, busy and wide",
         verse,
         {0, 2, 2},
         3,
         "0:7:4 4:9:4 8:7:2 10:4:2 12:2:4 16:4:4 20:2:2 22:0:2 24:4:2 26:2:2 28:0:4 32:5:4 36:7:4 40:5:2 42:2:2 "
         "44:0:4 48:-1:12 64:0:4 68:2:4 72:0:2 74:2:2 76:0:4 80:-1:4 84:-3:2 86:-1:2 88:-5:2 90:-3:2 92:-1:4 "
         "96:0:4 100:2:4 104:-1:2 106:2:2 108:4:4 112:0:12"},
        {"3/4 chorus, sparse",
         songOf (3, false, "G", "major",
                 sectionOf ("Chorus 2", {{"G", "maj"}, {"C", "maj"}, {"D", "dom7"}, {"G", "maj"}, {"E", "min"}})),
         {2, 0, 0},
         2,
         "8:0:4 20:0:4 32:-1:4 36:-5:8 48:-3:8"},
        {"12/8 hook",
         songOf (6, true, "D#", "minor",
                 sectionOf ("Hook", {{"D#", "min7"}, {"G#", "min7"}, {"A#", "dom7"}, {"D#", "min"}})),
         {1, 2, 1},
         5,
         "0:-5:2 2:-2:6 8:0:2 10:-2:2 12:0:4 16:3:2 18:0:2 20:0:4 24:3:2 26:5:2 28:3:2 30:5:2 32:3:6 38:3:2 "
         "40:5:6 46:3:2 48:2:2 50:5:6 56:2:2 58:-1:2 60:2:4 64:2:2 66:-1:2 68:2:4 72:0:20"},
    };

    for (const auto& c : cases)
    {
        juce::StringArray written;
        // Joins the notes in the order they were written, so a difference in order fails as well
        // as one in content.
        for (const auto& note : makeMelody (c.song, 0, c.options, c.take))
            written.add (juce::String (note.start) + ":" + juce::String (note.pitch) + ":" +
                         juce::String (note.length));
        EXPECT_EQ (written.joinIntoString (" "), c.expected) << c.name;
    }
}

// Eight bars make two phrases of four, with their cadences in bars 3 and 7 counted from 0. The
// slots are examined before pitches are chosen, and the finished melodies then show how often the
// last note is the root.
TEST (MelodyMaker, PhrasesRepeatTheirFirstRhythmAndEndOnTheRoot)
{
    auto song = songOf (4, false, "C", "major",
                        sectionOf ("Verse", {{"C", "maj"},
                                             {"F", "maj"},
                                             {"G", "maj"},
                                             {"C", "maj"},
                                             {"A", "min"},
                                             {"F", "maj"},
                                             {"G", "dom7"},
                                             {"C", "maj"}}));
    const auto grid = harmonyTimeline (song, song.sections[0]);

    const auto barRhythm = [] (const std::vector<MelodySlot>& slots, int bar)
    {
        // Slots count steps from the start of the section, so the bar's eight steps each are taken
        // off to compare bars with one another.
        RhythmCell rhythm;
        for (const auto& s : slots)
            if (s.bar == bar)
                rhythm.emplace_back (s.start - 8 * bar, s.length);
        return rhythm;
    };

    int rootEndings = 0;
    for (int take = 1; take <= 40; ++take)
    {
        SCOPED_TRACE (take);
        for (int style = 0; style < 3; ++style)
        {
            const MelodyOptions options{style, 1, 1};
            // Seeds the generator by name, options and take, so that each round examines a
            // different but repeatable set of slots.
            MelodyRandom random (melodySeed ("Verse", options, take));
            const auto slots = melodySlots (grid, options, random);
            ASSERT_FALSE (slots.empty());

            for (const auto& s : slots)
            {
                EXPECT_EQ (s.cadence, s.bar == 3 || s.bar == 7) << "bar " << s.bar;
                // Compares addresses, which works because the loop variable refers to the element
                // itself; exactly the last slot may be marked final.
                EXPECT_EQ (s.final, &s == &slots.back());
            }

            // Each phrase opens with the same rhythm; style 2 repeats it in its third bar as well.
            EXPECT_EQ (barRhythm (slots, 4), barRhythm (slots, 0));
            for (const int bar : {2, 6})
            {
                // Holds when all slots of this bar carry the repeat mark; slots of other bars are
                // passed over.
                const bool repeat = std::all_of (slots.begin(), slots.end(),
                                                 [bar] (const MelodySlot& s) { return s.bar != bar || s.repeat; });
                if (style == 2)
                    EXPECT_TRUE (repeat);
                // Styles 0 and 1 may repeat or not, but a bar marked as a repeat must really match
                // the first.
                if (repeat)
                    EXPECT_EQ (barRhythm (slots, bar), barRhythm (slots, 0));
            }
        }

        const auto notes = makeMelody (song, 0, {0, 1, 1}, take);
        ASSERT_FALSE (notes.isEmpty());
        // Key and last chord are both C, so the root is any pitch that folds to 0. Pitches can be
        // negative, and -12 has to count too.
        if (((notes.getLast().pitch % 12) + 12) % 12 == 0)
            ++rootEndings;
    }

    // The root is favoured but not forced, so 30 of the 40 takes are enough.
    EXPECT_GE (rootEndings, 30) << "the final note leans on the chord's root";

    // A one-bar section has no cadence and plays its first rhythm.
    const auto oneBar = songOf (4, false, "C", "major", sectionOf ("Verse", {{"C", "maj"}}));
    MelodyRandom random (melodySeed ("Verse", {}, 1));
    // Copied before any draw is taken, so the rhythm drawn from it below must equal the first one
    // the slots are made of.
    MelodyRandom first = random;
    const auto slots = melodySlots (harmonyTimeline (oneBar, oneBar.sections[0]), {}, random);
    const auto rhythmA = melodyRhythm ({}, 8, first);
    // Equal sizes come first, as the loop reads both lists with one index.
    ASSERT_EQ (slots.size(), rhythmA.size());
    for (size_t i = 0; i < slots.size(); ++i)
    {
        EXPECT_FALSE (slots[i].cadence);
        EXPECT_EQ (slots[i].start, rhythmA[i].first);
    }
}

// Five sections share the same chords and differ in name alone, so a different melody can be
// traced to the name.
TEST (MelodyMaker, TakesAndNamesDecideTheMelody)
{
    const auto chords = sectionOf ("Verse", {{"C", "maj"}, {"A", "min"}, {"F", "maj"}, {"G", "maj"}});
    auto song = songOf (4, false, "C", "major", chords);
    for (const char* id : {"Verse 2", "verse", "Chorus", "Verse 2\t"})
    {
        // Index 0 stays "Verse"; the names in this loop become sections 1 to 4 in their order.
        auto section = chords;
        section.id = id;
        song.sections.add (section);
    }

    const MelodyOptions options{1, 2, 1};
    const auto verse = makeMelody (song, 0, options, 1);
    EXPECT_EQ (makeMelody (song, 0, options, 1), verse) << "the same inputs give the same melody";
    // "Verse 2" and "verse" come down to the same role name as "Verse" and so to the same seed.
    EXPECT_EQ (makeMelody (song, 1, options, 1), verse);
    EXPECT_EQ (makeMelody (song, 2, options, 1), verse);
    EXPECT_NE (makeMelody (song, 3, options, 1), verse);
    EXPECT_NE (makeMelody (song, 4, options, 1), verse) << "a tab after the number keeps it in the name";
    EXPECT_NE (makeMelody (song, 0, options, 2), verse);
    EXPECT_NE (makeMelody (song, 0, {2, 2, 1}, 1), verse);
    // A busy level of 5 counts as 2, both in the seed and in the rhythm.
    EXPECT_EQ (makeMelody (song, 0, {1, 2, 1}, 1), makeMelody (song, 0, {1, 5, 1}, 1)) << "busy is clamped";

    // Pitches are stored from the key's root; another key keeps the melody in its register.
    auto inD = song;
    // The chords stay as they were, so this also covers chords that are partly outside the key's
    // scale.
    inD.key = "D";
    expectMelodyRules (inD, 0, options, makeMelody (inD, 0, options, 1));
}

// Input with nothing to play must give an empty result, while merely odd input must still give a
// melody that keeps all the rules.
TEST (MelodyMaker, BadInputGivesASensibleResult)
{
    const auto plain = sectionOf ("Verse", {{"C", "maj"}, {"G", "maj"}});

    // Nothing to write.
    Song empty;
    // A song without sections makes index 0 as invalid as -1 is below.
    EXPECT_TRUE (makeMelody (empty, 0, {}, 1).isEmpty());
    EXPECT_TRUE (melodySignature (empty, 0).isEmpty());
    const auto song = songOf (4, false, "C", "major", plain);
    EXPECT_TRUE (makeMelody (song, -1, {}, 1).isEmpty());
    EXPECT_TRUE (makeMelody (song, 1, {}, 1).isEmpty());
    EXPECT_TRUE (melodySignature (song, 1).isEmpty());
    EXPECT_TRUE (makeMelody (songOf (4, false, "C", "major", sectionOf ("Verse", {})), 0, {}, 1).isEmpty());
    EXPECT_TRUE (
        makeMelody (songOf (4, false, "C", "major", sectionOf ("Verse", {{"C", "maj", 0.01}})), 0, {}, 1).isEmpty())
        << "a section of no length";

    struct Case
    {
        const char* name;
        Song song;
        MelodyOptions options;
        int take;
    };
    // Works on a copy, so each case changes one thing in the plain song and leaves it intact for
    // the next.
    auto odd = [&] (auto change)
    {
        auto s = song;
        change (s);
        return s;
    };
    const Case cases[] = {
        {"song meter 0", odd ([] (Song& s) { s.beatsPerBar = 0; }), {}, 1},
        {"song meter 99", odd ([] (Song& s) { s.beatsPerBar = 99; }), {}, 1},
        {"section meter 1", odd ([] (Song& s) { s.sections.getReference (0).beatsPerBar = 1; }), {}, 1},
        {"tempo 0", odd ([] (Song& s) { s.bpm = 0; }), {}, 1},
        {"flat key", odd ([] (Song& s) { s.key = "Bb"; }), {}, 1},
        {"unknown mode", odd ([] (Song& s) { s.mode = "dorian"; }), {}, 1},
        {"unknown names",
         odd (
             [] (Song& s)
             {
                 // An unknown note name counts as C and an unknown quality as a major triad, so
                 // both chords stay playable.
                 s.sections.getReference (0).chords.getReference (0).note = "H";
                 s.sections.getReference (0).chords.getReference (1).quality = "mystery";
             }),
         {},
         1},
        {"endless chord",
         odd ([] (Song& s) { s.sections.getReference (0).chords.getReference (1).barFraction = 1.0e300; }),
         {},
         1},
        {"not a number",
         odd (
             [] (Song& s) {
                 // Not-a-number fails every ordinary comparison, so a plain range check alone
                 // might let it through.
                 s.sections.getReference (0).chords.getReference (1).barFraction =
                     std::numeric_limits<double>::quiet_NaN();
             }),
         {},
         1},
        {"wild options", song, {-9, 40, INT_MAX}, 1},
        {"take 0", song, {}, 0},
        {"huge take", song, {2, 2, 2}, INT_MAX},
        {"negative take", song, {1, 0, 0}, INT_MIN},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto notes = makeMelody (c.song, 0, c.options, c.take);
        // The checker builds its grid from the same odd song, so the notes are measured against
        // the meter after clamping.
        expectMelodyRules (c.song, 0, c.options, notes);
        EXPECT_FALSE (melodySignature (c.song, 0).isEmpty());
    }
}

// A signature holds the beats, M or m for the mode, and then root, quality and length of each
// chord. Roots count from the key, and lengths are in 24ths of a bar whatever the meter: in A
// minor, "7dom712," is E, seven semitones up, as dom7 for half a bar.
TEST (MelodyMaker, HarmonySignatures)
{
    struct Case
    {
        const char* name;
        Song song;
        const char* expected;
    };
    // Takes the song by value, so the one passed in keeps its meter.
    const auto withMeter = [] (Song s, int sectionBeats)
    {
        s.sections.getReference (0).beatsPerBar = sectionBeats;
        return s;
    };
    // The section meter of 9 appears as it is, although the harmony grid would hold it at 7. A
    // fraction of 0.333 gives 7.992 and is rounded to 8, and an endless chord stops at 64 bars, 64
    // * 24 = 1536.
    const Case cases[] = {
        {"bar and half bar", songOf (4, false, "C", "major", sectionOf ("V", {{"C", "maj"}, {"G", "maj", 0.5}})),
         "4M:0maj24,7maj12,"},
        {"minor, relative roots",
         songOf (3, true, "A", "minor", sectionOf ("V", {{"A", "min"}, {"E", "dom7", 0.0, true}, {"C", "maj", 1.5}})),
         "3m:0min24,7dom712,3maj36,"},
        {"section meter unclamped", withMeter (songOf (4, false, "C", "Minor", sectionOf ("V", {{"D", "min7"}})), 9),
         "9M:2min724,"},
        {"unknown names count as C", songOf (4, false, "Bb", "major", sectionOf ("V", {{"Db", "sus4", 0.333}})),
         "4M:0sus48,"},
        {"no chords", songOf (2, false, "G", "major", sectionOf ("V", {})), "2M:"},
        {"endless chord cut", songOf (4, false, "C", "major", sectionOf ("V", {{"C", "maj", 1.0e300}})),
         "4M:0maj1536,"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (melodySignature (c.song, 0), c.expected) << c.name;

    // A changed chord shows in the signature; a changed name does not.
    auto song = cases[0].song;
    const auto before = melodySignature (song, 0);
    song.sections.getReference (0).id = "Chorus";
    EXPECT_EQ (melodySignature (song, 0), before);
    song.sections.getReference (0).chords.getReference (1).quality = "dom7";
    EXPECT_NE (melodySignature (song, 0), before);
}

// Expects two notes a bar, the first on the scale degree of the chord's root: C, F, G and A in C
// major give 1, 4, 5 and 6 at every second place.
TEST (MelodyMaker, PatternFromASectionWalksItsChords)
{
    struct Case
    {
        const char* name;
        Song song;
        int bars;
        int stepsPerBeat;
        // The lists run in parallel: entry i of each describes the same note.
        std::vector<int> steps, degs, lens;
    };
    auto major =
        songOf (4, false, "C", "major", sectionOf ("Verse", {{"C", "maj"}, {"F", "maj"}, {"G", "maj"}, {"A", "min"}}));
    auto minor = songOf (3, false, "A", "minor", sectionOf ("A", {{"A", "min"}, {"G", "maj"}, {"F", "maj"}}));
    minor.bpm = 120;
    const Case cases[] = {
        {"C major, eighths",
         major,
         4,
         3,
         {0, 4, 8, 12, 16, 22, 24, 28},
         {1, 3, 4, 5, 5, 6, 6, 2},
         {4, 2, 4, 2, 4, 2, 4, 2}},
        {"A minor, sixteenths", minor, 3, 4, {0, 6, 12, 21, 24, 33}, {1, 6, 7, 6, 6, 2}, {6, 3, 6, 3, 6, 3}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto pattern = melodyPatternFromSection (c.song, c.song.sections[0].id, c.bars, c.stepsPerBeat);
        EXPECT_TRUE (pattern.name.isEmpty());
        EXPECT_EQ (pattern.bars, c.bars);
        // Four steps a beat are kept, and the 3 of the first case becomes 2. A 4/4 bar then has 8
        // steps, so its bars start at 0, 8, 16 and 24.
        EXPECT_EQ (pattern.spBeat, c.stepsPerBeat == 4 ? 4 : 2);
        EXPECT_EQ (std::vector<int> (pattern.steps.begin(), pattern.steps.end()), c.steps);
        EXPECT_EQ (std::vector<int> (pattern.degs.begin(), pattern.degs.end()), c.degs);
        EXPECT_EQ (std::vector<int> (pattern.lens.begin(), pattern.lens.end()), c.lens);
        // The octaves are checked for number only, so that each step has one.
        EXPECT_EQ (pattern.octs.size(), pattern.steps.size());
    }

    // The section is looked up by its exact id, so "verse" does not find "Verse". The pattern
    // still gets valid sizes, with 20 bars held at 8, but no notes.
    const auto missing = melodyPatternFromSection (major, "verse", 20, 4);
    EXPECT_EQ (missing.bars, 8);
    EXPECT_EQ (missing.spBeat, 4);
    EXPECT_TRUE (missing.steps.isEmpty());
    // The bar count is held at 1 from below, even for a negative request.
    EXPECT_EQ (melodyPatternFromSection (major, "Verse", -2, 0).bars, 1);
    EXPECT_TRUE (
        melodyPatternFromSection (songOf (4, false, "C", "major", sectionOf ("V", {})), "V", 4, 2).steps.isEmpty());
}
