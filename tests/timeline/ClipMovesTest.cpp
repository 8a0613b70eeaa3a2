/*
 * Checks the limits on dragging and trimming clips, and what becomes of audio that a moved clip
 * lands on. The limits are plain functions tested on numbers. The rest goes through a
 * TimelinePanel attached to the fixture's edit: a test puts the moved clip in its new place, calls
 * makeRoomForMovedClips with the clips that moved, lets pending messages run and reads the track
 * back as text. The move and the making of room share one undo transaction, so both can be taken
 * back together.
 */
#include "../tracks/ClipComponentTestSupport.h"

#include "engine/model/AudioClipBase.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/MidiClip.h"
#include "engine/model/WaveAudioClip.h"
#include "timeline/ClipMoves.h"
#include "timeline/TimelinePanel.h"
#include "tracks/AudioRecorder.h"

// The rules of a clip drag, and the audio under a moved clip giving way to it with an automatic crossfade.
namespace
{
struct ClipMovesTest : public cliptest::ClipFixture
{
    ClipMovesTest()
    {
        panel.setSize (1000, 600);
        panel.setEdit (&edit);
    }

    // The panel lets go of the edit before the members and then the base fixture are destroyed.
    ~ClipMovesTest() override { panel.setEdit (nullptr); }

    // Runs the message loop for a while, so that updates waiting there are carried out before a
    // test looks at the panel.
    static void settle (int ms = 60) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    // The clip plays its file from 0 s, which makes later offsets easy to check: they show how
    // much was cut from its start. Tests of positions alone use the default name; the one that
    // renders passes files it has written.
    engine::Clip::Ptr wave (double start, double end, const juce::String& file = "missing.wav")
    {
        return track->insertWaveClip ("", audioFile (file).getFullPathName(), {{start, end}, 0.0});
    }

    /** "start-end/offset" of the track's clips by start, "x" for an automatic crossfade, "m" for MIDI. */
    juce::String clips() const
    {
        auto all = track->getClips();
        // Sorted here because a piece cut off a clip need not be listed next to it.
        std::sort (all.begin(), all.end(), [] (auto* a, auto* b) { return a->getStart() < b->getStart(); });
        juce::StringArray found;

        for (auto* clip : all)
        {
            auto text = juce::String (clip->getStart(), 3) + "-" + juce::String (clip->getEnd(), 3) + "/" +
                        juce::String (clip->getOffset(), 3);

            if (auto* audio = dynamic_cast<engine::AudioClipBase*> (clip))
                text << (audio->getAutoCrossfade() ? "x" : "");
            else
                text << "m";

            found.add (text);
        }

        return found.joinIntoString (" ");
    }

    // The panel is built with the recorder, so the recorder is declared first and is destroyed
    // last.
    AudioRecorder recorder{engine};
    TimelinePanel panel{engine, recorder};
};
} // namespace

TEST (ClipDragRules, AGroupKeepsItsShapeAndATrimItsLimits)
{
    EXPECT_DOUBLE_EQ (zell::groupTimeDelta (-5.0, {2.0, 5.0}), -2.0) << "the earliest lands at 0";
    EXPECT_DOUBLE_EQ (zell::groupTimeDelta (-1.0, {2.0, 5.0}), -1.0);
    EXPECT_DOUBLE_EQ (zell::groupTimeDelta (3.0, {}), 3.0);

    struct Rows
    {
        int wanted;
        juce::Array<int> rows;
        int numRows, delta;
    };

    // With rows 1 and 2 of 4, row 2 can go down just one, so the whole group moves 1 and not 3. A
    // group on rows 0 and 3 has no room at all. A row of -1 sets no limit beside others, but a
    // group with nothing else does not move.
    for (const auto& c : {Rows{3, {1, 2}, 4, 1}, Rows{-3, {1, 2}, 4, -1}, Rows{1, {0, 3}, 4, 0}, Rows{2, {-1, 0}, 4, 2},
                          Rows{1, {-1}, 4, 0}, Rows{-1, {2}, 4, -1}})
    {
        SCOPED_TRACE (c.wanted);
        EXPECT_EQ (zell::groupRowDelta (c.wanted, c.rows, c.numRows), c.delta);
    }

    // A clip at 4..6 s playing its source from 1 s.
    const engine::ClipPosition position{{4.0, 6.0}, 1.0};
    // The source begins at 4 - 1 = 3 s on the timeline, so the start can go no earlier. Towards
    // the end it stops 0.05 s, the shortest length, before 6 s.
    EXPECT_DOUBLE_EQ (zell::trimmedStart (1.0, position), 3.0);
    EXPECT_DOUBLE_EQ (zell::trimmedStart (4.5, position), 4.5);
    EXPECT_DOUBLE_EQ (zell::trimmedStart (7.0, position), 5.95);
    // The shortest length would ask for 0.52 - 0.05 = 0.47 s here, which is before the source
    // begins.
    EXPECT_DOUBLE_EQ (zell::trimmedStart (1.0, {{0.5, 0.52}, 0.0}), 0.5) << "a source beginning later wins";
    // The last argument is the longest the clip may be from its start: 4 + 3 = 7 s. If that is
    // under the shortest length, as with 0.01, the shortest length decides and the end is at 4.05
    // s.
    EXPECT_DOUBLE_EQ (zell::trimmedEnd (2.0, position, 3.0), 4.05);
    EXPECT_DOUBLE_EQ (zell::trimmedEnd (9.0, position, 3.0), 7.0);
    EXPECT_DOUBLE_EQ (zell::trimmedEnd (9.0, position, 0.01), 4.05);
}

// Each case places C where it was dropped inside one "Move clip" step; one undo gives the edit back byte for byte.
TEST_F (ClipMovesTest, AudioUnderAMovedClipGivesWay)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<double, double>> others; // audio clips; a negative start is a MIDI clip at -start
        double from, to;                               // C's new span
        bool secondMoved;                              // the first other clip moves too
        const char* after;
        bool changed;
    };

    // Audio under C keeps 0.01 s of overlap for the crossfade. A clip at 8 to 20 s under C at 10
    // to 14 s becomes 8 to 10.010 and 13.990 to 20, and the second piece gets the offset 13.990 -
    // 8 = 5.990, so its sound stays in place. With C only 0.02 s long, two such overlaps would
    // fill it, and they shrink to 0.005 s.
    const Case cases[] = {
        {"a clip it lands inside is cut around it",
         {{8.0, 20.0}},
         10.0,
         14.0,
         false,
         "8.000-10.010/0.000x 10.000-14.000/0.000x 13.990-20.000/5.990x",
         true},
        {"a covered clip goes", {{11.0, 13.0}}, 10.0, 14.0, false, "10.000-14.000/0.000x", true},
        {"a tail over it", {{6.0, 12.0}}, 10.0, 14.0, false, "6.000-10.010/0.000x 10.000-14.000/0.000x", true},
        {"a head over it keeps its sound in place",
         {{12.0, 18.0}},
         10.0,
         14.0,
         false,
         "10.000-14.000/0.000x 13.990-18.000/1.990x",
         true},
        {"an overlap already short enough stays",
         {{6.0, 10.005}},
         10.0,
         14.0,
         false,
         "6.000-10.005/0.000x 10.000-14.000/0.000x",
         true},
        {"a clip of 0.02 s overlaps by 0.005 s",
         {{8.0, 20.0}},
         10.0,
         10.02,
         false,
         "8.000-10.005/0.000x 10.000-10.020/0.000x 10.015-20.000/2.015x",
         true},
        {"a neighbour that only touches",
         {{6.0, 10.0}},
         10.0,
         14.0,
         false,
         "6.000-10.000/0.000 10.000-14.000/0.000",
         false},
        {"two moved clips never cut each other",
         {{12.0, 16.0}},
         10.0,
         14.0,
         true,
         "10.000-14.000/0.000 12.000-16.000/0.000",
         false},
        {"MIDI under it stays", {{-8.0, 20.0}}, 10.0, 14.0, false, "8.000-20.000/0.000m 10.000-14.000/0.000", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // The cases share one track, so it is emptied of the clips the one before left.
        for (auto* clip : track->getClips())
            clip->removeFromParent();

        juce::Array<engine::Clip*> moved;
        engine::Clip::Ptr firstOther;

        for (const auto& [start, end] : c.others)
        {
            auto other = start < 0.0 ? engine::Clip::Ptr (track->insertMIDIClip ({-start, end})) : wave (start, end);
            // Holds on to the first of the other clips, the one that secondMoved adds to the moved
            // clips.
            firstOther = firstOther != nullptr ? firstOther : other;
        }

        // C waits at 30 s, past the end of the other clips, and already has its final length, so
        // the later setPosition moves it without trimming.
        auto moving = wave (30.0, 30.0 + c.to - c.from);
        panel.rebuildComponents();
        // Something has to be selected for the covered case to show that a removed clip leaves the
        // selection.
        panel.selectClip (*panel.getClipComponents().getFirst(), {});
        edit.getUndoManager().beginNewTransaction();
        // Taken after the set-up is closed off and before the "Move clip" step opens, so it is
        // exactly what one undo must give back.
        const auto saved = edit.state.toXmlString();

        edit.getUndoManager().beginNewTransaction ("Move clip");
        // The clip is put in place first, since makeRoomForMovedClips works from where the moved
        // clips now lie.
        moving->setPosition ({{c.from, c.to}, 0.0});
        moved.add (moving.get());

        if (c.secondMoved)
            moved.add (firstOther.get());

        const auto components = panel.getClipComponents().size();
        EXPECT_EQ (panel.makeRoomForMovedClips (moved), c.changed);
        settle();
        EXPECT_EQ (clips(), c.after);

        // True just for the covered clip; the other cases end with two clips or more.
        if (track->getClips().size() < 2)
        {
            EXPECT_EQ (panel.getClipComponents().size(), components - 1) << "the covered clip's component went";
            EXPECT_TRUE (panel.getSelection().getClipIDs().isEmpty()) << "and left the selection";
        }

        ASSERT_TRUE (edit.getUndoManager().undo());
        EXPECT_EQ (edit.state.toXmlString(), saved);
    }
}

#ifdef ZELLBOX_RENDER_EDIT_PATH
// Heard: a clip of a 2 kHz tone dropped into the middle of a 100 Hz one, rendered by zellbox-render-edit. At both
// joints no step from one sample to the next is larger than the largest inside either source (numpy); the joints lie
// where the low tone crosses zero, so only a missing crossfade could make one.
TEST_F (ClipMovesTest, ADroppedClipJoinsWithoutAStep)
{
    // The high tone is a cosine and so begins at its peak of 0.9. Its largest step between samples
    // is 2 * 0.9 * sin(pi * 2000 / 48000), about 0.235, while a hard start from the low tone's
    // zero would step by about 0.9.
    const auto low = audioFile ("low.wav"), high = audioFile ("high.wav");
    ASSERT_TRUE (waveformtest::writeWav (
        low, 1, 10.0,
        [] (int, double t) { return 0.1f * (float)std::sin (juce::MathConstants<double>::twoPi * 100.0 * t); },
        48000.0));
    ASSERT_TRUE (waveformtest::writeWav (
        high, 1, 4.0,
        [] (int, double t) { return 0.9f * (float)std::cos (juce::MathConstants<double>::twoPi * 2000.0 * t); },
        48000.0));

    wave (0.0, 10.0, "low.wav");
    auto dropped = wave (20.0, 24.0, "high.wav");
    edit.getUndoManager().beginNewTransaction ("Move clip");
    dropped->setPosition ({{4.0, 8.0}, 0.0});
    ASSERT_TRUE (panel.makeRoomForMovedClips ({dropped.get()}));
    settle();
    ASSERT_EQ (clips(), "0.000-4.010/0.000x 4.000-8.000/0.000x 7.990-10.000/7.990x");

    // The renderer is a separate program, so the edit has to be saved before it can be heard.
    const auto project = folder.getChildFile ("dropped.zellbox"), rendered = folder.getChildFile ("dropped.wav");
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit, project).wasOk());
    juce::String output;
    ASSERT_EQ (engine::test::runProgram (
                   {ZELLBOX_RENDER_EDIT_PATH, project.getFullPathName(), rendered.getFullPathName()}, output),
               0)
        << output;

    // The 0.05 s looked at on either side of a joint takes in the whole 0.01 s crossfade. From 5
    // to 7 s the low tone is cut away, so a peak above 0.1 shows that the dropped clip sounds;
    // silence would otherwise pass for want of steps.
    ASSERT_EQ (engine::test::runPython (R"(
import sys, wave, numpy as np
def read(path):
    w = wave.open(path)
    n, ch, width = w.getnframes(), w.getnchannels(), w.getsampwidth()
    raw = w.readframes(n)
    if width == 2:
        data = np.frombuffer(raw, dtype='<i2').astype(np.float64) / 32768.0
    elif width == 3:
        b = np.frombuffer(raw, dtype=np.uint8).reshape(-1, 3).astype(np.int32)
        v = b[:, 0] | (b[:, 1] << 8) | (b[:, 2] << 16)
        data = np.where(v >= 1 << 23, v - (1 << 24), v) / float(1 << 23)
    else:
        data = np.frombuffer(raw, dtype='<i4').astype(np.float64) / 2147483648.0
    return data.reshape(-1, ch)[:, 0], w.getframerate()
low, _ = read(sys.argv[1]); high, _ = read(sys.argv[2]); out, rate = read(sys.argv[3])
inside = max(np.abs(np.diff(low)).max(), np.abs(np.diff(high)).max())
worst = 0.0
for joint in (4.0, 8.0):
    a, b = int((joint - 0.05) * rate), int((joint + 0.05) * rate)
    worst = max(worst, np.abs(np.diff(out[a:b])).max())
level = np.abs(out[int(5 * rate):int(7 * rate)]).max()
print('%.5f %.5f %.3f' % (worst, inside, level))
sys.exit(0 if worst <= inside and level > 0.1 else 1)
)",
                                        {low.getFullPathName(), high.getFullPathName(), rendered.getFullPathName()},
                                        output),
               0)
        << output;
}
#endif
