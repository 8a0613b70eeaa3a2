/*
 * Checks what happens to clips and automation, which are stored in seconds, when the tempo under
 * them changes. With remapping on, their beats are noted under the old tempo, the tempo is
 * changed, and new seconds are written from those beats; with it off, the seconds stay put. Most
 * tests go through a TempoSequence built on the edit's own TEMPOSEQUENCE node, so tempo and
 * content live in one tree and share one undo manager. The last test drives EditTimeRemapper
 * directly with two maps.
 */
#include "engine/Identifiers.h"
#include "engine/model/EditTimeRemapper.h"
#include "engine/model/TempoSequence.h"

#include <gtest/gtest.h>

using namespace engine;

namespace
{
// An edit with content of every kind that sits in seconds, at 120 BPM in 4/4.
constexpr const char* editXml = R"(<EDIT appVersion="0.1.0">
  <TEMPOSEQUENCE>
    <TEMPO startBeat="0" bpm="120" curve="1"/>
    <TIMESIG startBeat="0" numerator="4" denominator="4"/>
  </TEMPOSEQUENCE>
  <TRACK id="1">
    <PLUGIN type="volume" id="2">
      <AUTOMATIONCURVE paramID="volume">
        <POINT t="1" v="0.5" c="0"/>
        <POINT t="6" v="1" c="0"/>
      </AUTOMATIONCURVE>
    </PLUGIN>
    <AUDIOCLIP id="3" name="plain" start="2" length="2" offset="0.5" source="a.wav"/>
    <AUDIOCLIP id="4" name="follows" start="4" length="4" offset="1" autoTempo="1" source="b.wav"/>
    <AUDIOCLIP id="5" name="follows, looped" start="8" length="2" offset="0.25" autoTempo="1" loopLengthBeats="4"/>
    <MIDICLIP id="6" name="trimmed" start="3" length="3" offset="0.5">
      <SEQUENCE channel="1"><NOTE p="60" b="1" l="1" v="100"/></SEQUENCE>
    </MIDICLIP>
  </TRACK>
  <FOLDERTRACK id="7">
    <TRACK id="8"><MIDICLIP id="9" start="10" length="1"/></TRACK>
  </FOLDERTRACK>
  <MARKERTRACK id="10"><MARKERCLIP id="11" start="5" length="0" markerID="1"/></MARKERTRACK>
  <CHORDTRACK id="12"><CHORDCLIP id="13" start="6" length="2"/></CHORDTRACK>
  <ARRANGERTRACK id="14"><ARRANGERCLIP id="15" start="4" length="4"/></ARRANGERTRACK>
  <TRANSPORT position="3" loopStart="2" loopEnd="4"/>
</EDIT>)";

// All three are in beats, so positions read before and after a tempo change can be compared
// directly. contentStartBeat is where the clip's content would begin if it were not trimmed.
struct Positions
{
    double startBeat, endBeat, contentStartBeat;
};

// Searches depth first and returns an invalid tree if nothing matches. The result refers to the
// node inside root, not to a copy, so it shows later changes.
juce::ValueTree findById (const juce::ValueTree& root, int id)
{
    // A missing property converts to 0, so without hasProperty a search for 0 would match a node
    // that has no id.
    if ((int)root[IDs::id] == id && root.hasProperty (IDs::id))
        return root;

    for (const auto& child : root)
        if (auto found = findById (child, id); found.isValid())
            return found;

    return {};
}

Positions positionsOf (const juce::ValueTree& clip, const TempoSequence& tempo)
{
    // A missing offset reads as 0. The end is converted from start + length, because a length in
    // seconds has no fixed number of beats once the tempo varies. Clip 6 at 120 BPM runs from beat
    // 6 to 12 and its content begins at 2.5 s, beat 5.
    const double start = clip[IDs::start], length = clip[IDs::length], offset = clip[IDs::offset];
    return {tempo.toBeats (start), tempo.toBeats (start + length), tempo.toBeats (start - offset)};
}

// Members are built in this order and destroyed in reverse: the sequence needs the edit's node and
// the undo manager, so it must come last.
struct TempoRemapFixture : public ::testing::Test
{
    // With 0 units and a minimum of 30 transactions, the history is trimmed by the number of
    // transactions and not by their size.
    juce::UndoManager undoManager{0, 30};
    juce::ValueTree edit = juce::ValueTree::fromXml (editXml);
    TempoSequence sequence{edit.getChildWithName (IDs::TEMPOSEQUENCE), &undoManager};

    juce::ValueTree clip (int id) const { return findById (edit, id); }
    juce::ValueTree points() const { return clip (2).getChildWithName (IDs::AUTOMATIONCURVE); }
};
} // namespace

TEST_F (TempoRemapFixture, ABpmChangeWithRemapKeepsClipBeats)
{
    struct Case
    {
        const char* name;
        std::function<void (TempoSequence&)> change;
    };
    const Case cases[] = {
        {"slower", [] (TempoSequence& s) { s.getTempo (0)->setBpm (60.0); }},
        {"faster", [] (TempoSequence& s) { s.getTempo (0)->setBpm (300.0); }},
        {"set with remap", [] (TempoSequence& s) { s.getTempo (0)->set (0.0, 90.0, 0.5f, true); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = edit.toXmlString();

        std::map<int, Positions> beatsBefore;
        // These are the clips that must follow the tempo; the arranger clip, 15, is checked
        // separately below. Their beats have to be read before the change, while the sequence
        // still holds the old tempo.
        for (int id : {3, 4, 5, 6, 9, 11, 13})
            beatsBefore[id] = positionsOf (clip (id), sequence);

        const double point0Beats = sequence.toBeats (points().getChild (0)[IDs::t]);
        const double point1Beats = sequence.toBeats (points().getChild (1)[IDs::t]);

        // Starts a fresh transaction, so that the single undo below takes back the tempo and the
        // moved content together and nothing earlier.
        undoManager.beginNewTransaction();
        c.change (sequence);

        for (const auto& [id, was] : beatsBefore)
        {
            SCOPED_TRACE (id);
            // The same function now converts with the new tempo. In the slower case clip 3 has
            // moved from 2 s to 4 s, and both are beat 4.
            const auto now = positionsOf (clip (id), sequence);
            EXPECT_NEAR (now.startBeat, was.startBeat, 1e-9);
            EXPECT_NEAR (now.endBeat, was.endBeat, 1e-9);
        }

        // MIDI content keeps the beat it begins on.
        EXPECT_NEAR (positionsOf (clip (6), sequence).contentStartBeat, beatsBefore[6].contentStartBeat, 1e-9);

        // Audio offsets are seconds of source, also for auto-tempo clips (LOOPINFO's bpm makes them beats); a looped
        // clip's offset is its phase in the loop.
        EXPECT_DOUBLE_EQ ((double)clip (3)[IDs::offset], 0.5);
        EXPECT_DOUBLE_EQ ((double)clip (4)[IDs::offset], 1.0);
        EXPECT_DOUBLE_EQ ((double)clip (5)[IDs::offset], 0.25);

        EXPECT_NEAR (sequence.toBeats (points().getChild (0)[IDs::t]), point0Beats, 1e-9);
        EXPECT_NEAR (sequence.toBeats (points().getChild (1)[IDs::t]), point1Beats, 1e-9);

        // Left alone: arranger clips, the transport, and MIDI notes, which sit in beats.
        EXPECT_DOUBLE_EQ ((double)clip (15)[IDs::start], 4.0);
        EXPECT_DOUBLE_EQ ((double)edit.getChildWithName (IDs::TRANSPORT)[IDs::loopEnd], 4.0);

        // One transaction, undone byte for byte.
        ASSERT_TRUE (undoManager.undo());
        // The cases share one fixture, so this restored state is also what the next case starts
        // from.
        EXPECT_EQ (edit.toXmlString(), before);
    }
}

TEST_F (TempoRemapFixture, ContentBeforeTheChangeIsNotRewritten)
{
    // At 101.9 BPM seconds and beats do not all convert back exactly (3 s and 6 s do not), so a careless remap would
    // rewrite the last digits.
    sequence.getTempo (0)->set (0.0, 101.9, 1.0f, false);
    // The new point repeats the tempo already in force, so no position in beats shifts until
    // setBpm is called on it.
    auto later = sequence.insertTempo (12.0, 101.9, 1.0f); // about 7.07 s
    const auto textOf = [this] (int id) { return clip (id).toXmlString(); };
    const auto early = textOf (6), earlyAudio = textOf (3), automation = points().toXmlString();
    const auto crossing = positionsOf (clip (13), sequence), after = positionsOf (clip (9), sequence);

    later->setBpm (60.0);

    EXPECT_EQ (textOf (6), early); // 3..6 s, before the point
    EXPECT_EQ (textOf (3), earlyAudio);
    // The last automation point is at 6 s, also ahead of the change at about 7.07 s.
    EXPECT_EQ (points().toXmlString(), automation);

    // 6..8 s crosses the point: its start stays, its end keeps its beat.
    EXPECT_DOUBLE_EQ ((double)clip (13)[IDs::start], 6.0);
    EXPECT_NEAR (positionsOf (clip (13), sequence).endBeat, crossing.endBeat, 1e-9);
    EXPECT_NEAR (positionsOf (clip (9), sequence).startBeat, after.startBeat, 1e-9);
    // Clip 9 was at about beat 16.98. The 4.98 beats past the point now take a second each, which
    // puts it near 12.05 s.
    EXPECT_GT ((double)clip (9)[IDs::start], 10.0);
}

TEST_F (TempoRemapFixture, WithoutRemapContentKeepsItsSeconds)
{
    sequence.insertTempo (4.0, 100.0, 1.0f);
    const auto before = edit.toXmlString();
    auto withoutSequence = [] (juce::ValueTree e)
    {
        // A ValueTree passed by value still refers to the same node, so without the copy the next
        // line would remove the tempo sequence from the edit itself.
        e = e.createCopy();
        e.removeChild (e.getChildWithName (IDs::TEMPOSEQUENCE), nullptr);
        return e.toXmlString();
    };

    // These calls cover the changes that leave seconds alone: set and removeTempo with remap off,
    // a curve, an insertion and a move. The inserted point becomes index 1 at beat 2, moves to
    // beat 3 and is then removed.
    sequence.getTempo (0)->set (0.0, 60.0, 0.0f, false);
    sequence.getTempo (0)->setCurve (0.5f);
    sequence.insertTempo (2.0, 200.0, 1.0f);
    sequence.moveTempoStart (1, 1.0, true);
    sequence.removeTempo (1, false);

    EXPECT_EQ (withoutSequence (edit), withoutSequence (juce::ValueTree::fromXml (before)));
}

TEST_F (TempoRemapFixture, RemovingATempoWithRemapKeepsBeats)
{
    // Inserting keeps seconds, so clip 9 stays at 10 s: 4 s for the first 8 beats and 6 s at 60
    // BPM make beat 14.
    auto point = sequence.insertTempo (8.0, 60.0, 1.0f, nullptr);
    const auto was = positionsOf (clip (9), sequence);

    sequence.removeTempo (point->getIndex(), true);

    EXPECT_EQ (sequence.getNumTempos(), 1);
    EXPECT_NEAR (positionsOf (clip (9), sequence).startBeat, was.startBeat, 1e-9);
    EXPECT_DOUBLE_EQ ((double)clip (9)[IDs::start], 7.0); // beat 14 at 120 BPM
}

TEST_F (TempoRemapFixture, TheEditCanSupplyItsOwnRemapper)
{
    int captures = 0, applies = 0;
    juce::UndoManager* applyUndoManager = nullptr;
    double bpmSeenAtCapture = 0.0, bpmSeenAtApply = 0.0;

    // The outer function runs before the tempo changes and returns the function to run afterwards.
    // Both hold references to this test's locals, so the hook must not be called once the test has
    // ended.
    sequence.setEditRemapper (
        [&]
        {
            ++captures;
            bpmSeenAtCapture = sequence.getBpmAt (0.0);
            return [&] (juce::UndoManager* um)
            {
                ++applies;
                applyUndoManager = um;
                bpmSeenAtApply = sequence.getBpmAt (0.0);
            };
        });

    sequence.getTempo (0)->setBpm (90.0);

    EXPECT_EQ (captures, 1);
    EXPECT_EQ (applies, 1);
    // The hook is handed the undo manager in use for the change, so its own edits can join the
    // same transaction.
    EXPECT_EQ (applyUndoManager, &undoManager);
    EXPECT_DOUBLE_EQ (bpmSeenAtCapture, 120.0);
    EXPECT_DOUBLE_EQ (bpmSeenAtApply, 90.0);
    EXPECT_DOUBLE_EQ ((double)clip (9)[IDs::start], 10.0); // the hook, not the default, handled the content

    // Changes that keep the content's seconds never call it.
    sequence.getTempo (0)->set (0.0, 100.0, 1.0f, false);
    sequence.insertTempo (4.0, 80.0, 1.0f);
    EXPECT_EQ (captures, 1);

    // An empty function brings the default back, here with no undo manager.
    sequence.setEditRemapper ({});
    // By now the tempo is 100 BPM with a step to 80 at beat 4. Clip 9 at 10 s therefore has 2.4 s
    // for the first 4 beats and 7.6 s after them; the change to 50 BPM stretches just the first
    // part.
    const double beatsBeforeDefault = sequence.toBeats (clip (9)[IDs::start]);
    sequence.getTempo (0)->setBpm (50.0, nullptr);
    EXPECT_EQ (captures, 1);
    EXPECT_NEAR (sequence.toBeats (clip (9)[IDs::start]), beatsBeforeDefault, 1e-9);
    EXPECT_NEAR ((double)clip (9)[IDs::start], 4.8 + 7.6, 1e-9); // 4 beats at 50, then 10.13 beats at 80
}

// No TempoSequence takes part here: capture reads beats through the old map and apply writes
// seconds through the new one. The snapshot has to be taken before apply rewrites the tree.
TEST (TempoRemapTest, CaptureAndApplyWorkOnTheTreeAlone)
{
    auto edit = juce::ValueTree::fromXml (editXml);
    const TempoMap oldMap;
    const auto snapshot = EditTimeRemapper::capture (edit, oldMap);

    EXPECT_EQ (snapshot.getNumClips(), 7); // the arranger clip is not one of them
    EXPECT_EQ (snapshot.getNumAutomationPoints(), 2);

    const TempoMap newMap ({{0.0, 60.0, 1.0f}}, {});
    snapshot.apply (newMap, nullptr);

    EXPECT_DOUBLE_EQ ((double)findById (edit, 9)[IDs::start], 20.0);
    EXPECT_DOUBLE_EQ ((double)findById (edit, 9)[IDs::length], 2.0);
    // Halving the tempo doubles seconds. The MIDI clip moves from 3 s to 6 s and its content start
    // from 2.5 s to 5 s, so the offset grows to 1 s. The audio offset on the next line stays as it
    // was.
    EXPECT_DOUBLE_EQ ((double)findById (edit, 6)[IDs::offset], 1.0);
    EXPECT_DOUBLE_EQ ((double)findById (edit, 4)[IDs::offset], 1.0);
    EXPECT_DOUBLE_EQ ((double)findById (edit, 2).getChild (0).getChild (1)[IDs::t], 12.0);

    // Positions are kept inside the edit's 48 hours.
    const TempoMap slowest ({{0.0, 20.0, 1.0f}}, {});
    auto far = juce::ValueTree::fromXml (R"(<EDIT><TRACK><MIDICLIP start="100000" length="50000"/></TRACK></EDIT>)");
    // 100000 s at 120 BPM is beat 200000, which at 20 BPM would be 600000 s. Start and end both
    // lie past the limit and are held to it, which leaves a length of 0.
    EditTimeRemapper::capture (far, oldMap).apply (slowest, nullptr);
    EXPECT_DOUBLE_EQ ((double)far.getChild (0).getChild (0)[IDs::start], EditTimeRemapper::maxEditSeconds);
    EXPECT_DOUBLE_EQ ((double)far.getChild (0).getChild (0)[IDs::length], 0.0);
}
