/*
 * Checks TempoSequence, which presents the TEMPO and TIMESIG children of a ValueTree as sorted
 * settings and keeps a tempo map in step with them. Changes come in through the sequence, through
 * a setting it handed out, through undo and redo, or straight through the tree, and the tests read
 * the result back from the settings, the conversions and the tree's text. Most use a fixture in
 * which tree and sequence share one node, so an edit made on one side is visible on the other.
 */
#include "engine/Identifiers.h"
#include "engine/model/TempoSequence.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace
{
juce::ValueTree parse (const char* xml)
{
    return juce::ValueTree::fromXml (xml);
}

// The text holds the properties and the order of the children, so comparing it catches a stray
// write that the getters would not show.
juce::String textOf (const juce::ValueTree& tree)
{
    return tree.toXmlString();
}

// Each test gets its own default sequence. The sequence is declared last because it is built from
// the two members above it, and it is destroyed before them.
struct TempoSequenceFixture : public ::testing::Test
{
    juce::UndoManager undoManager{0, 30};
    juce::ValueTree tree = TempoSequence::createDefaultState();
    TempoSequence sequence{tree, &undoManager};
};
} // namespace

TEST (TempoSequenceTest, MissingNodesGetTheirDefaults)
{
    juce::ValueTree empty (IDs::TEMPOSEQUENCE);
    // A child of an unknown type must survive the filling in of defaults.
    empty.appendChild (juce::ValueTree ("zellForeignThing"), nullptr);
    const TempoSequence sequence (empty, nullptr);

    ASSERT_EQ (sequence.getNumTempos(), 1);
    ASSERT_EQ (sequence.getNumTimeSigs(), 1);
    EXPECT_DOUBLE_EQ (sequence.getTempo (0)->getBpm(), 120.0);
    EXPECT_DOUBLE_EQ (sequence.getTempo (0)->getCurve(), 1.0f);
    EXPECT_EQ (sequence.getTimeSig (0)->getStringTimeSig(), "4/4");
    EXPECT_TRUE (empty.getChildWithName ("zellForeignThing").isValid());
    // The foreign child plus one TEMPO and one TIMESIG: the defaults are written into the caller's
    // node.
    EXPECT_EQ (empty.getNumChildren(), 3);

    // A sequence over no node at all still works, on a detached default node.
    const TempoSequence detached ({}, nullptr);
    EXPECT_DOUBLE_EQ (detached.toTime (4.0), 2.0);
    EXPECT_TRUE (detached.state.hasType (IDs::TEMPOSEQUENCE));
}

TEST (TempoSequenceTest, BadValuesAreRepairedInMemoryOnly)
{
    auto tree = parse (R"(<TEMPOSEQUENCE>
        <TEMPO startBeat="8" bpm="1000" curve="1"/>
        <TEMPO startBeat="1" bpm="nan" curve="1"/>
        <TEMPO startBeat="4" bpm="5" curve="7"/>
        <TIMESIG startBeat="4" numerator="40" denominator="7"/>
        <TIMESIG startBeat="0" numerator="3" denominator="4"/>
      </TEMPOSEQUENCE>)");
    // An attribute read from XML arrives as text, so a real NaN is put in its place. The text for
    // the later comparison is taken after this step.
    tree.getChild (1).setProperty (IDs::bpm, std::numeric_limits<double>::quiet_NaN(), nullptr);
    const auto before = textOf (tree);

    const TempoSequence sequence (tree, nullptr);

    // Sorted by beat, the points come out as 1, 4 and 8, whatever their order in the XML. The
    // first is then treated as standing at beat 0 with the default 120 BPM in place of NaN.
    ASSERT_EQ (sequence.getNumTempos(), 3);
    EXPECT_DOUBLE_EQ (sequence.getTempo (0)->getStartBeat(), 0.0); // the first point always starts the song
    EXPECT_DOUBLE_EQ (sequence.getTempo (0)->getStartTime(), 0.0);
    EXPECT_DOUBLE_EQ (sequence.getTempo (0)->getBpm(), 120.0);
    EXPECT_DOUBLE_EQ (sequence.getTempo (1)->getBpm(), 20.0);
    EXPECT_FLOAT_EQ (sequence.getTempo (1)->getCurve(), 1.0f);
    EXPECT_DOUBLE_EQ (sequence.getTempo (2)->getBpm(), 300.0);
    // Four beats at 120 BPM take 2 s and four at 20 BPM take 12 s. The three beats after that run
    // at 300 BPM and add 0.6 s.
    EXPECT_DOUBLE_EQ (sequence.toTime (8.0), 2.0 + 12.0);
    EXPECT_DOUBLE_EQ (sequence.toTime (11.0), 14.6);

    ASSERT_EQ (sequence.getNumTimeSigs(), 2);
    EXPECT_EQ (sequence.getTimeSig (0)->getStringTimeSig(), "3/4");
    // 40 is held to 32 and 7 snaps to 8.
    EXPECT_EQ (sequence.getTimeSig (1)->getStringTimeSig(), "32/8");
    EXPECT_EQ (sequence.getTimeSigAtBeat (5.0).getNumerator(), 32);

    // The repaired values are used by the getters and the map but are not written back, so opening
    // bad data does not alter it.
    EXPECT_EQ (textOf (tree), before);
}

TEST_F (TempoSequenceFixture, InsertedTemposAreSortedAndFoundByTime)
{
    // A position before zero or one that is not a number is refused with a null result, so callers
    // must check before using it.
    EXPECT_EQ (sequence.insertTempo (-1.0, 100.0, 1.0f), nullptr);
    EXPECT_EQ (sequence.insertTempo (std::nan (""), 100.0, 1.0f), nullptr);

    // Inserted out of order on purpose: at8 would be index 1 on its own, and has to report 2 once
    // at4 has slipped in before it.
    auto at8 = sequence.insertTempo (8.0, 60.0, 1.0f);
    auto at4 = sequence.insertTempo (4.0, 240.0, 0.0f);
    ASSERT_NE (at8, nullptr);
    ASSERT_NE (at4, nullptr);

    ASSERT_EQ (sequence.getNumTempos(), 3);
    EXPECT_EQ (at4->getIndex(), 1);
    EXPECT_EQ (at8->getIndex(), 2);
    EXPECT_EQ (tree.indexOf (at4->state), 1); // written in order, right after its predecessor

    // 4 beats at 120 BPM, then a straight ramp 240 -> 60 over 4 beats, then 60 BPM.
    const double rampSeconds = (60.0 / -45.0) * std::log (60.0 / 240.0);
    EXPECT_DOUBLE_EQ (at4->getStartTime(), 2.0);
    // The ramp loses 45 BPM per beat, so it lasts 60 / -45 * ln (1/4), about 1.848 s, and at8
    // starts near 3.848 s.
    EXPECT_NEAR (at8->getStartTime(), 2.0 + rampSeconds, 1e-12);
    EXPECT_EQ (sequence.getTempoAt (1.99), sequence.getTempo (0));
    // A point owns its own start time, so exactly 2 s already belongs to at4. Times before zero
    // fall to the first point.
    EXPECT_EQ (sequence.getTempoAt (2.0), at4.get());
    EXPECT_EQ (sequence.getTempoAt (1000.0), at8.get());
    EXPECT_EQ (sequence.getTempoAt (-5.0), sequence.getTempo (0));
    EXPECT_NEAR (sequence.getBpmAtBeat (6.0), 150.0, 1e-9);

    // Inserting where a point stands updates it instead of stacking a second one.
    EXPECT_EQ (sequence.insertTempo (8.0, 90.0, 1.0f), at8);
    EXPECT_EQ (sequence.getNumTempos(), 3);
    EXPECT_DOUBLE_EQ (at8->getBpm(), 90.0);
}

TEST_F (TempoSequenceFixture, FirstPointsNeverMoveOrGo)
{
    sequence.insertTempo (4.0, 90.0, 1.0f);
    // Both this removal and the move below are ignored for index 0, because the map needs a tempo
    // from beat 0 onwards.
    sequence.removeTempo (0, false);
    sequence.moveTempoStart (0, 2.0, false);
    EXPECT_EQ (sequence.getNumTempos(), 2);
    EXPECT_DOUBLE_EQ (sequence.getTempo (0)->getStartBeat(), 0.0);

    // For the first point set ignores the beat but still takes the tempo, so the call is not
    // refused as a whole.
    sequence.getTempo (0)->set (3.0, 100.0, 1.0f, false);
    EXPECT_DOUBLE_EQ (sequence.getTempo (0)->getStartBeat(), 0.0);
    EXPECT_DOUBLE_EQ (sequence.getTempo (0)->getBpm(), 100.0);

    // The argument is in seconds. At 100 and then 90 BPM, 4 s is beat 6.4, so the signature goes
    // to beat 4, the start of that bar.
    sequence.insertTimeSig (4.0);
    sequence.removeTimeSig (0);
    sequence.moveTimeSigStart (0, 4.0);
    EXPECT_EQ (sequence.getNumTimeSigs(), 2);
    EXPECT_DOUBLE_EQ (sequence.getTimeSig (0)->getStartBeat(), 0.0);
}

// A moved point may not reach or pass a neighbour; it stops minimumGapBeats short, so the order
// and the indices stay the same.
TEST_F (TempoSequenceFixture, MovesStayStrictlyBetweenNeighbours)
{
    sequence.insertTempo (4.0, 90.0, 1.0f);
    sequence.insertTempo (8.0, 100.0, 1.0f);
    sequence.insertTempo (12.0, 110.0, 1.0f);

    struct Case
    {
        double delta;
        bool snap;
        double expected;
    };
    // The point starts at beat 8 between neighbours at 4 and 12. The last case shows the order of
    // the steps: 11.6 snaps to 12, where the neighbour stands, and is then pulled back by the gap.
    // Limiting before snapping would put two points on one beat.
    const Case cases[] = {
        {1.25, false, 9.25},
        {1.25, true, 9.0},
        {-100.0, false, 4.0 + TempoSequence::minimumGapBeats},
        {100.0, false, 12.0 - TempoSequence::minimumGapBeats},
        {3.6, true, 12.0 - TempoSequence::minimumGapBeats},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.delta);
        // Puts the point back at beat 8, since the deltas are relative and the previous case has
        // moved it.
        sequence.getTempo (2)->set (8.0, 100.0, 1.0f, false);
        sequence.moveTempoStart (2, c.delta, c.snap);
        EXPECT_NEAR (sequence.getTempo (2)->getStartBeat(), c.expected, 1e-12);
        EXPECT_DOUBLE_EQ (sequence.getTempo (2)->getBpm(), 100.0);
    }

    // The last point is free to move later.
    sequence.moveTempoStart (3, 100.0, false);
    EXPECT_DOUBLE_EQ (sequence.getTempo (3)->getStartBeat(), 112.0);

    sequence.insertTimeSig (4.0); // bar 4 at beat 8 ... (4 s at 120 BPM lands in bar 2)
    ASSERT_EQ (sequence.getNumTimeSigs(), 2);
    sequence.moveTimeSigStart (1, -50.0);
    // The signature is held just after the first one at beat 0, by the same gap as tempo points.
    EXPECT_NEAR (sequence.getTimeSig (1)->getStartBeat(), TempoSequence::minimumGapBeats, 1e-12);
}

TEST_F (TempoSequenceFixture, TimeSignaturesGoAtBarStartsAndMoveOnlyBarLines)
{
    sequence.getTimeSig (0)->setStringTimeSig ("3/4");
    // Set before the insertion so that the new signature can be seen to take both the meter and
    // the triplet setting from the one in force.
    sequence.getTimeSig (0)->setTriplets (true);

    // 2.9 s at 120 BPM is beat 5.8, inside bar 1 (beats 3..6) of 3/4.
    auto sig = sequence.insertTimeSig (2.9);
    ASSERT_NE (sig, nullptr);
    EXPECT_DOUBLE_EQ (sig->getStartBeat(), 3.0);
    EXPECT_DOUBLE_EQ (sig->getStartTime(), 1.5);
    EXPECT_EQ (sig->getStringTimeSig(), "3/4");
    EXPECT_TRUE (sig->hasTriplets());
    // 2 s is beat 4, which lies in the same bar from beat 3 to 6, so the existing signature is
    // returned.
    EXPECT_EQ (sequence.insertTimeSig (2.0), sig); // the same bar: no second signature
    EXPECT_EQ (sequence.insertTimeSig (std::nan ("")), nullptr);

    // Meter decides where bar lines fall and has no part in the time of a beat, so this value must
    // survive the change of numerator.
    const double secondsAtBeat10 = sequence.toTime (10.0);
    sig->setNumerator (4);
    // getTimeSigAt returns a reference, so comparing addresses shows that it is the very same
    // setting. The two times lie on either side of its start at 1.5 s.
    EXPECT_EQ (&sequence.getTimeSigAt (1.6), sig.get());
    EXPECT_EQ (&sequence.getTimeSigAt (1.4), sequence.getTimeSig (0));
    EXPECT_DOUBLE_EQ (sequence.toTime (10.0), secondsAtBeat10);

    // Bar 0 is 3 beats long and the 4/4 bars begin at beats 3, 7 and 11, so beat 10 is 3 beats
    // into bar 2.
    const auto bb = sequence.toBarsAndBeats (sequence.toTime (10.0));
    EXPECT_EQ (bb.bars, 2);
    EXPECT_DOUBLE_EQ (bb.beats, 3.0);
    EXPECT_DOUBLE_EQ (sequence.toBeats (BarsAndBeats{2, 3.0}), 10.0);
    EXPECT_DOUBLE_EQ (sequence.getBarStartTime (3), sequence.toTime (11.0));
}

// Text is accepted when it has exactly two numbers, with spaces allowed around them, in range and
// with a power of two below the slash. Anything else returns false and leaves the signature as it
// was.
TEST_F (TempoSequenceFixture, TextTimeSignaturesAreChecked)
{
    struct Case
    {
        const char* text;
        bool accepted;
        const char* result;
    };
    const Case cases[] = {
        {"6/8", true, "6/8"},   {" 7 / 8 ", true, "7/8"}, {"12/16", true, "12/16"}, {"32/32", true, "32/32"},
        {"1/1", true, "1/1"},   {"4/7", false, "4/4"},    {"0/4", false, "4/4"},    {"33/4", false, "4/4"},
        {"4", false, "4/4"},    {"4/", false, "4/4"},     {"/4", false, "4/4"},     {"a/b", false, "4/4"},
        {"-3/4", false, "4/4"}, {"3/4/4", false, "4/4"},  {"", false, "4/4"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        auto* sig = sequence.getTimeSig (0);
        // Gives every case the same known start, so a rejected text must leave 4/4 and not the
        // result of the case before.
        sig->setStringTimeSig ("4/4");
        EXPECT_EQ (sig->setStringTimeSig (c.text), c.accepted);
        EXPECT_EQ (sig->getStringTimeSig(), c.result);
    }
}

// Bar length is numerator * 4 / denominator, so 15/32 gives 1.875 beats. The compound cases have a
// numerator that is a multiple of 3 above 3 over a denominator of 8 or more; 3/8 and 6/4 each fail
// one half of that.
TEST_F (TempoSequenceFixture, MeterShapesBarsAndClicks)
{
    struct Case
    {
        int numerator, denominator;
        double barBeats;
        bool compound;
    };
    const Case cases[] = {{4, 4, 4.0, false}, {6, 8, 3.0, true},    {9, 8, 4.5, true},  {12, 16, 3.0, true},
                          {3, 8, 1.5, false}, {6, 4, 6.0, false},   {7, 8, 3.5, false}, {2, 2, 4.0, false},
                          {5, 4, 5.0, false}, {15, 32, 1.875, true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.numerator) + "/" + juce::String (c.denominator));
        auto* sig = sequence.getTimeSig (0);
        sig->setNumerator (c.numerator);
        sig->setDenominator (c.denominator);
        EXPECT_DOUBLE_EQ (sig->getBarLengthBeats(), c.barBeats);
        EXPECT_EQ (sig->isCompound(), c.compound);
        // At the default 120 BPM a beat lasts half a second.
        EXPECT_DOUBLE_EQ (sequence.getBarStartTime (1), c.barBeats * 0.5);
    }

    // The setter snaps 7 to 8, where the text form refuses "4/7". The snapped value is also what
    // goes into the tree, unlike a repair made while reading.
    sequence.getTimeSig (0)->setDenominator (7);
    EXPECT_EQ (sequence.getTimeSig (0)->getDenominator(), 8);
    EXPECT_EQ ((int)sequence.getTimeSig (0)->state[IDs::denominator], 8);
}

TEST_F (TempoSequenceFixture, EveryChangeUndoesToTheSameTree)
{
    struct Case
    {
        const char* name;
        std::function<void (TempoSequence&)> change;
    };
    // The cases address index 1 as well as 0, so they depend on the second tempo and second
    // signature inserted below.
    const Case cases[] = {
        {"insert tempo", [] (TempoSequence& s) { s.insertTempo (6.0, 77.5, 0.3f); }},
        {"set first bpm", [] (TempoSequence& s) { s.getTempo (0)->setBpm (140.0); }},
        {"set with remap off", [] (TempoSequence& s) { s.getTempo (1)->set (2.0, 90.0, 0.0f, false); }},
        {"curve", [] (TempoSequence& s) { s.getTempo (1)->setCurve (-0.25f); }},
        {"remove tempo", [] (TempoSequence& s) { s.removeTempo (1, true); }},
        {"move tempo", [] (TempoSequence& s) { s.moveTempoStart (1, 1.5, false); }},
        {"insert time signature", [] (TempoSequence& s) { s.insertTimeSig (5.0); }},
        {"numerator", [] (TempoSequence& s) { s.getTimeSig (0)->setNumerator (7); }},
        {"text time signature", [] (TempoSequence& s) { s.getTimeSig (0)->setStringTimeSig ("6/8"); }},
        {"remove time signature", [] (TempoSequence& s) { s.removeTimeSig (1); }},
    };

    // No undo manager is passed, so the setup leaves no history and undo can take back nothing but
    // the case's own change. The signature at 8 s falls on beat 14 and so goes to the bar start at
    // beat 12.
    sequence.insertTempo (4.0, 100.0, 1.0f, nullptr);
    sequence.insertTimeSig (8.0, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = textOf (tree);
        const double secondsBefore = sequence.toTime (16.0);
        const int temposBefore = sequence.getNumTempos();

        undoManager.beginNewTransaction();
        c.change (sequence);
        const auto after = textOf (tree);
        // Guards the test itself: a change that did nothing would make the undo comparison pass
        // for no reason.
        EXPECT_NE (after, before);

        ASSERT_TRUE (undoManager.undo());
        EXPECT_EQ (textOf (tree), before);
        EXPECT_DOUBLE_EQ (sequence.toTime (16.0), secondsBefore); // the map follows the undo
        // The map published for the audio thread is a separate way out of the sequence, so it is
        // checked to follow the undo too.
        EXPECT_DOUBLE_EQ (sequence.getTempoMapForAudioThread()->toTime (16.0), secondsBefore);
        EXPECT_EQ (sequence.getNumTempos(), temposBefore);

        // Redo must bring back the same text as the first time. The last undo then leaves the tree
        // ready for the next case.
        ASSERT_TRUE (undoManager.redo());
        EXPECT_EQ (textOf (tree), after);
        ASSERT_TRUE (undoManager.undo());
    }
}

TEST_F (TempoSequenceFixture, DetachedSettingsStayReadableAndInert)
{
    // The returned handle keeps the setting alive after it has left the sequence, which lets the
    // checks below still read it.
    auto point = sequence.insertTempo (4.0, 90.0, 1.0f);
    // Separates the removal from the insertion, so that one undo restores the point and does not
    // also take back its creation.
    undoManager.beginNewTransaction();
    sequence.removeTempo (1, false);

    EXPECT_FALSE (point->isPartOfSequence());
    EXPECT_EQ (point->getIndex(), -1);
    EXPECT_DOUBLE_EQ (point->getBpm(), 90.0);
    // Without a place in the sequence the setter has no effect, and the old tempo is still what is
    // read.
    point->setBpm (200.0);
    EXPECT_DOUBLE_EQ (point->getBpm(), 90.0);

    // Undo brings the node back; the sequence makes a new view for it.
    undoManager.undo();
    ASSERT_EQ (sequence.getNumTempos(), 2);
    // Comparing ValueTrees asks whether they refer to the same node, not whether their contents
    // match, so this proves that the original node has returned.
    EXPECT_EQ (sequence.getTempo (1)->state, point->state);
    EXPECT_DOUBLE_EQ (sequence.toTime (6.0), 2.0 + 2.0 * 60.0 / 90.0);
}

// Nothing here tells the sequence about the changes; it has to notice them from the tree alone,
// and the map must be up to date by the next call.
TEST_F (TempoSequenceFixture, RawTreeEditsReachTheMap)
{
    // The node goes in at the end of the tree without a curve, which then acts as a step. The
    // returned tree refers to the inserted node, so setting a property on it later edits the
    // sequence.
    auto addTempo = [this] (double beat, double bpm)
    {
        juce::ValueTree node (IDs::TEMPO);
        node.setProperty (IDs::startBeat, beat, nullptr).setProperty (IDs::bpm, bpm, nullptr);
        tree.appendChild (node, nullptr);
        return node;
    };

    auto slow = addTempo (4.0, 60.0);
    EXPECT_DOUBLE_EQ (sequence.toTime (6.0), 4.0);

    auto fast = addTempo (8.0, 240.0);
    // Four beats at 120 BPM, four at 60 and two at 240.
    EXPECT_DOUBLE_EQ (sequence.toTime (10.0), 2.0 + 4.0 + 0.5);

    // Moving a point past its neighbour reorders the points.
    fast.setProperty (IDs::startBeat, 2.0, nullptr);
    EXPECT_EQ (sequence.getTempo (1)->state, fast);
    EXPECT_EQ (sequence.getTempo (2)->state, slow);
    // Two beats each at 120, 240 and 60 BPM, now that fast stands at beat 2 ahead of slow at beat
    // 4.
    EXPECT_DOUBLE_EQ (sequence.toTime (6.0), 1.0 + 0.5 + 2.0);

    tree.moveChild (tree.indexOf (slow), 0, nullptr); // tree order does not decide the tempo order
    EXPECT_DOUBLE_EQ (sequence.toTime (6.0), 3.5);
    EXPECT_EQ (sequence.getTempo (2)->state, slow);

    // Emptying a live sequence does not put default nodes back. The map falls back to 120 BPM,
    // getTempoAt returns null, and getTimeSigAt, which returns a reference, still supplies a 4/4
    // signature.
    tree.removeAllChildren (nullptr);
    EXPECT_EQ (sequence.getNumTempos(), 0);
    EXPECT_DOUBLE_EQ (sequence.toTime (6.0), 3.0);
    EXPECT_EQ (sequence.getTimeSigAt (0.0).getNumerator(), 4);
    EXPECT_EQ (sequence.getTempoAt (0.0), nullptr);
}

TEST_F (TempoSequenceFixture, TheAudioThreadSeesEachChange)
{
    // Until something changes, the audio thread's pointer is the very map that getTempoMap
    // returns.
    const auto* first = sequence.getTempoMapForAudioThread();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first, sequence.getTempoMap().get());

    // A compound change publishes once, when it is complete.
    sequence.insertTempo (4.0, 60.0, 0.0f);
    const auto* second = sequence.getTempoMapForAudioThread();
    EXPECT_NE (second, first);
    EXPECT_EQ (second->getTempoPoints().size(), 2u);

    // Beat, tempo and curve change in one call, and the map read afterwards must contain them all:
    // 6 beats at 120 BPM take 3 s and one at 80 takes 0.75 s.
    sequence.getTempo (1)->set (6.0, 80.0, 1.0f, false);
    const auto* third = sequence.getTempoMapForAudioThread();
    EXPECT_NEAR (third->toTime (7.0), 3.0 + 0.75, 1e-12);
}
