/*
 * Pins the results of the small functions the part generators are built from: hashing, humanising,
 * chord events, bar positions and voicings. The tests mostly state exact numbers worked out from
 * the inputs, so a changed rounding, clamp or tie rule shows up here first. Where a result depends
 * on the position hash, they check its range and repeatability instead. No test depends on
 * another: each builds its own Feel, Song or note list and calls the functions directly.
 */
#include "riffmill/engine/GeneratorFunctions.h"

#include <gtest/gtest.h>

using namespace riffmill;

TEST (GeneratorFunctions, PositionHashIsAFixedFractionalValue)
{
    // The tolerance is half a unit in the sixth decimal, so a different hash formula fails here
    // even if it stays within 0 to 1.
    EXPECT_NEAR (positionHash (0.0), 0.921690, 0.0000005);

    // The odd stride reaches negative and fractional positions, where taking a fraction could
    // otherwise slip below 0.
    for (double x = -500.0; x < 500.0; x += 0.37)
    {
        const double h = positionHash (x);
        ASSERT_GE (h, 0.0);
        ASSERT_LT (h, 1.0);
        ASSERT_EQ (h, positionHash (x));
    }
}

TEST (GeneratorFunctions, HumanVelocityAccentsBarPositions)
{
    Feel feel;
    // Without looseness the hash adds nothing, so the accent alone explains every expected value.
    feel.velocityLooseness = 0.0;
    feel.accent = 1.0;

    struct Case
    {
        int base;
        int step;
        int expected;
    };
    // Full accent adds 6 on step 0 of the bar, 3 on step 8, 1 on steps 4 and 12, takes 2 off step
    // 2 and 5 off the odd steps. Steps wrap into a 16-step bar, also below zero: -1 counts as 15,
    // so 100 becomes 95. The sum is clamped: 125 + 6 gives 127 and 2 - 5 gives 0.
    const Case cases[] = {{95, 4, 96},     {66, 2, 64},   {66, 3, 61},   {100, 16, 106}, {100, 8, 103},
                          {100, -16, 106}, {100, -1, 95}, {125, 0, 127}, {2, 1, 0},      {80, 12, 81}};

    for (const auto& c : cases)
        EXPECT_EQ (humanVelocity (c.base, c.step, 3, feel), c.expected) << "base " << c.base << " step " << c.step;

    feel.accent = 0.0;
    EXPECT_EQ (humanVelocity (70, 0, 1, feel), 70);

    // The spread stays within the looseness and differs between lanes at the same step.
    feel.velocityLooseness = 10.0;
    bool lanesDiffer = false;
    for (int step = 0; step < 64; ++step)
    {
        const int v = humanVelocity (64, step, 1, feel);
        EXPECT_LE (std::abs (v - 64), 10);
        // One differing step is enough, because two lanes may well round to the same velocity on
        // some steps.
        lanesDiffer = lanesDiffer || v != humanVelocity (64, step, 2, feel);
    }
    EXPECT_TRUE (lanesDiffer);
}

TEST (GeneratorFunctions, HumanTimingSwingsTheOffBeatEighth)
{
    Feel feel;
    feel.timingLooseness = 0.0;
    feel.swing = 0.5;
    // The numbers fit 80 ticks at full swing: 80 x 0.5 is 40, and 80 x 0.62 is 49.6, which rounds
    // to 50. Step 4 is on the beat and stays put. A negative step gets no swing, unlike the
    // accent, which wraps it into the bar.
    EXPECT_EQ (humanTiming (2, 1, feel), 40);
    EXPECT_EQ (humanTiming (4, 1, feel), 0);
    EXPECT_EQ (humanTiming (-2, 1, feel), 0);
    feel.swing = 0.62;
    EXPECT_EQ (humanTiming (6, 4, feel), 50);
    EXPECT_EQ (swingOffset (6, 0.62), 50);
    EXPECT_EQ (swingOffset (7, 0.62), 0);
    EXPECT_EQ (swingOffset (-2, 0.62), 0);

    feel.swing = 0.0;
    feel.timingLooseness = 12.0;
    for (int step = -20; step < 40; ++step)
        EXPECT_LE (std::abs (humanTiming (step, 7, feel)), 12);

    // The piano's extra layer is the hash of lane 5's humanised timing.
    Feel extra;
    extra.extraLooseness = 12.0;
    // Both amounts are 12 so that the two functions scale the same hash by the same number and can
    // be compared exactly.
    extra.timingLooseness = 12.0;
    for (int step = 0; step < 16; ++step)
        EXPECT_EQ (extraTiming (step, extra), humanTiming (step, 5, extra)) << step;
    extra.extraLooseness = 0.0;
    // The timing looseness is still 12 here, so this shows that the extra layer follows its own
    // amount.
    EXPECT_EQ (extraTiming (3, extra), 0);
}

TEST (GeneratorFunctions, ChordNotesPunchesAndClamps)
{
    LaneEvents events;
    // Each note gives an on event followed by its off event, so two notes make four. Punch 2 cuts
    // the length to 240 ticks: 480 + 240 = 720. Note 130 is clamped to 127.
    addChordNotes (events, {60, 130}, 480.0, 960, 2, 90);
    ASSERT_EQ (events.size(), 4u);
    EXPECT_EQ (events[0], (LaneEvent{480.0, true, 60, 90, -1}));
    EXPECT_EQ (events[1], (LaneEvent{720.0, false, 60, 0, -1}));
    EXPECT_EQ (events[2].note, 127);
    EXPECT_EQ (events[3].tick, 720.0);

    events.clear();
    // A chord shorter than the 240-tick punch keeps its own length of 100.
    addChordNotes (events, {60}, 0.0, 100, 2, 90);
    EXPECT_EQ (events[1].tick, 100.0);
    events.clear();
    addChordNotes (events, {64, -3}, 10.0, 960, 1, 70);
    EXPECT_EQ (events[1].tick, 970.0);
    EXPECT_EQ (events[2].note, 0);
    events.clear();
    addChordNotes (events, {60, 64}, 0.0, 960, 3, 90);
    EXPECT_TRUE (events.empty());
}

TEST (GeneratorFunctions, SectionRoleAndBarShare)
{
    // The id is matched without regard to case and anywhere in the text. Hook wins over Verse when
    // both occur, and an id with no known word gives 0.
    const std::pair<const char*, int> roles[] = {{"Pre-Chorus 2", 7}, {"Intro", -3},     {"VERSE", -3}, {"Bridge", 0},
                                                 {"Hook", 7},         {"Verse Hook", 7}, {"", 0}};
    for (const auto& [id, role] : roles)
        EXPECT_EQ (sectionRole (id), role) << id;

    ChordSlot slot;
    slot.beatsPerBar = 4;
    slot.lengthBeats = 4.0;
    // The share is the parts times the slot's length over the bar's: 4 x 2 / 4 = 2. With 0 beats
    // per bar the division is by 1, so 2 x 3 gives 6.
    EXPECT_EQ (slot.barShare (4), 4);
    slot.lengthBeats = 2.0;
    EXPECT_EQ (slot.barShare (4), 2);
    slot.lengthBeats = 0.5;
    EXPECT_EQ (slot.barShare (4), 1) << "half of a part rounds away from zero";
    slot.lengthBeats = 0.1;
    EXPECT_EQ (slot.barShare (4), 1) << "at least 1";
    slot.beatsPerBar = 0;
    slot.lengthBeats = 3.0;
    EXPECT_EQ (slot.barShare (2), 6);
}

TEST (GeneratorFunctions, BarPositionsGroupSlotsIntoBarsPerSectionPass)
{
    Song song;
    Section chorus;
    chorus.id = "Chorus 2";
    Chord half;
    half.split = true;
    Chord punched;
    punched.punch = 2;
    punched.split = true;
    chorus.chords.add (half, punched, Chord());
    chorus.repeats = 2;
    Section bridge;
    bridge.id = "Bridge";
    bridge.chords.add (Chord(), Chord());
    song.sections.add (chorus, bridge);

    const auto timeline = makeChordTimeline (song);
    const auto positions = barPositions (timeline);
    ASSERT_EQ (positions.size(), timeline.size());
    ASSERT_EQ (positions.size(), 8u);

    // The first two values are the slot's bar within the pass and the bars in that pass; both
    // restart at each repeat. The last is true for every slot of a bar that holds a punch, so the
    // unpunched first half has it too.
    const BarPosition expected[] = {
        {0, 2, true, true},   {0, 2, true, true},   {1, 2, true, false}, // chorus pass 0
        {0, 2, true, true},   {0, 2, true, true},   {1, 2, true, false}, // chorus pass 1
        {0, 2, false, false}, {1, 2, false, false},                      // bridge
    };
    for (size_t i = 0; i < positions.size(); ++i)
        EXPECT_EQ (positions[i], expected[i]) << "slot " << i;

    EXPECT_TRUE (barPositions ({}).empty());
}

TEST (GeneratorFunctions, CutToHalfBarKeepsOneHalfWithItsCompanions)
{
    // The second half starts at step 12, so 12 and 18 become 0 and 6, and the companions keep
    // entries 2 and 3. The short list has no entry 3 and keeps just its third value.
    std::vector<int> steps{0, 6, 12, 18};
    std::vector<int> velocities{100, 80, 90, 70};
    juce::StringArray strokes{"d", "u", "D", "U"};
    std::vector<int> shortList{1, 2, 3};
    cutToHalfBar (steps, 1, velocities, strokes, shortList);
    EXPECT_EQ (steps, (std::vector<int>{0, 6}));
    EXPECT_EQ (velocities, (std::vector<int>{90, 70}));
    EXPECT_EQ (strokes, juce::StringArray ({"D", "U"}));
    EXPECT_EQ (shortList, (std::vector<int>{3}));

    // The first half keeps steps 0 to 11: later ones and the negative one are dropped.
    juce::Array<int> arraySteps{0, 6, 12, 18, 30, -1};
    cutToHalfBar (arraySteps, 0);
    EXPECT_EQ (arraySteps, juce::Array<int> ({0, 6}));
}

TEST (GeneratorFunctions, VoicingHelpers)
{
    // The fourth walking tone is 10 over a minor third and 9 otherwise, even if the chord has an
    // 11. A missing third and fifth become 4 and 7.
    EXPECT_EQ (walkTones ({0, 3, 7}), (std::array<int, 4>{0, 3, 7, 10}));
    EXPECT_EQ (walkTones ({0, 4, 7, 11}), (std::array<int, 4>{0, 4, 7, 9}));
    EXPECT_EQ (walkTones ({0}), (std::array<int, 4>{0, 4, 7, 9}));

    // Each tone is folded into 52 to 63 and the result sorted: 64 and 67 come down to 52 and 55.
    EXPECT_EQ (padVoicing (0, {0, 4, 7}, -1), (std::vector<int>{52, 55, 60}));
    EXPECT_EQ (padVoicing (0, {0, 4, 7}, 1), (std::vector<int>{52, 55, 60}));
    EXPECT_EQ (padVoicing (0, {0, 4, 7}, 0), (std::vector<int>{60, 64, 67}));
    EXPECT_EQ (padVoicing (9, {0, 3, 7, 10, 14}, 9), (std::vector<int>{52, 55, 57, 59, 60}));
    EXPECT_EQ (padVoicing (0, {0, 12, 4}, -1), (std::vector<int>{52, 60})) << "duplicates are dropped";

    // Each tone goes to its octave nearest the centre, in chord order rather than sorted: 55 is 5
    // away from 60, 67 is 7 away.
    EXPECT_EQ (voicingNear (0, {0, 4, 7}, 60), (std::vector<int>{60, 64, 55}));
    EXPECT_EQ (voicingNear (6, {0}, 60), (std::vector<int>{66})) << "a half-octave tie rounds away from zero";
    EXPECT_EQ (voicingNear (0, {0}, 66), (std::vector<int>{72}));
    EXPECT_EQ (voicingNear (0, {0, 0}, 200), (std::vector<int>{127, 127}));
    EXPECT_EQ (voiceNear (7, {0, 4}, 55), voicingNear (7, {0, 4}, 55));

    EXPECT_EQ (voiceLead (0, {0, 4, 7}, {}, 60), voicingNear (0, {0, 4, 7}, 60));
    // Each tone takes the octave closest to any previous note: 67 is held, 59 lies 1 below 60, and
    // 62 lies 2 from both 60 and 64.
    EXPECT_EQ (voiceLead (7, {0, 4, 7}, {60, 64, 67}, 60), (std::vector<int>{67, 59, 62}));
    EXPECT_EQ (voiceLead (0, {0}, {6}, 60), (std::vector<int>{24})) << "the lowest candidate is 24 up";
    EXPECT_EQ (voiceLead (0, {0}, {66}, 60), (std::vector<int>{60})) << "a tie takes the lower candidate";

    std::vector<int> low{36, 40, 43};
    // All notes move by the same whole octaves, here up 24 and below down 60, so the intervals
    // stay as they were.
    centreVoicing (low, 5.0);
    EXPECT_EQ (low, (std::vector<int>{60, 64, 67}));
    std::vector<int> high{120, 124};
    centreVoicing (high, 0.0);
    EXPECT_EQ (high, (std::vector<int>{60, 64}));
    std::vector<int> empty;
    centreVoicing (empty, 5.0);
    EXPECT_TRUE (empty.empty());
    EXPECT_DOUBLE_EQ (meanOf ({1, 2}), 1.5);
    EXPECT_DOUBLE_EQ (meanOf ({}), 0.0);
}

TEST (GeneratorFunctions, SongEndingTest)
{
    struct Case
    {
        const char* endingStyle;
        bool addEnding;
        bool expected;
    };
    // A non-empty style decides alone, whatever addEnding says; an empty one leaves it to the
    // flag. "NONE" is matched without regard to case, since any other style would give an ending.
    const Case cases[] = {{"none", true, false}, {"NONE", false, false}, {"", true, true},
                          {"", false, false},    {"fade", false, true},  {"hold", true, true}};

    for (const auto& c : cases)
    {
        Song song;
        song.endingStyle = c.endingStyle;
        song.addEnding = c.addEnding;
        EXPECT_EQ (song.hasEnding(), c.expected) << "'" << c.endingStyle << "' addEnding " << c.addEnding;
    }
}
