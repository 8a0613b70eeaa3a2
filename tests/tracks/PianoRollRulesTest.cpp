/*
 * Checks the piano roll's arithmetic and its yes-or-no rules as plain functions, without opening a
 * roll: mapping between beats and pixels, grid snapping, zoom steps, note naming, quantizing, and
 * the controller lane's numbers. Most tests walk a table of inputs with hand-worked results, and
 * the mapping tests start from one shared sample geometry and change a field or two per row. The
 * beat-length test at the end differs, since it needs a real edit from the engine fixture for its
 * tempo sequence.
 */
#include "../engine/EngineTestSupport.h"

#include "engine/Identifiers.h"
#include "engine/model/Edit.h"
#include "engine/model/TimeSigSetting.h"
#include "timeline/TimelineDrawing.h"
#include "tracks/PianoRollRules.h"

#include <gtest/gtest.h>

namespace
{
/** 846 pixels wide with the 46-pixel column, rows 48..84 of 10 pixels from y 24, a clip of 8 beats whose left edge
    shows sequence beat 2. */
zell::PianoRollGeometry sample()
{
    zell::PianoRollGeometry g;
    g.width = 846;
    g.height = 490;
    g.clipLength = 8.0;
    g.clipOffset = 2.0;
    return g;
}
} // namespace

TEST (PianoRollRules, BeatsAndPitchesMapToPixelsAndBack)
{
    struct Case
    {
        double zoom, scroll, beat, x;
    };

    // Unzoomed, 800 pixels over 8 beats give 100 a beat, so beat 3.25 lies 1.25 beats past the
    // left edge at 46 + 125 = 171. At zoom 200 and scroll 1.5 the left edge shows beat 3.5, so
    // beat 2 lands at 46 - 300 = -254. Neither direction clamps, which is what lets every row be
    // read both ways.
    const Case cases[] = {
        {0.0, 0.0, 2.0, 46.0},    // fitted: 800 pixels for 8 beats
        {0.0, 0.0, 10.0, 846.0},  //
        {0.0, 0.0, 3.25, 171.0},  //
        {200.0, 1.5, 3.5, 46.0},  // zoomed and scrolled by one and a half beats
        {200.0, 1.5, 4.0, 146.0}, //
        {200.0, 1.5, 2.0, -254.0} // left of the column
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.zoom) + " " + juce::String (c.scroll) + " " + juce::String (c.beat));
        auto g = sample();
        g.zoom = c.zoom;
        g.scroll = c.scroll;
        EXPECT_DOUBLE_EQ (g.beatToX (c.beat), c.x);
        // Reversing the same row catches a change made to one direction of the mapping but not the
        // other.
        EXPECT_DOUBLE_EQ (g.xToBeat (c.x), c.beat);
    }

    // The column y is a probe point, not the row's top. A row owns its top edge but not its bottom
    // one: y 33.9 is still pitch 84 and 34.0 is already 83. Points outside the rows carry on
    // counting, so 404 gives 46 and 14 gives 85; a caller that needs a pitch on show must limit it
    // itself.
    struct Row
    {
        bool chordLane;
        int pitch;
        double top;
        double y;
        int pitchAtY;
    };

    // With the chord lane the 37 rows share 344 pixels from y 50.
    const Row rows[] = {{false, 84, 24.0, 24.0, 84},   {false, 84, 24.0, 33.9, 84},
                        {false, 83, 34.0, 34.0, 83},   {false, 48, 384.0, 393.9, 48},
                        {false, 48, 384.0, 404.0, 46}, {false, 60, 264.0, 14.0, 85},
                        {true, 84, 50.0, 50.0, 84},    {true, 48, 50.0 + 36 * 344.0 / 37, 393.0, 48}};

    for (const auto& r : rows)
    {
        SCOPED_TRACE (juce::String (r.pitch) + (r.chordLane ? " with chords" : ""));
        auto g = sample();
        g.chordLaneShown = r.chordLane;
        EXPECT_NEAR (g.rowTop (r.pitch), r.top, 1e-9);
        EXPECT_EQ (g.pitchAt (r.y), r.pitchAtY);
    }

    // At 200 pixels a beat 4 of the 8 beats fit, so the scroll can run from 0 to 8 - 4 = 4. The
    // left edge, beat 2, counts as visible while 1.999 does not, and the clip's end at beat 10 is
    // out.
    auto g = sample();
    g.zoom = 200.0;
    EXPECT_DOUBLE_EQ (g.visibleBeats(), 4.0);
    EXPECT_DOUBLE_EQ (g.clampScroll (9.0), 4.0);
    EXPECT_DOUBLE_EQ (g.clampScroll (-1.0), 0.0);
    EXPECT_TRUE (g.inVisibleRange (2.0));
    EXPECT_FALSE (g.inVisibleRange (10.0));
    EXPECT_FALSE (g.inVisibleRange (1.999));
}

TEST (PianoRollRules, SnapAndZoomHoldTheirSteps)
{
    struct Snap
    {
        double beat, grid, snapped;
    };

    for (const auto& s : {Snap{1.12, 0.25, 1.0}, Snap{1.13, 0.25, 1.25}, Snap{-0.2, 0.25, -0.25}, Snap{3.4, 1.0, 3.0},
                          Snap{0.03, 1.0 / 64.0, 0.03125}})
        EXPECT_DOUBLE_EQ (zell::snapToGrid (s.beat, s.grid), s.snapped) << s.beat << " on " << s.grid;

    struct Zoom
    {
        double pixelsPerBeat;
        float deltaY;
        double fit, zoomed;
    };

    // One wheel step multiplies or divides by 1.15, whatever the fit, and a delta of 0 counts as a
    // step in. The limits come after the step: 390 * 1.15 = 448.5 is cut to 400, and 52 / 1.15 =
    // 45.2 is raised to the fit of 50.
    const Zoom zooms[] = {
        {100.0, 1.0f, 50.0, 115.0},  {100.0, 0.0f, 50.0, 115.0},
        {115.0, -1.0f, 50.0, 100.0}, {390.0, 1.0f, 50.0, 400.0}, // held at 400 pixels a beat
        {52.0, -1.0f, 50.0, 50.0},                               // held at fit-to-width
        {500.0, 1.0f, 600.0, 400.0},                             // a fit wider than the cap gives the cap
    };

    for (const auto& z : zooms)
        EXPECT_NEAR (zell::wheelZoom (z.pixelsPerBeat, z.deltaY, z.fit), z.zoomed, 1e-9) << z.pixelsPerBeat;

    // Channels are cut down, not rounded: 0x2f is 47, and 47 * 0.8 = 37.6 gives 37, or 0x25. The
    // alpha stays as it was, which the half-transparent colour shows.
    EXPECT_EQ (zell::scaledColour (juce::Colour (0xff2b2f38), 0.8f), juce::Colour (0xff22252c));
    EXPECT_EQ (zell::scaledColour (juce::Colour (0x801abc9c), 0.625f), juce::Colour (0x80107561));
}

TEST (PianoRollRules, TheFirstRowsCentreOnTheNotes)
{
    struct Case
    {
        juce::Array<int> pitches;
        int lowest, highest;
    };

    // The result spans 37 rows, both ends included. Notes 60 to 64 centre on 62, giving 62 - 18 =
    // 44 up to 80. Near either end of the MIDI range the window slides instead of shrinking, so
    // high notes give 91 to 127, and no notes at all give 48 to 84.
    const Case cases[] = {
        {{60, 61, 62, 63, 64}, 44, 80}, {{0, 3, 10}, 0, 36}, {{120, 127, 124}, 91, 127}, {{}, 48, 84}, {{36}, 18, 54},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pitches.size()) + " notes");
        const auto [lowest, highest] = zell::initialPitchRows (c.pitches);
        EXPECT_EQ (lowest, c.lowest);
        EXPECT_EQ (highest, c.highest);
    }
}

TEST (PianoRollRules, TheDrumTestWantsAKitOfFourOrMore)
{
    struct Case
    {
        juce::Array<int> pitches;
        bool drums;
    };

    // Repeated pitches count as notes of their own: 36, 38, 42 is too short, and a second 42 makes
    // it four. The share of kit notes is also taken over all notes, 5 / 6 being 83.3 % and 6 / 7
    // being 85.7 %.
    const Case cases[] = {
        {{36, 38, 42}, false},                // too few
        {{36, 38, 42, 42}, true},             //
        {{35, 44, 44, 44}, true},             // kick and a pedal hi-hat
        {{38, 42, 42, 46}, false},            // no kick
        {{36, 49, 49, 51}, false},            // no snare nor hi-hat
        {{36, 38, 42, 42, 42, 90}, false},    // 5 of 6 in the kit is under 85 %
        {{36, 38, 42, 42, 42, 42, 90}, true}, // 6 of 7 is over
        {{60, 62, 64, 65}, false},            // a melody
    };

    for (const auto& c : cases)
        EXPECT_EQ (zell::looksLikeDrumPart (c.pitches), c.drums) << c.pitches.size() << " notes from " << c.pitches[0];
}

TEST (PianoRollRules, NamesOfRowsAndDrums)
{
    struct Case
    {
        int pitch;
        const char* drum;
        const char* note;
    };

    // Drum names cover pitches 35 to 81, and both ends are tested with their outer neighbours 34
    // and 82, which fall back to the note name. Octaves are numbered so that 60 is C4, which makes
    // pitch 0 C-1.
    const Case cases[] = {{35, "Kick (acou)", "B1"}, {59, "Ride 2", "B3"}, {81, "Triangle Opn", "A5"},
                          {34, "A#1", "A#1"},        {82, "A#5", "A#5"},   {60, "Bongo Hi", "C4"},
                          {61, "Bongo Lo", "C#4"},   {0, "C-1", "C-1"},    {127, "G9", "G9"}};

    for (const auto& c : cases)
    {
        EXPECT_EQ (zell::gmDrumName (c.pitch), c.drum) << c.pitch;
        EXPECT_EQ (zell::noteNameWithOctave (c.pitch), c.note) << c.pitch;
    }
}

TEST (PianoRollRules, NudgesJoinOnlyTheirOwnOpenStep)
{
    const zell::NudgeMemory last{10000.0, 42u};

    struct Case
    {
        double now;
        juce::uint32 hash;
        const char* step;
        bool open, canRedo, joins;
    };

    // A nudge joins while less than 1500 has passed since the last one, so 11499 joins and 11500
    // does not. Each later row breaks one other condition alone: another selection, another step
    // name, a step no longer open, or something left to redo.
    const Case cases[] = {
        {11000.0, 42u, "Nudge notes", true, false, true},   {11499.0, 42u, "Nudge notes", true, false, true},
        {11500.0, 42u, "Nudge notes", true, false, false},  {12000.0, 42u, "Nudge notes", true, false, false},
        {11000.0, 43u, "Nudge notes", true, false, false},  {11000.0, 42u, "Move notes", true, false, false},
        {11000.0, 42u, "Nudge notes", false, false, false}, {11000.0, 42u, "Nudge notes", true, true, false},
    };

    for (const auto& c : cases)
        EXPECT_EQ (zell::nudgeJoinsLastStep (last, c.now, c.hash, c.step, c.open, c.canRedo), c.joins)
            << c.now << " " << c.hash << " " << c.step << " " << c.open << c.canRedo;

    // The hash takes pointers, so the addresses of two plain ints can stand for notes. The order
    // of selection must not matter, or the same notes picked in another order would start a new
    // undo step.
    const int a = 0, b = 0;
    const auto one = zell::selectionHash ({&a}), two = zell::selectionHash ({&a, &b}),
               swapped = zell::selectionHash ({&b, &a});
    EXPECT_NE (one, two);
    EXPECT_EQ (two, swapped);
    EXPECT_EQ (zell::selectionHash ({}), 0u);
}

TEST (PianoRollRules, GridIdsGiveTheirBeatsAndStoredIdsAreHeldToTheBox)
{
    // The ids 0 and 7 lie just outside the known 1 to 6 and fall back to a quarter of a beat.
    const std::pair<int, double> beats[] = {{1, 1.0},  {2, 0.5},        {3, 1.0 / 3.0}, {4, 0.25},
                                            {5, 1.0 / 6.0}, {6, 0.125}, {0, 0.25},      {7, 0.25}};
    for (const auto& [id, expected] : beats)
        EXPECT_DOUBLE_EQ (zell::pianoRollGridBeats (id), expected) << "id " << id;

    // Fractions are cut, so 2.9 gives 2, and values outside 1 to 6 go to the nearer end. NaN needs
    // its own answer, because it fails every ordered comparison and converting it to int is
    // undefined in C++.
    const std::pair<double, int> stored[] = {{4.0, 4}, {0.0, 1}, {-3.0, 1}, {9.0, 6}, {2.9, 2}, {6.5, 6},
                                             {std::nan (""), 4}};
    for (const auto& [value, expected] : stored)
        EXPECT_EQ (zell::clampedPianoRollGridId (value), expected) << "stored " << value;
}

TEST (PianoRollRules, QuantizePullsByStrengthAndDelaysOddStepsBySwing)
{
    struct Case
    {
        double start, grid, strength, swing, expected;
    };

    // The start is rounded to a step first and swing is applied after. An odd step sits at the
    // even step before it plus swing times two grids, so 0.5 leaves it in place: with grid 0.5 and
    // swing 0.75, step 1 goes to 0 + 0.75 * 1.0 = 0.75. Strength then moves the start that share
    // of the way.
    const Case cases[] = {
        {0.1, 0.25, 0.5, 0.5, 0.05},    // half way to 0 on 1/16
        {0.1, 0.25, 0.0, 0.5, 0.1},     // no strength, no move
        {0.5, 0.5, 1.0, 0.75, 0.75},    // an odd 1/8 step swung to 75 %
        {1.0, 0.5, 1.0, 0.75, 1.0},     // an even step stays
        {0.4, 0.5, 1.0, 0.667, 0.667},  // near the odd step: to its triplet place
        {0.125, 0.25, 1.0, 0.5, 0.25},  // halves round away from zero
        {1.1, 1.0, 1.0, 0.5, 1.0},      // the offline render's case on 1/4
        {2.1, 1.0, 1.0, 0.5, 2.0},
        {0.5, 0.5, 1.0, 0.95, 0.85},    // swing held to 0.85
        {0.3, 0.25, 2.0, 0.5, 0.25},    // strength held to 1
        {-0.1, 0.25, 1.0, 0.5, 0.0},    // never before 0
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + " on " + juce::String (c.grid));
        EXPECT_NEAR (zell::quantizedStart (c.start, c.grid, c.strength, c.swing), c.expected, 1.0e-9);
    }
}

TEST (PianoRollRules, HumanizeStaysWithinItsBounds)
{
    // The second argument runs from 0 up to 1 and maps to a shift of -0.03 to +0.03 beats. A start
    // of 0.01 would become -0.02, so it is held at 0.
    EXPECT_DOUBLE_EQ (zell::humanizedStart (0.0, 0.0), 0.0);
    EXPECT_NEAR (zell::humanizedStart (1.0, 0.0), 0.97, 1.0e-12);
    EXPECT_NEAR (zell::humanizedStart (1.0, 0.999999), 1.03, 1.0e-6);
    EXPECT_DOUBLE_EQ (zell::humanizedStart (0.01, 0.0), 0.0);

    const std::tuple<int, int, int> velocities[] = {{1, -12, 1}, {127, 12, 127}, {64, -12, 52}, {64, 12, 76}};
    for (const auto& [velocity, offset, expected] : velocities)
        EXPECT_EQ (zell::humanizedVelocity (velocity, offset), expected);
}

TEST (PianoRollRules, TheLaneReadsNumbersValuesAndItsHash)
{
    // Leading digits count and the rest is dropped, while text without a number reads as 0. The
    // parser does not check the controller range, so -5 and 200 pass through; -1 answers digits
    // too large for an int.
    const std::pair<const char*, int> texts[] = {{"64", 64}, {" 21x", 21}, {"abc", 0}, {"", 0}, {"-5", -5},
                                                 {"200", 200}, {"99999999999", -1}};
    for (const auto& [text, expected] : texts)
        EXPECT_EQ (zell::parseControllerNumber (text), expected) << "\"" << text << "\"";

    EXPECT_EQ (zell::laneHash ({}), 1u);
    // The hash starts at 1, and each number n turns h into h * 131 + n + 1, so the order of the
    // lanes matters.
    EXPECT_EQ (zell::laneHash ({7, 21}), (1u * 131u + 8u) * 131u + 22u);
    EXPECT_EQ (zell::extraLaneNumbers ({0, 7, 21, 64, 4101, 200}), (std::vector<int>{0, 21}));

    // The lane begins at 490 - 96 = 394, and its values run from 420 down to 486. Halfway, at y
    // 453, a range of 16383 gives 8191.5, which rounds up to 8192.
    const auto area = zell::laneValueArea (490, 96);
    EXPECT_DOUBLE_EQ (area.top, 420.0);
    EXPECT_DOUBLE_EQ (area.height, 66.0);
    EXPECT_DOUBLE_EQ (area.valueToY (127.0, 127.0), 420.0);
    EXPECT_DOUBLE_EQ (area.valueToY (500.0, 127.0), 420.0); // clamped to the top
    EXPECT_EQ (area.yToValue (486.0, 127.0), 0);
    EXPECT_EQ (area.yToValue (453.0, 16383.0), 8192);
    EXPECT_EQ (zell::controllerRange (4101), 16383);
    EXPECT_EQ (zell::controllerRange (7), 16256);
}

using PianoRollBeatLength = engine::test::EngineFixture;

TEST_F (PianoRollBeatLength, TheFirstSignatureGivesTheBeat)
{
    struct Case
    {
        int numerator, denominator;
        double beat;
    };

    // In 6/8, 12/8 and 6/16 a beat is three denominator units: an eighth is 0.5 quarters, so 6/8
    // gives 1.5. With 3/8 the beat stays a single eighth.
    for (const auto& c :
         {Case{4, 4, 1.0}, Case{6, 8, 1.5}, Case{12, 8, 1.5}, Case{6, 16, 0.75}, Case{3, 8, 0.5}, Case{2, 2, 2.0}})
    {
        auto& edit = createEdit();
        auto* sig = edit.tempoSequence.getTimeSig (0);
        ASSERT_NE (sig, nullptr);
        sig->setStringTimeSig (juce::String (c.numerator) + "/" + juce::String (c.denominator));
        EXPECT_DOUBLE_EQ (zell::beatLengthInQuarters (edit.tempoSequence), c.beat)
            << c.numerator << "/" << c.denominator;
    }

    // A sequence stripped of its signatures.
    auto& bare = createEdit();
    auto state = bare.tempoSequence.state;
    // Counting down keeps the indexes still to be visited valid as children are removed.
    for (int i = state.getNumChildren(); --i >= 0;)
        if (state.getChild (i).hasType (engine::IDs::TIMESIG))
            state.removeChild (i, nullptr);
    ASSERT_EQ (bare.tempoSequence.getNumTimeSigs(), 0);
    EXPECT_DOUBLE_EQ (zell::beatLengthInQuarters (bare.tempoSequence), 1.0);
}
