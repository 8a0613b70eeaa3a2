/*
 * Hands synthesised mouse events straight to the clip components, then reads the result from the
 * edit and the panel: row and time of the clips, undo description, scroll position. The fixture
 * lays out four rows in a panel with snapping off, so pixel distances turn directly into seconds.
 * A test adds clips, rebuilds the panel's components, makes any selection, then presses, drags and
 * releases. The table cases share one edit, so clips are taken off between them and each case
 * closes its undo transaction. The scrolling test calls the ticks by hand, which makes the
 * distance scrolled exact.
 */
#include "../tracks/ClipComponentTestSupport.h"

#include "engine/model/Edit.h"
#include "engine/model/MidiClip.h"
#include "engine/model/WaveAudioClip.h"
#include "engine/playback/TransportControl.h"
#include "timeline/TimelinePanel.h"
#include "tracks/AudioRecorder.h"

// Clips dragged and trimmed on the timeline, through the clip components' own mouse handling with synthesised
// events: the panel's drag callbacks move the group, change rows, trim within limits and stop the auto-scroll.
namespace
{
using Mods = juce::ModifierKeys;

// Where a test clip goes: an index into the fixture's rows and a range in seconds.
struct ClipSpec
{
    int row = 0;
    double start = 0.0, end = 1.0;
    int midiChannel = 0; // 0: an audio clip
};

struct TimelinePanelClipsTest : public cliptest::ClipFixture
{
    TimelinePanelClipsTest()
    {
        // Row 0 is the base fixture's track. Each new track is inserted after the last one, so an
        // index into rows is also the track's place from the top, which the vertical drags count
        // on.
        rows.add (track.get());

        for (int i = 1; i < 4; ++i)
            rows.add (edit.insertNewAudioTrack ({nullptr, rows.getLast().get()}));

        panel.setSize (1000, 600);
        panel.setSnapToGrid (false);
        panel.setEdit (&edit);
    }

    // Detaches the panel while the base fixture's edit still exists.
    ~TimelinePanelClipsTest() override { panel.setEdit (nullptr); }

    // Runs the message loop for a while, so that work the panel has posted gets done before the
    // next check.
    static void settle (int ms = 60) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    // The track keeps the clip alive once the local pointer is gone, so the returned raw pointer
    // holds until the clip is removed.
    engine::Clip* add (const ClipSpec& wanted)
    {
        auto& onTrack = *rows[wanted.row];

        if (wanted.midiChannel > 0)
        {
            auto clip = onTrack.insertMIDIClip ({wanted.start, wanted.end});
            clip->getSequence().setMidiChannel (wanted.midiChannel, nullptr);
            return clip.get();
        }

        return onTrack.insertWaveClip ("", audioFile ("missing.wav").getFullPathName(), {{wanted.start, wanted.end}, 0.0})
            .get();
    }

    // Matches by the clip's address, so the panel must have built its components after the clip
    // was added.
    ClipComponent& componentOf (const engine::Clip& clip)
    {
        for (auto* component : panel.getClipComponents())
            if (&component->getClip() == &clip)
                return *component;

        ADD_FAILURE() << "no component";
        return *panel.getClipComponents().getFirst();
    }

    // Both positions are relative to the component. The press position stays the same through a
    // gesture, so the handlers can measure the whole distance from it.
    juce::MouseEvent event (ClipComponent& c, juce::Point<float> at, juce::Point<float> pressedAt, Mods mods,
                            bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &c, &c, now, pressedAt, now, 1, dragged);
    }

    /** Presses at a point of the clip's component, drags by a distance in two steps and releases there. */
    void drag (const engine::Clip& clip, juce::Point<int> press, juce::Point<int> by,
               Mods mods = Mods::leftButtonModifier)
    {
        // The component is looked up once and must outlive the gesture. Distances count from the
        // press, not from the previous event: {150, 100} gives drags at +75, +50 and then +150,
        // +100.
        auto& c = componentOf (clip);
        const auto at = press.toFloat();
        c.mouseDown (event (c, at, at, mods, false));
        c.mouseDrag (event (c, at + (by / 2).toFloat(), at, mods, true));
        c.mouseDrag (event (c, at + by.toFloat(), at, mods, true));
        c.mouseUp (event (c, at + by.toFloat(), at, mods, true));
    }

    /** "row@start" of each clip, in the order given; ":ch<n>" for a MIDI clip. */
    static juce::String placesOf (const std::vector<engine::Clip::Ptr>& clips,
                                  const juce::Array<engine::AudioTrack::Ptr>& rows)
    {
        juce::StringArray places;

        for (auto& clip : clips)
        {
            // Stays -1 when the clip is on none of the rows, so a lost clip shows up in the
            // compared text.
            int row = -1;

            for (int r = 0; r < rows.size(); ++r)
                if (clip->getClipTrack() == rows[r].get())
                    row = r;

            auto text = juce::String (row) + "@" + juce::String (clip->getStart(), 2);

            if (auto* midi = dynamic_cast<engine::MidiClip*> (clip.get()))
                text << ":ch" << midi->getSequence().getMidiChannel();

            places.add (text);
        }

        return places.joinIntoString (" ");
    }

    // The panel is given the recorder by the constructor, so the recorder is declared first and
    // destroyed after it.
    AudioRecorder recorder{engine};
    TimelinePanel panel{engine, recorder};
    juce::Array<engine::AudioTrack::Ptr> rows;
};
} // namespace

// The view: 100 pixels a second from 0 s after a 185-pixel header; rows of 100 pixels. A press in the upper half
// away from the edges moves the clip.
TEST_F (TimelinePanelClipsTest, DraggedClipsMoveAsAGroupInTimeAndBetweenRows)
{
    // The selections and the dragged clip are indices, into clips and rows. The distance is in
    // pixels: 100 across is one second, 100 down is one row.
    struct Case
    {
        const char* name;
        std::vector<ClipSpec> clips;
        std::vector<int> selectedClips, selectedRows;
        int dragged;
        juce::Point<int> by;
        const char* places;
        bool selectionEmptied;
    };

    // Limits apply to the group as a whole. Dragging 5 s left from starts 2 and 5 is cut to 2 s,
    // giving 0 and 3. Dragging rows 1 and 2 down by three is cut to one, giving 2 and 3. With
    // tracks selected, {150, 100} adds 1.5 s and the 100 down is ignored. In this table the clip
    // selection ends up empty exactly where the drag changed rows.
    const Case cases[] = {
        {"an unselected clip moves alone",
         {{0, 2.0, 4.0}, {0, 6.0, 7.0}},
         {1},
         {},
         0,
         {100, 0},
         "0@3.00 0@6.00",
         false},
        {"two selected tracks move in time, never between rows",
         {{0, 2.0, 3.0}, {1, 5.0, 6.0}, {2, 1.0, 2.0}},
         {},
         {0, 1},
         0,
         {150, 100},
         "0@3.50 1@6.50 2@1.00",
         false},
        {"a MIDI clip dropped on a channel-10 track takes channel 10",
         {{0, 1.0, 2.0, 3}, {2, 5.0, 6.0, 10}},
         {},
         {},
         0,
         {0, 200},
         "2@1.00:ch10 2@5.00:ch10",
         true},
        {"on a track without a channel it keeps its own", {{0, 1.0, 2.0, 3}}, {}, {}, 0, {0, 100}, "1@1.00:ch3", true},
        {"a group dragged left past 0 keeps its spacing",
         {{0, 2.0, 3.0}, {1, 5.0, 6.0}},
         {0, 1},
         {},
         1,
         {-500, 0},
         "0@0.00 1@3.00",
         false},
        {"a two-row group stops at the last row, its rows apart",
         {{1, 1.0, 2.0}, {2, 3.0, 4.0}},
         {0, 1},
         {},
         0,
         {0, 300},
         "2@1.00 3@3.00",
         true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (auto& row : rows)
            for (auto* clip : row->getClips())
                clip->removeFromParent();

        // Holds references, so the clips can still be read after the drag has moved them to other
        // tracks.
        std::vector<engine::Clip::Ptr> clips;

        for (const auto& wanted : c.clips)
            clips.push_back (add (wanted));

        panel.rebuildComponents();

        // The first entry is selected plainly and the others with ctrl, which adds them to it.
        for (size_t i = 0; i < c.selectedRows.size(); ++i)
            panel.selectTrack (rows[c.selectedRows[i]].get(), i == 0 ? Mods() : Mods (Mods::ctrlModifier));

        for (size_t i = 0; i < c.selectedClips.size(); ++i)
            panel.selectClip (componentOf (*clips[(size_t)c.selectedClips[i]]),
                              i == 0 ? Mods() : Mods (Mods::ctrlModifier));

        const auto& dragged = *clips[(size_t)c.dragged];
        // Half the width keeps clear of both edges whatever the clip's length.
        drag (dragged, {componentOf (dragged).getWidth() / 2, 20}, c.by);

        EXPECT_EQ (placesOf (clips, rows), c.places);
        EXPECT_EQ (panel.getSelection().getClipIDs().isEmpty(), c.selectionEmptied);
        EXPECT_TRUE (panel.getDragGroup().isEmpty());
        EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Move clip");

        // The count is taken after pending messages have run, and must come to one component per
        // clip with no stale ones.
        settle();
        EXPECT_EQ (panel.getClipComponents().size(), (int)clips.size()) << "the rows are rebuilt";
        // Without a new transaction the next case's changes would join this one's undo step.
        edit.getUndoManager().beginNewTransaction();
        panel.selectTrack (rows[0].get(), {});
    }
}

// The start stops at the source's start and 0.05 s before the end, the end at the source's end (a looped or MIDI
// clip's at 48 hours), each one "Trim clip" step.
TEST_F (TimelinePanelClipsTest, TrimmedEdgesStopAtTheirLimits)
{
    const auto wav = audioFile ("three-seconds.wav");
    // The expected limits follow from the three-second length, so the test ends here if the file
    // can't be written.
    ASSERT_TRUE (waveformtest::writeWav (wav, 1, 3.0, waveformtest::loud));

    struct Case
    {
        const char* name;
        bool midi, looped, atStart;
        double pixelsPerSecond, scrollX;
        int by;
        double start, end;
    };

    // Each drag aims well past its limit. At 100 pixels a second, -300 would put the start at 1 s,
    // but it stops at 3. At 1000, +3000 would put it at 7 s, but it stops at 4.95. At 10, 2000000
    // pixels are 200000 s, beyond the 172800 s in 48 hours.
    const Case cases[] = {
        {"a start never before the source's", false, false, true, 100.0, 0.0, -300, 3.0, 5.0},
        {"a start 0.05 s before the end at the most", false, false, true, 1000.0, 3500.0, 3000, 4.95, 5.0},
        {"an end at the source's end", false, false, false, 100.0, 0.0, 500, 4.0, 6.0},
        {"a looped clip's end as far as 48 hours", false, true, false, 10.0, 0.0, 2000000, 4.0, 172800.0},
        {"a MIDI clip's end as far as 48 hours", true, false, false, 10.0, 0.0, 2000000, 4.0, 172800.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        engine::Clip::Ptr clip;

        if (c.midi)
        {
            clip = track->insertMIDIClip ({4.0, 5.0});
        }
        else
        {
            // 4..5 s playing the source from 1 s: the source starts at 3 s and ends at 6 s.
            auto wave = track->insertWaveClip ("", wav.getFullPathName(), {{4.0, 5.0}, 1.0});

            // Loops the whole source, so its length no longer limits the clip's end.
            if (c.looped)
                wave->setLoopRange ({0.0, 3.0});

            clip = wave;
        }

        // The scale comes before the rebuild because the component's width, used for the press,
        // depends on it.
        panel.setView (c.pixelsPerSecond, c.scrollX, 100, 0.0);
        panel.rebuildComponents();
        auto& component = componentOf (*clip);
        // One pixel inside the edge and in the lower half of the row, the press takes hold of the
        // edge instead of moving the clip.
        drag (*clip, {c.atStart ? 1 : component.getWidth() - 1, 70}, {c.by, 0});

        EXPECT_NEAR (clip->getStart(), c.start, 1.0e-6);
        EXPECT_NEAR (clip->getEnd(), c.end, 1.0e-6);
        EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Trim clip");
        EXPECT_EQ (panel.getAutoScrollDirection(), 0);
        clip->removeFromParent();
        edit.getUndoManager().beginNewTransaction();
    }
}

// A trim held past the right edge scrolls the view and carries the trimmed edge along; the first tick after the
// button is up stops it, wherever the release went. Without a selected or trimmed clip the playhead follows.
TEST_F (TimelinePanelClipsTest, AutoScrollFollowsTheHeldButtonOnly)
{
    auto* clip = add ({0, 2.0, 4.0});
    panel.rebuildComponents();
    auto& component = componentOf (*clip);
    const juce::Point<float> press ((float)component.getWidth() - 1.0f, 70.0f);
    const auto mods = Mods (Mods::leftButtonModifier);
    component.mouseDown (event (component, press, press, mods, false));
    component.mouseDrag (event (component, press + juce::Point<float> (600.0f, 0.0f), press, mods, true));
    ASSERT_EQ (panel.getAutoScrollDirection(), 1) << "past the right edge";
    // Taken after the drag, so the tick's effect is measured apart from the trim's.
    const auto right = component.getRight(), left = component.getX();
    const auto scrolled = panel.getScrollX() + 15.0; // 0.15 s a tick

    panel.autoScrollTick (true);
    EXPECT_DOUBLE_EQ (panel.getScrollX(), scrolled);
    EXPECT_EQ (component.getRight(), right) << "the edge stays under the pointer";
    // The start keeps its time and so slides left with the view, while the end gains 0.15 s to
    // stay in place.
    EXPECT_EQ (component.getX(), left - 15);

    panel.autoScrollTick (false);
    EXPECT_EQ (panel.getAutoScrollDirection(), 0) << "the release went elsewhere: the first tick stops";
    // A held button alone doesn't resume the scrolling, since the direction is already 0.
    panel.autoScrollTick (true);
    EXPECT_DOUBLE_EQ (panel.getScrollX(), scrolled);

    // The real timer reads the button itself: none is held here.
    panel.setAutoScrollDirection (1);
    panel.timerTick();
    EXPECT_EQ (panel.getAutoScrollDirection(), 0);
    EXPECT_DOUBLE_EQ (panel.getScrollX(), scrolled);

    // Ends the trim, so that the next tick moves the playhead instead of an edge.
    component.mouseUp (event (component, press + juce::Point<float> (600.0f, 0.0f), press, mods, true));
    panel.rebuildComponents();
    panel.setAutoScrollDirection (1);
    panel.autoScrollTick (true);
    // The edge point is 803 pixels past the header. With 15 pixels scrolled before and 15 by this
    // tick, that is 833 pixels, or 8.33 s.
    EXPECT_NEAR (edit.getTransport().getPosition(), (1000 - 12 - 185 + scrolled + 15.0) / 100.0, 1.0e-9)
        << "the playhead goes to the time at the edge";
}
