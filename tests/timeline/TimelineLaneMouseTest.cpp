#include "TimelineMouseTestSupport.h"

#include "engine/model/ChordTrack.h"
#include "engine/model/PitchSequence.h"
#include "engine/model/TempoSequence.h"

// The lanes above the rows under made-up mouse events: the tempo lane's presses and drags, key changes dragged,
// the song's first tempo, signature and key kept in place, and chord clips moved, resized and swept up.
namespace
{
/** The tempo lane at 32..63 (its lower half from 48), the key lane at 64..87, the chord lane at 88..123. */
struct LaneMouseFixture : public mousetest::MouseFixture
{
    LaneMouseFixture()
    {
        panel.setShowTempoTrack (true);
        panel.setShowKeyTrack (true);
    }

    engine::TempoSequence& tempo() { return edit.tempoSequence; }
    juce::UndoManager& undo() { return edit.getUndoManager(); }

    void dragTo (juce::Point<int> from, int toX, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        panel.mouseDown (mouse (from.x, from.y, mods));
        panel.mouseDrag (mouse (toX, from.y, mods, 1, from));
        panel.mouseUp (mouse (toX, from.y, mods, 1, from));
    }

    static constexpr int tempoY = 40, timeSigY = 56, keyY = 76, chordY = 100;
};
} // namespace

// A press on an empty spot of the tempo lane adds a tempo change at the snapped time (upper half) or a time
// signature at the bar (lower half); each is one undo step although its dialog, not there yet, answers at once.
TEST_F (LaneMouseFixture, APressOnTheTempoLaneAddsAChangeAsOneStep)
{
    undo().clearUndoHistory();
    panel.mouseDown (mouse (xAt (3.2), tempoY));
    panel.mouseUp (mouse (xAt (3.2), tempoY));
    ASSERT_EQ (tempo().getNumTempos(), 2);
    EXPECT_DOUBLE_EQ (tempo().getTempo (1)->getStartTime(), 3.0);
    EXPECT_DOUBLE_EQ (tempo().getTempo (1)->getBpm(), 120.0);
    EXPECT_EQ (tempo().getNumTimeSigs(), 1);

    panel.mouseDown (mouse (xAt (4.7), timeSigY));
    panel.mouseUp (mouse (xAt (4.7), timeSigY));
    ASSERT_EQ (tempo().getNumTimeSigs(), 2);
    EXPECT_DOUBLE_EQ (tempo().getTimeSig (1)->getStartBeat(), 8.0); // bar 3 holds 4.7 s
    EXPECT_EQ (tempo().getNumTempos(), 2);

    undo().undo();
    EXPECT_EQ (tempo().getNumTimeSigs(), 1);
    EXPECT_EQ (tempo().getNumTempos(), 2);
    undo().undo();
    EXPECT_EQ (tempo().getNumTempos(), 1);
}

// A later tempo change drags along the grid and the clips after it keep their beats; the song's first tempo,
// first signature and first key stay at the start; a later signature and key change drag to where they are let go.
TEST_F (LaneMouseFixture, LaterPointsDragAndTheFirstStayAtTheStart)
{
    tempo().insertTempo (8.0, 60.0, 1.0f); // 4 s
    auto clip = track->insertMIDIClip ({6.0, 7.0}); // beat 10
    tempo().insertTimeSig (4.0);                   // bar 3, beat 8
    edit.pitchSequence.insertPitch (8.0);
    undo().clearUndoHistory();

    struct Case
    {
        const char* what;
        int y;
        double fromSeconds;
    };

    // The first of each at 0 s: a drag to 3 s leaves it there.
    for (const auto& c : {Case{"tempo", tempoY, 0.0}, Case{"time signature", timeSigY, 0.0}, Case{"key", keyY, 0.0}})
    {
        SCOPED_TRACE (c.what);
        dragTo ({xAt (c.fromSeconds) + 4, c.y}, xAt (3.0) + 4);
        EXPECT_DOUBLE_EQ (tempo().getTempo (0)->getStartBeat(), 0.0);
        EXPECT_DOUBLE_EQ (tempo().getTimeSig (0)->getStartBeat(), 0.0);
        EXPECT_DOUBLE_EQ (edit.pitchSequence.getPitch (0)->getStartBeat(), 0.0);
        EXPECT_EQ (tempo().getNumTempos() + tempo().getNumTimeSigs() + edit.pitchSequence.getNumPitches(), 6);
    }

    // The 60 BPM change from beat 8 (4 s) to 6 s, beat 10 on the grid: the clip stays on beats 10-11, now 5-6 s.
    dragTo ({xAt (4.0) + 4, tempoY}, xAt (6.0) + 4);
    EXPECT_DOUBLE_EQ (tempo().getTempo (1)->getStartBeat(), 10.0);
    EXPECT_NEAR (clip->getPosition().time.start, 5.0, 1.0e-9);
    EXPECT_NEAR (clip->getPosition().time.end, 6.0, 1.0e-9);
    undo().undo();
    EXPECT_DOUBLE_EQ (tempo().getTempo (1)->getStartBeat(), 8.0);
    EXPECT_NEAR (clip->getPosition().time.start, 6.0, 1.0e-9);

    dragTo ({xAt (4.0) + 4, timeSigY}, xAt (8.0) + 4);
    EXPECT_DOUBLE_EQ (tempo().getTimeSig (1)->getStartBeat(), 12.0); // 8 s under 60 BPM from 4 s
    dragTo ({xAt (4.0) + 4, keyY}, xAt (6.9) + 4);
    EXPECT_DOUBLE_EQ (edit.pitchSequence.getPitch (1)->getStartBeat(), 12.0); // 8 s, the nearer bar line
}

// Chord clips move and resize through snapClipTime (the grid, or another chord's edge within 8 pixels); the chord
// rubber band selects what it spans, and Shift or Ctrl toggles one chord.
TEST_F (LaneMouseFixture, ChordsMoveResizeAndTheBandSelectsWhatItSpans)
{
    panel.setShowTempoTrack (false);
    panel.setShowKeyTrack (false);
    auto& chords = edit.ensureChordTrack();
    auto a = chords.insertNewClip (engine::ClipType::chord, "C", {1.0, 2.0});
    auto b = chords.insertNewClip (engine::ClipType::chord, "F", {3.0, 4.0});
    auto c = chords.insertNewClip (engine::ClipType::chord, "G", {6.0, 7.0});
    panel.setShowChordTrack (true);
    const auto y = 32 + 10;
    ASSERT_TRUE (panel.isInChordLane (y));

    dragTo ({xAt (1.3), y}, xAt (2.4)); // grabbed 0.3 s in: the start goes to 2.1 s, on the grid at 2.0 s
    EXPECT_DOUBLE_EQ (a->getPosition().time.start, 2.0);
    EXPECT_DOUBLE_EQ (a->getPosition().time.end, 3.0);
    EXPECT_EQ (panel.getSelectedChordClips(), (juce::Array<engine::Clip*>{a.get()}));

    dragTo ({xAt (4.0) + 3, y}, xAt (5.96)); // b's end, drawn to c's start 4 pixels on
    EXPECT_DOUBLE_EQ (b->getPosition().time.end, 6.0);
    dragTo ({xAt (6.0) - 3, y}, xAt (2.0)); // b's end again, held 0.05 s after its start
    EXPECT_DOUBLE_EQ (b->getPosition().time.end, 3.05);

    dragTo ({xAt (4.5), y}, xAt (6.5)); // a band from empty lane over c only
    EXPECT_EQ (panel.getSelectedChordClips(), (juce::Array<engine::Clip*>{c.get()}));

    const auto shift = juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier;
    panel.mouseDown (mouse (xAt (2.5), y, shift));
    panel.mouseUp (mouse (xAt (2.5), y, shift));
    EXPECT_EQ (panel.getSelectedChordClips(), (juce::Array<engine::Clip*>{c.get(), a.get()}));
    panel.mouseDown (mouse (xAt (6.5), y, shift));
    panel.mouseUp (mouse (xAt (6.5), y, shift));
    EXPECT_EQ (panel.getSelectedChordClips(), (juce::Array<engine::Clip*>{a.get()}));

    dragTo ({xAt (0.2), y}, xAt (3.02), shift); // Shift keeps a and adds b, which the band reaches
    EXPECT_EQ (panel.getSelectedChordClips(), (juce::Array<engine::Clip*>{a.get(), b.get()}));
}
