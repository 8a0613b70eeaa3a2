/*
 * Calls the callbacks that the panel puts on its clip components, as the menu would, and compares
 * the track's clips as text before and after. The commands are deferred, so the message loop has
 * to run between a call and its check. The steps build on each other: each expected text starts
 * from what the previous command or undo left.
 */
#include "../tracks/ClipComponentTestSupport.h"

#include "engine/model/Edit.h"
#include "engine/model/MidiNote.h"
#include "timeline/TimelinePanel.h"
#include "tracks/AudioRecorder.h"

// The clip menu's glue, close-gap and transpose entries reach the timeline's commands through the callbacks the
// panel fills: each runs one message-loop turn after the menu, on the clip the menu was opened on, as one step.
namespace
{
struct TimelinePanelGlueTest : public cliptest::ClipFixture
{
    TimelinePanelGlueTest()
    {
        edit.tempoSequence.getTempo (0)->setBpm (120.0);
        track->setName ("Keys");

        // The first two clips touch and a one-second gap precedes the third. Each has its own
        // pitch, so a clip can be recognised after it is moved or glued.
        for (const auto& [start, end, pitch] : {std::tuple{0.0, 2.0, 60}, {2.0, 4.0, 62}, {5.0, 6.0, 64}})
        {
            auto clip = track->insertMIDIClip ({start, end});
            clip->getSequence().addNote (pitch, 0.0, 1.0, 100, 0, nullptr);
        }

        panel.setSize (1000, 600);
        panel.setEdit (&edit);
        // Drops the setup's own steps, so the history holds just what the menu commands do.
        edit.getUndoManager().clearUndoHistory();
    }

    ~TimelinePanelGlueTest() override { panel.setEdit (nullptr); }

    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (60); }

    // Finds the clip by start time, afresh for each command, since a command can replace clips and
    // their components.
    ClipComponent& componentAt (double start)
    {
        for (auto* component : panel.getClipComponents())
            if (std::abs (component->getClip().getStart() - start) < 1.0e-6)
                return *component;

        ADD_FAILURE() << "no clip at " << start;
        return *panel.getClipComponents().getFirst();
    }

    /** "start-end:pitches" of the track's clips. */
    juce::String clips() const
    {
        juce::StringArray found;

        for (auto* clip : track->getClips())
        {
            juce::StringArray pitches;

            if (auto* midi = dynamic_cast<engine::MidiClip*> (clip))
                for (auto* note : midi->getSequence().getNotesSorted())
                    pitches.add (juce::String (note->getNoteNumber()));

            found.add (juce::String (clip->getStart(), 1) + "-" + juce::String (clip->getEnd(), 1) + ":" +
                       pitches.joinIntoString (","));
        }

        return found.joinIntoString (" ");
    }

    AudioRecorder recorder{engine};
    TimelinePanel panel{engine, recorder};
};
} // namespace

TEST_F (TimelinePanelGlueTest, ClipMenuEntriesRunOnTheirClipAsOneStep)
{
    const auto start = clips();
    ASSERT_EQ (start, "0.0-2.0:60 2.0-4.0:62 5.0-6.0:64");
    EXPECT_TRUE ((bool)panel.getTrackHeaders()[0]->onBounceTrack);

    // Removes the 2 s clip and moves the later one left by the same 2 s, from 5 to 3. The clip
    // removed is the one whose component made the call.
    componentAt (2.0).onCloseGap();
    EXPECT_EQ (clips(), start) << "nothing happens inside the menu's callback";
    settle();
    EXPECT_EQ (clips(), "0.0-2.0:60 3.0-4.0:64");
    EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Close gap");
    // A single undo must bring back both the removed clip and the moved one.
    ASSERT_TRUE (edit.getUndoManager().undo());
    settle();
    EXPECT_EQ (clips(), start);

    componentAt (0.0).onGlueWithRight();
    settle();
    EXPECT_EQ (clips(), "0.0-4.0:60,62 5.0-6.0:64");
    EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Glue clips");

    panel.selectClip (componentAt (5.0), {});
    // With false the transposition stays on this clip: 64 becomes 76.
    componentAt (5.0).onTranspose (12, false);
    settle();
    EXPECT_EQ (clips(), "0.0-4.0:60,62 5.0-6.0:76");
    EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Transpose clip");

    // With true it reaches the other clip too, though the call comes from this one: 60, 62 and 76
    // each drop by one.
    componentAt (5.0).onTranspose (-1, true);
    settle();
    EXPECT_EQ (clips(), "0.0-4.0:59,61 5.0-6.0:75");
    EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Transpose song");
}
