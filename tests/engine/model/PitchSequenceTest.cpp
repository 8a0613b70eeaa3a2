/*
 * Checks the sequence of musical keys that is kept as children of a ValueTree. Changes made
 * through the sequence or its pitches go into the tree and, where one is given, through an undo
 * manager. Keys are then read back from the pitch objects and from the key maps, including the one
 * for the audio thread, and all of these must agree. The tests cover lookup by beat, insertion,
 * moving, removal, undo and the handling of bad stored values.
 */
#include "engine/Identifiers.h"
#include "engine/model/PitchSequence.h"

#include <gtest/gtest.h>

using namespace engine;

namespace
{
struct PitchSequenceFixture : public ::testing::Test
{
    // With a limit of 0 units, it is the minimum of 30 transactions that keeps history available.
    // This member and the tree come before the sequence because the sequence is built from both.
    juce::UndoManager undoManager{0, 30};
    juce::ValueTree tree = PitchSequence::createDefaultState();
    PitchSequence sequence{tree, &undoManager};
};
} // namespace

TEST (PitchSequenceTest, AMissingKeyIsCMajorAtBeatZero)
{
    juce::ValueTree empty (IDs::PITCHSEQUENCE);
    const PitchSequence sequence (empty, nullptr);

    ASSERT_EQ (sequence.getNumPitches(), 1);
    const auto& key = sequence.getPitchAtBeat (100.0);
    EXPECT_EQ (key.getPitch(), 60);
    EXPECT_EQ (key.getKey(), 0);
    EXPECT_EQ (key.getScaleType(), ScaleType::major);
    EXPECT_TRUE (key.isSharp());
    EXPECT_DOUBLE_EQ (key.getStartBeat(), 0.0);
    // Creating the sequence wrote the default key into the tree. ValueTree copies share their
    // data, so the addition shows up here.
    EXPECT_EQ (empty.getNumChildren(), 1);
}

TEST_F (PitchSequenceFixture, KeysAreFoundByBeat)
{
    // Inserted later beat first, so the lookups below also show that the sequence sorts by beat.
    ASSERT_NE (sequence.insertPitch (16.0, 67, (int)ScaleType::mixolydian, true), nullptr);
    ASSERT_NE (sequence.insertPitch (8.0, 69, (int)ScaleType::minor, false), nullptr);

    struct Case
    {
        double beat;
        int pitch, key, scale;
        bool sharps, minor;
    };
    // A key holds from its own beat until the next one: 7.999 still gives 60, 8.0 gives 69. Beats
    // before zero take the first key. The key is the pitch within its octave, so 69 gives 69 - 60
    // = 9.
    const Case cases[] = {
        {-4.0, 60, 0, 0, true, false},  {0.0, 60, 0, 0, true, false},  {7.999, 60, 0, 0, true, false},
        {8.0, 69, 9, 1, false, true},   {12.0, 69, 9, 1, false, true}, {16.0, 67, 7, 6, true, false},
        {1.0e6, 67, 7, 6, true, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.beat);
        const auto& key = sequence.getPitchAtBeat (c.beat);
        EXPECT_EQ (key.getPitch(), c.pitch);
        EXPECT_EQ (key.getKey(), c.key);
        EXPECT_EQ (key.getScale(), c.scale);
        EXPECT_EQ (key.isSharp(), c.sharps);
        EXPECT_EQ (key.isMinor(), c.minor);

        const auto& fromAudioThread = sequence.getKeyMapForAudioThread()->getKeyAtBeat (c.beat);
        EXPECT_EQ (fromAudioThread.pitch, c.pitch);
        EXPECT_EQ (fromAudioThread.scale, c.scale);
        EXPECT_EQ (fromAudioThread.sharps, c.sharps);
    }

    EXPECT_EQ (sequence.indexOf (sequence.getPitchAtBeat (9.0)), 1);
    EXPECT_TRUE (isMinorScale ((int)ScaleType::aeolian));
    EXPECT_FALSE (isMinorScale ((int)ScaleType::harmonicMinor));
}

TEST_F (PitchSequenceFixture, InsertingCopiesTheKeyInForceOrUpdatesThePointThere)
{
    // The first key is moved away from its defaults in all three properties, so a copy cannot be
    // mistaken for a fresh C major.
    sequence.getPitch (0)->setPitch (62);
    sequence.getPitch (0)->setScale ((int)ScaleType::dorian);
    sequence.getPitch (0)->setSharp (false);

    auto copy = sequence.insertPitch (4.0);
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (copy->getPitch(), 62);
    EXPECT_EQ (copy->getScaleType(), ScaleType::dorian);
    EXPECT_FALSE (copy->isSharp());

    // A beat that already has a key keeps its object: the values change and the count stays at 2.
    EXPECT_EQ (sequence.insertPitch (4.0, 64, 1, true), copy);
    EXPECT_EQ (sequence.getNumPitches(), 2);
    EXPECT_EQ (copy->getPitch(), 64);

    EXPECT_EQ (sequence.insertPitch (-1.0), nullptr);
    EXPECT_EQ (sequence.insertPitch (std::nan (""), 60, 0, true), nullptr);

    // Out-of-range keys are limited on the way in.
    auto high = sequence.insertPitch (8.0, 130, 42, true);
    // The two limits differ: pitch 130 is clamped to 127, while the unknown scale 42 falls back to
    // 0.
    EXPECT_EQ (high->getPitch(), 127);
    EXPECT_EQ (high->getScale(), 0);
}

TEST_F (PitchSequenceFixture, TheFirstKeyStaysAndOthersKeepTheirOrder)
{
    auto middle = sequence.insertPitch (4.0, 62, 0, true);
    auto last = sequence.insertPitch (8.0, 64, 0, true);

    // The first key can neither be removed nor moved off beat 0, so each beat always has a key in
    // force.
    EXPECT_FALSE (sequence.removePitch (*sequence.getPitch (0)));
    sequence.getPitch (0)->setStartBeat (2.0);
    EXPECT_DOUBLE_EQ (sequence.getPitch (0)->getStartBeat(), 0.0);

    // A move cannot pass a neighbour. Asking for 20 stops one minimum gap before the key at 8, and
    // asking for -5 stops one gap after the key at 0. The last key has nothing after it and moves
    // freely to 40.
    middle->setStartBeat (20.0);
    EXPECT_DOUBLE_EQ (middle->getStartBeat(), 8.0 - PitchSequence::minimumGapBeats);
    middle->setStartBeat (-5.0);
    EXPECT_DOUBLE_EQ (middle->getStartBeat(), PitchSequence::minimumGapBeats);
    last->setStartBeat (40.0);
    EXPECT_DOUBLE_EQ (last->getStartBeat(), 40.0);
    EXPECT_EQ (sequence.getPitchAtBeat (39.0).getPitch(), 62);

    // Starts a new transaction, so that the undo below brings back the removed key without also
    // undoing the inserts and moves.
    undoManager.beginNewTransaction();
    EXPECT_TRUE (sequence.removePitch (*middle));
    // The removed pitch can still be asked about: it reports that it has left the sequence, and a
    // second removal is refused.
    EXPECT_FALSE (middle->isPartOfSequence());
    EXPECT_FALSE (sequence.removePitch (*middle));
    EXPECT_EQ (sequence.getNumPitches(), 2);
    EXPECT_EQ (sequence.getPitchAtBeat (39.0).getPitch(), 60);

    undoManager.undo();
    EXPECT_EQ (sequence.getNumPitches(), 3);
    EXPECT_EQ (sequence.getKeyMap()->getKeyAtBeat (39.0).pitch, 62);
}

TEST_F (PitchSequenceFixture, ChangesUndoToTheSameTree)
{
    struct Case
    {
        const char* name;
        std::function<void (PitchSequence&)> change;
    };
    const Case cases[] = {
        {"insert", [] (PitchSequence& s) { s.insertPitch (12.0, 65, 3, false); }},
        {"copy insert", [] (PitchSequence& s) { s.insertPitch (2.0); }},
        {"pitch", [] (PitchSequence& s) { s.getPitch (0)->setPitch (61); }},
        {"scale", [] (PitchSequence& s) { s.getPitch (1)->setScale (9); }},
        {"sharps", [] (PitchSequence& s) { s.getPitch (0)->setSharp (false); }},
        {"move", [] (PitchSequence& s) { s.getPitch (1)->setStartBeat (6.0); }},
        {"remove", [] (PitchSequence& s) { s.removePitch (*s.getPitch (1)); }},
    };

    // Gives the getPitch (1) cases a key to work on. It also covers beat 5, where the audio
    // thread's map is probed: moving this key to 6 or removing it changes the answer there, and
    // undo has to restore 62.
    sequence.insertPitch (4.0, 62, 0, true, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = tree.toXmlString();
        const int keyBefore = sequence.getKeyMapForAudioThread()->getKeyAtBeat (5.0).pitch;

        undoManager.beginNewTransaction();
        c.change (sequence);
        const auto after = tree.toXmlString();
        // Without this, a change that did nothing would pass all the undo checks.
        EXPECT_NE (after, before);

        ASSERT_TRUE (undoManager.undo());
        EXPECT_EQ (tree.toXmlString(), before);
        EXPECT_EQ (sequence.getKeyMapForAudioThread()->getKeyAtBeat (5.0).pitch, keyBefore);
        ASSERT_TRUE (undoManager.redo());
        EXPECT_EQ (tree.toXmlString(), after);
        // Puts the tree back as it was, so the next case starts from the same two keys.
        ASSERT_TRUE (undoManager.undo());
    }
}

TEST (PitchSequenceTest, BadValuesAreRepairedInMemoryOnly)
{
    // The children are stored in falling beat order, so getPitch (0) is the last one written here.
    // Pitches -5 and 300 are limited to 0 and 127, and scales -1 and 42 both become 0.
    auto tree = juce::ValueTree::fromXml (R"(<PITCHSEQUENCE>
        <PITCH startBeat="8" pitch="300" scale="42" accidentalsSharp="0"/>
        <PITCH startBeat="4" pitch="-5" scale="-1"/>
        <PITCH startBeat="-2" pitch="62" scale="7" zellSongKeySet="1"/>
      </PITCHSEQUENCE>)");
    const auto before = tree.toXmlString();
    const PitchSequence sequence (tree, nullptr);

    ASSERT_EQ (sequence.getNumPitches(), 3);
    EXPECT_EQ (sequence.getPitch (0)->getPitch(), 62);
    EXPECT_TRUE (sequence.getPitch (0)->isMinor());
    EXPECT_EQ (sequence.getPitch (1)->getPitch(), 0);
    EXPECT_EQ (sequence.getPitch (1)->getScale(), 0);
    EXPECT_EQ (sequence.getPitch (2)->getPitch(), 127);
    EXPECT_EQ (sequence.getPitch (2)->getScale(), 0);
    EXPECT_FALSE (sequence.getPitch (2)->isSharp());
    EXPECT_EQ (sequence.getPitchAtBeat (5.0).getPitch(), 0);
    // The same text as before loading: sorting and limiting touched only the objects, not the
    // stored state.
    EXPECT_EQ (tree.toXmlString(), before);
}
