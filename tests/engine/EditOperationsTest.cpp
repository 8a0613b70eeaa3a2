/*
 * Checks the edit operations that cut, remove, merge and re-time content. Each test builds a small
 * edit through the fixture, runs one operation and compares the resulting clip positions in
 * seconds or beats. The expected numbers rest on the default tempo of 120 BPM, where one second is
 * two beats. The recurring rule is that an operation may change a clip's bounds, but what remains
 * audible must stay at its musical position unless the operation is meant to close a gap or follow
 * a tempo change.
 */
#include "EngineTestSupport.h"

#include "engine/model/ArrangerTrack.h"
#include "engine/model/EditOperations.h"

using namespace engine;

using EngineEditOperations = test::EngineFixture;

TEST_F (EngineEditOperations, SplitKeepsTheContentOfBothHalvesInPlace)
{
    // The wave clip covers 1 to 5 s with its source read from 0.5 s. The MIDI clip covers 6 to 10
    // s, and its only note lies at beats 1 to 2 of the content, which is 6.5 to 7 s in the edit.
    auto& edit = createEdit();
    auto track = edit.insertNewAudioTrack ({});
    auto wave = track->insertWaveClip ("Wave", "a.wav", {{1.0, 5.0}, 0.5});
    wave->setSpeedRatio (2.0);
    wave->setFadeIn (0.25);
    wave->setFadeOut (0.75);
    auto midi = track->insertMIDIClip ({6.0, 10.0});
    midi->getSequence().addNote (60, 1.0, 1.0, 100, 0, &edit.getUndoManager());

    // A cut on either edge would leave one half empty, so both edges are refused just like a time
    // outside the clip.
    EXPECT_EQ (split (*wave, 1.0), nullptr) << "at the start";
    EXPECT_EQ (split (*wave, 5.0), nullptr) << "at the end";
    EXPECT_EQ (split (*wave, 7.0), nullptr) << "outside";

    auto right = dynamic_cast<WaveAudioClip*> (split (*wave, 2.0).get());
    ASSERT_NE (right, nullptr);
    EXPECT_DOUBLE_EQ (wave->getEnd(), 2.0);
    EXPECT_DOUBLE_EQ (right->getStart(), 2.0);
    EXPECT_DOUBLE_EQ (right->getEnd(), 5.0);
    // The cut lies 1 s into the clip. At speed 2 that second consumes 2 s of source, so the right
    // half starts reading at 0.5 + 2.0 = 2.5 s.
    EXPECT_DOUBLE_EQ (right->getOffset(), 0.5 + 1.0 * 2.0) << "source seconds at speed 2";
    EXPECT_EQ (right->getSource(), "a.wav");
    EXPECT_NE (right->itemID, wave->itemID);
    // Each outer fade stays with the half that owns that edge, and the two new edges at the cut
    // get none. Otherwise a split would be audible as a dip.
    EXPECT_DOUBLE_EQ (wave->getFadeIn(), 0.25);
    EXPECT_DOUBLE_EQ (wave->getFadeOut(), 0.0);
    EXPECT_DOUBLE_EQ (right->getFadeIn(), 0.0);
    EXPECT_DOUBLE_EQ (right->getFadeOut(), 0.75);

    auto midiRight = dynamic_cast<MidiClip*> (split (*midi, 8.0).get());
    ASSERT_NE (midiRight, nullptr);
    // Both halves share one content origin and differ only in their bounds. The right half
    // therefore still holds the note, although it lies before the cut at 8 s and cannot sound
    // there.
    EXPECT_DOUBLE_EQ (midiRight->getContentStartBeat(), midi->getContentStartBeat());
    EXPECT_EQ (midiRight->getSequence().getNotes().size(), 1);
}

TEST_F (EngineEditOperations, DeleteRegionOfAClipTrimsRemovesOrSplits)
{
    struct Case
    {
        const char* name;
        TimeRange range;
        // Start and end in seconds of the clips that should remain, in track order; empty when the
        // whole clip goes.
        std::vector<std::pair<double, double>> expected;
    };

    // The clip under test covers 1 to 5 s. A range inside it leaves two pieces, a range over one
    // edge trims, and a range over everything removes. The reversed range {3, 2} must act like {2,
    // 3}, and a range that misses the clip changes nothing.
    const Case cases[] = {
        {"inside", {2.0, 3.0}, {{1.0, 2.0}, {3.0, 5.0}}},
        {"over the start", {0.0, 2.0}, {{2.0, 5.0}}},
        {"over the end", {4.0, 9.0}, {{1.0, 4.0}}},
        {"whole clip", {0.5, 5.5}, {}},
        {"reversed range", {3.0, 2.0}, {{1.0, 2.0}, {3.0, 5.0}}},
        {"elsewhere", {6.0, 7.0}, {{1.0, 5.0}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Drops the edit of the previous case, so no clip or undo history carries over.
        edits.clear();
        auto& edit = createEdit();
        auto track = edit.insertNewAudioTrack ({});
        auto clip = track->insertMIDIClip ({1.0, 5.0});
        clip->getSequence().addNote (60, 2.5, 0.5, 100, 0, &edit.getUndoManager());
        const auto contentStart = clip->getContentStartBeat();

        deleteRegionOfClip (*clip, c.range);

        const auto clips = track->getClips();
        // Must stop here on a mismatch, because the loop below indexes the expected list by clip
        // number.
        ASSERT_EQ (clips.size(), (int)c.expected.size());

        for (int i = 0; i < clips.size(); ++i)
        {
            EXPECT_NEAR (clips[i]->getStart(), c.expected[(size_t)i].first, 1e-9);
            EXPECT_NEAR (clips[i]->getEnd(), c.expected[(size_t)i].second, 1e-9);
            // A piece whose start moved, such as 3 to 5 s, must have its offset adjusted to match.
            // If only the start were changed, the note at content beat 2.5 would move with it.
            EXPECT_NEAR (clips[i]->getContentStartBeat(), contentStart, 1e-9) << "content stays put";
        }
    }
}

TEST_F (EngineEditOperations, DeleteRegionOfTracksClosesTheGapOnClipsMarkersChordsAndAutomation)
{
    // Positions are chosen around the region 1 to 4 s: one clip runs into its start, one runs out
    // of its end, and the clip on the second track, the marker, the chord and the last automation
    // point lie wholly after it.
    auto& edit = createEdit();
    auto* um = &edit.getUndoManager();
    auto a = edit.insertNewAudioTrack ({});
    auto b = edit.insertNewAudioTrack ({});
    a->insertMIDIClip ({0.0, 2.0});
    a->insertMIDIClip ({3.0, 6.0});
    b->insertMIDIClip ({8.0, 9.0});
    auto marker = edit.getMarkerManager().createMarker (1, 10.0);
    auto chord = edit.ensureChordTrack().insertNewClip (ClipType::chord, "C", {6.0, 8.0});
    auto& curve = a->getVolumePlugin()->volParam->getCurve();
    curve.addPoint (1.0, 0.2f, 0.0f, um);
    curve.addPoint (12.0, 0.9f, 0.0f, um);

    // The arranger section is written straight into the tree. At 4 to 8 s it begins exactly where
    // the region ends, so it would slide to 1 s if arranger content followed the gap.
    juce::ValueTree arranger (IDs::ARRANGERTRACK);
    juce::ValueTree section (IDs::ARRANGERCLIP);
    section.setProperty (IDs::start, 4.0, nullptr);
    section.setProperty (IDs::length, 4.0, nullptr);
    arranger.appendChild (section, nullptr);
    edit.state.appendChild (arranger, um);
    auto* arrangerTrack = edit.getArrangerTrack();
    ASSERT_NE (arrangerTrack, nullptr);

    const auto tempoBefore = toXml (edit.state.getChildWithName (IDs::TEMPOSEQUENCE));
    // The first flag restricts the deletion to the given tracks and the second closes the gap.
    // Here everything after 4 s moves 3 s earlier: the clip at 3 to 6 s loses its first second and
    // lands at 1 to 3 s, and the marker goes from 10 to 7 s.
    deleteRegionOfTracks (edit, {1.0, 4.0}, false, true);

    auto clipsA = a->getClips();
    ASSERT_EQ (clipsA.size(), 2);
    EXPECT_DOUBLE_EQ (clipsA[0]->getEnd(), 1.0);
    EXPECT_DOUBLE_EQ (clipsA[1]->getStart(), 1.0);
    EXPECT_DOUBLE_EQ (clipsA[1]->getEnd(), 3.0);
    EXPECT_DOUBLE_EQ (b->getClips()[0]->getStart(), 5.0);
    EXPECT_DOUBLE_EQ (marker->getStart(), 7.0);
    EXPECT_DOUBLE_EQ (chord->getStart(), 3.0);
    EXPECT_DOUBLE_EQ (curve.getPoint (curve.getNumPoints() - 1).time, 9.0);
    EXPECT_DOUBLE_EQ (arrangerTrack->getClips()[0]->getStart(), 4.0) << "the arranger is never touched";
    EXPECT_EQ (toXml (edit.state.getChildWithName (IDs::TEMPOSEQUENCE)), tempoBefore);

    // Only the selected tracks, gap left.
    juce::Array<Track*> selected{b.get()};
    deleteRegionOfTracks (edit, {5.0, 5.5}, true, false, &selected);
    // After the first deletion this clip covers 5 to 6 s. Removing its first half second without
    // closing the gap only trims it, so it starts at 5.5 s.
    EXPECT_DOUBLE_EQ (b->getClips()[0]->getStart(), 5.5);
    EXPECT_DOUBLE_EQ (a->getClips()[1]->getStart(), 1.0);
}

TEST_F (EngineEditOperations, MergeKeepsNotesWhereTheySounded)
{
    auto& edit = createEdit();
    auto* um = &edit.getUndoManager();
    auto track = edit.insertNewAudioTrack ({});
    auto other = edit.insertNewAudioTrack ({});

    // 120 BPM: 2 beats a second.
    auto first = track->insertMIDIClip ({0.0, 1.0}); // beats 0..2
    first->getSequence().setMidiChannel (5, um);
    first->getSequence().addNote (60, 0.5, 1.0, 100, 0, um);
    first->getSequence().addNote (61, 1.5, 4.0, 100, 0, um); // cut at the clip end
    first->getSequence().addNote (62, 3.0, 1.0, 100, 0, um); // after the end: never sounded

    auto looped = other->insertMIDIClip ({2.0, 4.0}); // beats 4..8, looping a 2-beat phrase
    looped->getSequence().addNote (70, 0.0, 0.5, 100, 0, um);
    looped->getSequence().addControllerEvent (1.0, 1, 64 << 7, um);
    // A 2-beat loop in a 4-beat clip plays twice, from beats 4 and 6. The merged clip has no loop
    // to rely on, so the note at 0.0 must appear at 4 and 6 and the controller event twice as
    // well.
    looped->setLoopRangeBeats ({0.0, 2.0});

    auto offsetClip = track->insertMIDIClip ({5.0, 6.0}); // beats 10..12, content starts 1 beat early
    // Half a second of offset is one beat, which puts content beat 0 at edit beat 9. The note at
    // 0.5 falls at 9.5, before the clip opens at 10, while the one at 1.5 falls at 10.5.
    offsetClip->setOffset (0.5);
    offsetClip->getSequence().addNote (80, 0.5, 0.5, 100, 0, um); // before the clip start: never sounded
    offsetClip->getSequence().addNote (81, 1.5, 0.5, 100, 0, um); // at beat 10.5

    // The clips are passed out of time order on purpose. The looped clip comes first in the array,
    // yet the result takes its track and channel from the clip that begins earliest.
    auto merged = mergeMidiClips ({looped.get(), first.get(), offsetClip.get()});
    ASSERT_NE (merged, nullptr);
    EXPECT_EQ (merged->getClipTrack(), track.get());
    EXPECT_DOUBLE_EQ (merged->getStart(), 0.0);
    EXPECT_DOUBLE_EQ (merged->getEnd(), 6.0);
    EXPECT_EQ (merged->getSequence().getMidiChannel(), 5);
    EXPECT_FALSE (first->isPartOfEdit());
    EXPECT_FALSE (looped->isPartOfEdit());
    EXPECT_EQ (track->getClips().size(), 1);
    EXPECT_TRUE (other->getClips().isEmpty());

    struct Expected
    {
        int pitch;
        double start, length;
    };

    // The merged clip starts at 0 s, so its content beats equal edit beats. Pitch 61 begins at 1.5
    // and is cut at beat 2, which leaves a length of 0.5; pitches 62 and 80 are dropped because
    // they were never heard.
    const std::vector<Expected> expected{
        {60, 0.5, 1.0}, {61, 1.5, 0.5}, {70, 4.0, 0.5}, {70, 6.0, 0.5}, {81, 10.5, 0.5}};
    const auto notes = merged->getSequence().getNotesSorted();
    ASSERT_EQ (notes.size(), (int)expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE ((int)i);
        EXPECT_EQ (notes[(int)i]->getNoteNumber(), expected[i].pitch);
        EXPECT_NEAR (notes[(int)i]->getStartBeat(), expected[i].start, 1e-9);
        EXPECT_NEAR (notes[(int)i]->getLengthBeats(), expected[i].length, 1e-9);
    }

    EXPECT_EQ (merged->getSequence().getControllerEvents().size(), 2);
    EXPECT_EQ (mergeMidiClips ({}), nullptr);
}

TEST_F (EngineEditOperations, ATempoChangeWithRemapKeepsClipsMarkersAndAutomationOnTheirBeats)
{
    auto& edit = createEdit();
    auto track = edit.insertNewAudioTrack ({});
    auto midi = track->insertMIDIClip ({2.0, 4.0}); // beats 4..8 at 120
    auto marker = edit.getMarkerManager().createMarker (1, 3.0);
    auto& curve = track->getVolumePlugin()->volParam->getCurve();
    curve.addPoint (5.0, 0.5f, 0.0f, &edit.getUndoManager());

    // Halving the tempo makes one beat last one second. The marker at 3 s was on beat 6 and moves
    // to 6 s, and the automation point at 5 s was on beat 10 and moves to 10 s.
    edit.tempoSequence.getTempo (0)->setBpm (60.0);

    EXPECT_NEAR (midi->getStartBeat(), 4.0, 1e-9);
    EXPECT_NEAR (midi->getEndBeat(), 8.0, 1e-9);
    EXPECT_NEAR (midi->getStart(), 4.0, 1e-9) << "seconds follow the new tempo";
    EXPECT_NEAR (marker->getStart(), 6.0, 1e-9);
    EXPECT_NEAR (curve.getPoint (0).time, 10.0, 1e-9);
    EXPECT_NEAR (edit.getLength(), 8.0, 1e-9);

    // Without remapping, content keeps its seconds.
    edit.tempoSequence.getTempo (0)->set (0.0, 120.0, 1.0f, false);
    EXPECT_NEAR (midi->getStart(), 4.0, 1e-9);
    EXPECT_NEAR (midi->getStartBeat(), 8.0, 1e-9);
}
