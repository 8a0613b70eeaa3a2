/*
 * Drives the timeline panel's clip and track commands on a real edit and compares the outcome with
 * short text pictures of the tracks. The fixture builds four visible rows and three tracks without
 * rows; its helpers insert clips, select them through the panel's components and turn a track's
 * clips into text. The table tests share one edit, so they reset it before each case, run a
 * command, compare the text and use undo to find where the step begins and ends. Some steps are
 * closed only by the message loop running past the idle boundary, so those waits are part of the
 * tests.
 */
#include "../tracks/ClipComponentTestSupport.h"

#include "engine/model/AudioClipBase.h"
#include "engine/model/Edit.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/MidiClip.h"
#include "engine/model/PitchSequence.h"
#include "engine/model/WaveAudioClip.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/PluginCache.h"
#include "timeline/ClipGlue.h"
#include "timeline/TimelinePanel.h"
#include "tracks/AudioRecorder.h"
#include "tracks/TakeTracks.h"

// The Edit menu's clip commands on the timeline: split, delete, delete region with and without closing the gap,
// copy, duplicate and paste, and glue over several tracks, each one undo step.
namespace
{
using Mods = juce::ModifierKeys;

// The edit comes from the base fixture and outlives the panel. Rows and others hold the tracks by
// reference-counted pointer, so a test can index them whatever a command inserts between them.
struct TimelinePanelClipboardTest : public cliptest::ClipFixture
{
    TimelinePanelClipboardTest()
    {
        // At 120 BPM one second is two beats, which the cases that mix seconds and beats rely on:
        // beat 12 is 6 s.
        edit.tempoSequence.getTempo (0)->setBpm (120.0);
        rows.add (track.get());

        // Each track goes in after the last one, so an index into rows is also the order on the
        // timeline. Row 0 is the base fixture's own track.
        for (int i = 1; i < 4; ++i)
            rows.add (edit.insertNewAudioTrack ({nullptr, rows.getLast().get()}));

        // Tracks without rows: an FX channel, a group bus and a hidden take.
        for (const auto* kind : {"zellFxChannel", "zellGroupBus", "take"})
        {
            // These follow the last row in the order FX channel, bus, take, which is the order of
            // the three brackets in the expected layouts.
            auto other = edit.insertNewAudioTrack ({nullptr, edit.getAudioTracks().getLast()});

            // The take differs from a row only by being hidden, while the other two are told apart
            // by a property on their state. The property is set without an undo manager, so no
            // undo in a test can remove it.
            if (juce::String (kind) == "take")
                other->setHidden (true);
            else
                other->state.setProperty (kind, true, nullptr);

            others.add (other);
        }

        EXPECT_TRUE (waveformtest::writeWav (wav, 1, 30.0, waveformtest::loud));
        panel.setSize (1000, 600);
        panel.setEdit (&edit);
    }

    // The panel lets go of the edit before the members are destroyed, while the edit is still
    // alive in the base.
    ~TimelinePanelClipboardTest() override { panel.setEdit (nullptr); }

    // Runs the message loop so that posted work and timers get their turn. The default is enough
    // for posted updates; tests that need the idle undo boundary to pass give 600.
    static void settle (int ms = 60) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    engine::Clip* audio (engine::AudioTrack& on, double start, double end)
    {
        // The source offset equals the start, so each moment of the timeline plays the same moment
        // of the file. A clip at 2-4 s has offset 2, and a remainder left at 14-20 s must show
        // offset 14, which reveals a trim that forgot to move the offset.
        return on.insertWaveClip ("", wav.getFullPathName(), {{start, end}, start}).get();
    }

    engine::Clip* midi (engine::AudioTrack& on, double start, double end)
    {
        return on.insertMIDIClip ({start, end}).get();
    }

    /** Rebuilds the rows (the clips were just made) and selects the clips in order. */
    void select (const juce::Array<engine::Clip*>& clips)
    {
        // A clip gets a component only when the rows are built, so without this the search below
        // would not find clips inserted since the last build.
        panel.rebuildComponents();

        // The first clip is picked without modifiers and so replaces the old selection; the others
        // are added with Ctrl. The outer loop runs over the clips, not the components, so the
        // caller decides the order of selection.
        for (int i = 0; i < clips.size(); ++i)
            for (auto* component : panel.getClipComponents())
                if (&component->getClip() == clips[i])
                    panel.selectClip (*component, i == 0 ? Mods() : Mods (Mods::ctrlModifier));
    }

    static juce::String seconds (double t)
    {
        // Two decimals keep a 10 ms overlap visible. Zeros go first and the point after them, so
        // "20.00" becomes "20." and then "20"; the point stops the first trim from eating the zero
        // of 20.
        return juce::String (t, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    }

    /** A track's clips by start, "a" audio and "m" MIDI: "a2-4,m5-6"; with offsets, an audio clip's source offset
        follows "@" when it is not 0. */
    static juce::String clipsOf (const engine::AudioTrack& t, bool offsets)
    {
        auto clips = t.getClips();
        // The end decides between clips with the same start, so 4-6 always comes before 4-10.
        // Clips equal in both have no fixed order, and an expected text should not depend on it.
        std::sort (clips.begin(), clips.end(),
                   [] (auto* a, auto* b) {
                       return a->getStart() < b->getStart() ||
                              (a->getStart() == b->getStart() && a->getEnd() < b->getEnd());
                   });
        juce::StringArray found;

        for (auto* clip : clips)
        {
            const auto isMidi = dynamic_cast<engine::MidiClip*> (clip) != nullptr;
            // Only audio clips show an offset. A clip 14-20 with offset 14 reads "a14-20@14", and
            // one with offset 0 has no "@" at all.
            found.add ((isMidi ? "m" : "a") + seconds (clip->getStart()) + "-" + seconds (clip->getEnd()) +
                       (offsets && !isMidi && clip->getOffset() != 0.0 ? "@" + seconds (clip->getOffset()) : ""));
        }

        return found.joinIntoString (",");
    }

    /** Each track's clips by start, "a" audio and "m" MIDI: "0:a2-4 | 1: | ..."; tracks without rows after "||",
        in brackets. */
    juce::String layout() const
    {
        juce::StringArray parts;
        const auto describe = [] (const engine::AudioTrack& t) { return clipsOf (t, false); };

        // Goes by the rows the fixture made, not by the edit's tracks, so a track added by a
        // command does not appear here; tracksOf covers that.
        for (int r = 0; r < rows.size(); ++r)
            parts.add (juce::String (r) + ":" + describe (*rows[r]));

        juce::StringArray hidden;

        for (auto& other : others)
            hidden.add ("[" + describe (*other) + "]");

        return parts.joinIntoString (" | ") + " || " + hidden.joinIntoString (" ");
    }

    // Member order matters: the file is named before the constructor body writes it, and the
    // recorder exists before the panel that takes a reference to it.
    juce::File wav = audioFile ("long.wav");
    AudioRecorder recorder{engine};
    TimelinePanel panel{engine, recorder};
    juce::Array<engine::AudioTrack::Ptr> rows, others;
};
} // namespace

TEST_F (TimelinePanelClipboardTest, EditMenuCommandsActOnTheSelectionAsOneStep)
{
    using Self = TimelinePanelClipboardTest;

    struct Case
    {
        const char* name;
        std::function<void (Self&)> command;
        const char* layout;
        const char* step; // the transaction the command left open; empty: none of its own
        // False when the command leaves the clips as they were, so that undoing it cannot be
        // expected to change the layout.
        bool changes = true;
    };

    const Case cases[] = {
        {"a split at a playhead outside every selected clip changes nothing, yet is a step",
         [] (Self& t)
         {
             t.select ({t.audio (*t.rows[0], 2.0, 4.0)});
             t.edit.getTransport().setPosition (6.0);
             // The safe pointer turns null when its component is deleted, which shows that the
             // rows were rebuilt although nothing was split.
             const juce::Component::SafePointer<ClipComponent> before (t.panel.getClipComponents()[0]);
             t.panel.splitSelectedClips();
             EXPECT_EQ (before.getComponent(), nullptr) << "the rows are rebuilt";
             EXPECT_TRUE (t.panel.getSelection().getClipIDs().isEmpty());
         },
         "0:a2-4 | 1: | 2: | 3: || [a0-10] [a0-10] [a0-10]", "Split clip", false},
        {"a split at the playhead; a tempo-following clip keeps its beat offset",
         [] (Self& t)
         {
             // The split is 2 s into the clip, which is beat 4 at 120 BPM. The source runs at 60
             // BPM, one beat a second, so its beat 4 lies at 4 s. Counting plain timeline seconds
             // would give 2.
             auto* clip = dynamic_cast<engine::AudioClipBase*> (t.audio (*t.rows[1], 0.0, 4.0));
             clip->setOffset (0.0);
             t.panel.setClipFollowsTempo (*clip, true, 60.0);
             t.select ({clip, t.midi (*t.rows[0], 1.0, 3.0)});
             t.edit.getTransport().setPosition (2.0);
             t.panel.splitSelectedClips();
             const auto parts = t.rows[1]->getClips();
             ASSERT_EQ (parts.size(), 2);
             EXPECT_NEAR (parts[1]->getOffset(), 4.0, 1.0e-6) << "source beat 4 of a 60 BPM loop, at 1 beat a second";
         },
         "0:m1-2,m2-3 | 1:a0-2,a2-4 | 2: | 3: || [a0-10] [a0-10] [a0-10]", "Split clip"},
        {"delete removes the selected clips",
         [] (Self& t)
         {
             t.audio (*t.rows[0], 0.0, 1.0);
             t.select ({t.audio (*t.rows[0], 2.0, 4.0), t.midi (*t.rows[2], 1.0, 2.0)});
             t.panel.deleteSelectedClips();
         },
         "0:a0-1 | 1: | 2: | 3: || [a0-10] [a0-10] [a0-10]", "Delete clip"},
        {"delete region with a track selected leaves the others; a clip only touching it stays",
         [] (Self& t)
         {
             t.audio (*t.rows[0], 0.0, 10.0);
             t.audio (*t.rows[0], 4.0, 6.0);
             t.audio (*t.rows[1], 0.0, 10.0);
             t.panel.rebuildComponents();
             t.panel.selectTrack (t.rows[0].get(), {});
             // The region is given end first and must still act as 2-4 s. The clip at 0-10 s loses
             // its middle, while the one at 4-6 s shares only the edge at 4 s and stays whole.
             t.panel.setTimeRegion (4.0, 2.0);
             t.panel.deleteRegion();
             EXPECT_FALSE (t.panel.hasTimeRegion());
         },
         "0:a0-2,a4-6,a4-10 | 1:a0-10 | 2: | 3: || [a0-10] [a0-10] [a0-10]", "Delete region"},
        {"delete region without a selection acts on every row, never on FX channels, buses or takes",
         [] (Self& t)
         {
             t.audio (*t.rows[0], 0.0, 10.0);
             t.midi (*t.rows[3], 1.0, 3.0);
             // With no track selected the region cuts rows 0 and 3 alike: the MIDI clip at 1-3 s
             // keeps 1-2 s. The bracketed tracks also have audio under the region and must keep
             // it.
             t.panel.setTimeRegion (2.0, 4.0);
             t.panel.deleteRegion();
         },
         "0:a0-2,a4-10 | 1: | 2: | 3:m1-2 || [a0-10] [a0-10] [a0-10]", "Delete region"},
        {"ripple delete closes the gap on every track and moves key changes once",
         [] (Self& t)
         {
             t.audio (*t.rows[0], 0.0, 10.0);
             t.audio (*t.rows[2], 6.0, 8.0);
             // Removing 2-4 s takes out four beats, so the key change moves from beat 12 to beat
             // 8. Moving it again for each further track would put it earlier than that.
             t.edit.pitchSequence.insertPitch (12.0, 7, 0, true); // beat 12: 6 s
             // Selecting row 0 must not limit a ripple delete, unlike a plain region delete: the
             // clip on row 2 moves from 6 s to 4 s, and the tracks without rows are cut too.
             t.panel.selectTrack (t.rows[0].get(), {});
             t.panel.setTimeRegion (2.0, 4.0);
             t.panel.rippleDeleteRegion();
             EXPECT_NEAR (t.edit.pitchSequence.getPitch (1)->getStartBeat(), 8.0, 1.0e-9);
         },
         "0:a0-2,a2-8 | 1: | 2:a4-6 | 3: || [a0-2,a2-8] [a0-2,a2-8] [a0-2,a2-8]", "Ripple delete region"},
        {"duplicate of clips at 4-10 s pastes them at 10 s, on their own rows",
         [] (Self& t)
         {
             auto* first = t.midi (*t.rows[1], 4.0, 6.0);
             auto* second = t.midi (*t.rows[2], 8.0, 10.0);
             t.panel.rebuildComponents();
             // The later clip is selected first, so the order of selection must not decide the
             // position. The block spans 4-10 s and moves by its length of 6 s: 4 becomes 10 and 8
             // becomes 14.
             t.select ({second, first});
             t.panel.duplicateSelectedClips();
             EXPECT_EQ (t.panel.getSelection().getClipIDs().size(), 2) << "the copies are selected";
         },
         "0: | 1:m4-6,m10-12 | 2:m8-10,m14-16 | 3: || [a0-10] [a0-10] [a0-10]", ""},
        {"rows 2 and 3 pasted with the current track on row 0 land on rows 0 and 1",
         [] (Self& t)
         {
             t.select ({t.midi (*t.rows[2], 8.0, 10.0), t.midi (*t.rows[3], 11.0, 12.0)});
             t.panel.copySelectedClips();
             // The topmost copied row lands on the current track and the others keep their
             // distance, so rows 2 and 3 become 0 and 1. In time the earliest clip lands on 20 s,
             // a shift of 12 s that takes 11 to 23.
             t.panel.selectTrack (t.rows[0].get(), {});
             t.panel.pasteClipsAt (20.0);
         },
         "0:m20-22 | 1:m23-24 | 2:m8-10 | 3:m11-12 || [a0-10] [a0-10] [a0-10]", ""},
        {"with the current track on the last row both land there",
         [] (Self& t)
         {
             t.select ({t.midi (*t.rows[1], 8.0, 10.0), t.midi (*t.rows[2], 11.0, 12.0)});
             t.panel.copySelectedClips();
             // The second clip would need a row below the last one, so it stays on row 3. Both
             // move by -7.5 s, which leaves them side by side at 0.5-2.5 s and 3.5-4.5 s.
             t.panel.selectTrack (t.rows[3].get(), {});
             t.panel.pasteClipsAt (0.5);
         },
         "0: | 1:m8-10 | 2:m11-12 | 3:m0.5-2.5,m3.5-4.5 || [a0-10] [a0-10] [a0-10]", ""},
        {"a block at 8-12 s pasted at 20 s covers 20-24 s; pasted audio trims the audio under it, MIDI does not",
         [] (Self& t)
         {
             // The pasted audio covers 20-22 s. The audio beneath is cut into 18-20.01 and
             // 21.99-30, so each remainder overlaps the new clip by 10 ms. The MIDI clip from 19 s
             // lies under both pasted clips and keeps its full length.
             t.audio (*t.rows[1], 18.0, 30.0);
             t.midi (*t.rows[1], 19.0, 30.0);
             t.select ({t.audio (*t.rows[0], 8.0, 10.0), t.midi (*t.rows[0], 11.0, 12.0)});
             t.panel.copySelectedClips();
             t.panel.selectTrack (t.rows[1].get(), {});
             t.panel.pasteClipsAt (20.0);
         },
         "0:a8-10,m11-12 | 1:a18-20.01,m19-30,a20-22,a21.99-30,m23-24 | 2: | 3: || [a0-10] [a0-10] [a0-10]", ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (auto& row : rows)
            for (auto* clip : row->getClips())
                clip->removeFromParent();

        for (auto& other : others)
        {
            for (auto* clip : other->getClips())
                clip->removeFromParent();

            // A fresh clip for each case on the tracks without rows, so a command that wrongly
            // reaches them shows up in the brackets.
            audio (*other, 0.0, 10.0);
        }

        // Counts down so that a removal does not shift the entries still to come, and stops before
        // index 0, leaving the first key in place.
        for (int i = edit.pitchSequence.getNumPitches(); --i >= 1;)
            edit.pitchSequence.removePitch (*edit.pitchSequence.getPitch (i));

        // Works on a copy of the list, because each Ctrl selection takes a track out of the
        // selection being walked.
        for (auto* selected : juce::Array<engine::AudioTrack*> (panel.getSelectedTracks()))
            panel.selectTrack (selected, Mods (Mods::ctrlModifier));

        panel.rebuildComponents();
        panel.clearTimeRegion();
        // Opens a named step for the command to either join or leave behind. The mark is random
        // because setting a property to the value it already has records nothing, and the mark of
        // the previous case may still be there.
        edit.getUndoManager().beginNewTransaction ("Before");
        edit.state.setProperty ("zellTestMark", juce::Random().nextInt(), &edit.getUndoManager());

        c.command (*this);

        EXPECT_EQ (layout(), c.layout);

        // A change after the command shows the step it left open.
        edit.state.setProperty ("zellTestAfter", true, &edit.getUndoManager());
        const juce::String step (c.step);
        // The change just made falls into whichever transaction is open, so the description names
        // the command's step, or "Before" if the command opened none.
        EXPECT_EQ (edit.getUndoManager().getUndoDescription(), step.isEmpty() ? "Before" : step)
            << "a paste joins the step that is open";

        // Commands that joined "Before" are not undone here, since that would also take back the
        // mark and whatever else is in that step.
        if (step.isNotEmpty())
        {
            ASSERT_TRUE (edit.getUndoManager().undo());
            EXPECT_FALSE (edit.state.hasProperty ("zellTestAfter"));
            EXPECT_TRUE (edit.state.hasProperty ("zellTestMark")) << "one undo takes back the command alone";

            if (c.changes)
                EXPECT_NE (layout(), c.layout);
        }

        // A case without a step of its own still has this property. If it stayed, setting it to
        // true again in the next case would be no change and would not reach the open step.
        edit.state.removeProperty ("zellTestAfter", nullptr);
        settle();
    }
}

// Ctrl+V opens no step: the idle undo boundary makes the paste, with the audio it trims, one step of its own.
TEST_F (TimelinePanelClipboardTest, APasteIsOneStepThroughTheIdleBoundary)
{
    audio (*rows[0], 0.0, 2.0);
    panel.rebuildComponents();
    select ({rows[0]->getClips()[0]});
    panel.copySelectedClips();
    // Added after the copy, so the clipboard holds only the clip at 0-2 s and this one is there to
    // be trimmed.
    audio (*rows[0], 5.0, 9.0);
    // Ends the step that holds the setup. Otherwise the undo below would also take back the clip
    // at 5-9 s and miss the layout stored next.
    settle (600);
    const auto before = layout();

    panel.pasteClipsAt (6.0);
    EXPECT_EQ (layout(), "0:a0-2,a5-6.01,a6-8,a7.99-9 | 1: | 2: | 3: || [] [] []");
    // Lets the boundary close the paste, so the undo that follows must return the trimmed clip to
    // 5-9 s as well as remove the pasted one.
    settle (600);
    ASSERT_TRUE (edit.getUndoManager().undo());
    EXPECT_EQ (layout(), before);
}

// G over two tracks, a MIDI merge on one and a join that renders on the other, is one step "Glue"; one undo gives
// both tracks their clips back.
TEST_F (TimelinePanelClipboardTest, GlueOverTwoTracksIsOneStep)
{
    const auto first = midi (*rows[0], 0.0, 2.0), second = midi (*rows[0], 2.0, 4.0);
    // The gap at 2-3 s is deliberate: the joined clip has to run across it, from 0 to 5 s.
    const auto left = audio (*rows[1], 0.0, 2.0), right = audio (*rows[1], 3.0, 5.0);
    dynamic_cast<engine::AudioClipBase*> (right)->setGainDB (-6.0f); // not one recording: a join renders
    panel.rebuildComponents();
    select ({first, second, left, right});
    // Separates the setup from the glue, so that one undo returns to the layout read on the next
    // line.
    edit.getUndoManager().beginNewTransaction();
    const auto before = layout();

    panel.glueSelectedClips();
    settle();
    EXPECT_EQ (layout(), "0:m0-4 | 1:a0-5 | 2: | 3: || [] [] []");
    EXPECT_EQ (edit.getUndoManager().getUndoDescription(), zell::glueTitle);
    ASSERT_TRUE (edit.getUndoManager().undo());
    EXPECT_EQ (layout(), before);
}

namespace
{
/** Every audio track in edit order: "name[plugin types]:clips", clips as clipsOf with offsets. */
juce::String tracksOf (const engine::Edit& edit)
{
    juce::StringArray parts;

    // Walks the edit's own tracks, so a track made by a command appears, and at the place where it
    // was inserted.
    for (auto* track : edit.getAudioTracks())
    {
        juce::StringArray types;

        // Types are listed in chain order, so the text also checks that a copied effect sits
        // before the volume.
        for (auto* plugin : track->pluginList.getPlugins())
            types.add (plugin->getPluginType());

        parts.add (track->getName() + "[" + types.joinIntoString (",") + "]:" +
                   TimelinePanelClipboardTest::clipsOf (*track, true));
    }

    return parts.joinIntoString (" | ");
}

/** Whether any two clips or plugins of the edit share an item id. */
bool sharesAnId (const engine::Edit& edit)
{
    // Clips and plugins share one list, so an id used by a clip and again by a plugin counts as a
    // clash too.
    juce::Array<engine::EditItemID> ids;

    for (auto* track : edit.getAudioTracks())
    {
        for (auto* clip : track->getClips())
            ids.add (clip->itemID);

        for (auto* plugin : track->pluginList.getPlugins())
            ids.add (plugin->itemID);
    }

    for (int i = 0; i < ids.size(); ++i)
        if (ids.indexOf (ids[i]) != i)
            return true;

    return false;
}

/** The project as it would be saved, without the time and user of the last change. */
juce::String savedText (engine::Edit& edit)
{
    // Brings the edit's state tree up to date before it is turned into text, so that two texts can
    // be compared fairly.
    edit.flushState();

    // These properties change without the project changing. They are removed from the live edit,
    // without the undo manager, so that taking the text adds nothing to the history under test.
    for (const auto* property : {"lastSignificantChange", "modifiedBy"})
        edit.state.removeProperty (property, nullptr);

    return engine::EditFileOperations::createEditText (edit);
}
} // namespace

// The copies: "Paste to new track", "Duplicate multiple", the header's "Duplicate track" and a take sent to the
// "Comp" track, on rows A-D above an FX channel, a group bus and a hidden take. Each is one step (comp's through the
// idle undo boundary), one undo gives back the saved project byte for byte, and no copy shares an id.
TEST_F (TimelinePanelClipboardTest, CopiesOfClipsAndTracksAreOneStepEach)
{
    using Self = TimelinePanelClipboardTest;
    auto& cache = edit.getPluginCache();
    const juce::StringArray names{"A", "B", "C", "D", "fx", "bus", "hidden"};

    // Indexes 0 to 3 name the rows and 4 to 6 the tracks without rows, so "fx" goes to others[0].
    for (int i = 0; i < names.size(); ++i)
        (i < 4 ? rows[i] : others[i - 4])->setName (names[i]);

    // Index 0 puts the effect ahead of the volume and level plugins already on the track; row C
    // takes its instrument at 0 and its reverb at 1.
    rows[1]->pluginList.insertPlugin (cache.createNewPlugin ("reverb", {}), 0);
    rows[2]->pluginList.insertPlugin (cache.createNewPlugin ("4osc", {}), 0);
    rows[2]->pluginList.insertPlugin (cache.createNewPlugin ("reverb", {}), 1);
    rows[3]->pluginList.insertPlugin (cache.createNewPlugin ("delay", {}), 0);

    // The same ending for each case, because none of the commands may touch these three tracks or
    // put a copy after them.
    const juce::String below = " | fx[volume,level]: | bus[volume,level]: | hidden[volume,level]:";
    const auto rowsWith = [] (const juce::String& a, const juce::String& b, const juce::String& c,
                              const juce::String& d)
    {
        return "A[volume,level]:" + a + " | B[reverb,volume,level]:" + b + " | C[4osc,reverb,volume,level]:" + c +
               " | D[delay,volume,level]:" + d;
    };
    // Filled by a case's setup and read later by its command, which is why both lambdas capture
    // the pointer by reference.
    engine::Clip* take = nullptr;
    const auto addTake = [&take] (Self& t)
    {
        zell::markAsTakeOf (*t.rows[1], *t.rows[0]);
        // The offset is 1 s here, not the start as in audio(), so the expected "@1" can only come
        // from the take.
        take = t.rows[1]->insertWaveClip ("take", t.wav.getFullPathName(), {{12.0, 20.0}, 1.0}).get();
    };
    const auto sendTake = [&take] (Self& t) { t.panel.compTake (*dynamic_cast<engine::AudioClipBase*> (take)); };

    struct Case
    {
        const char* name;
        // Setup and command are kept apart so that the loop can close the setup's undo step and
        // store the saved text between them.
        std::function<void (Self&)> setup, command;
        juce::String tracks;
        const char* step; // empty: the idle boundary's step, which has no name
        int selected = 0; // clips selected after the command
    };

    const Case cases[] = {
        {"paste to new track from rows 1 and 3: two copies after the last row, source effects first",
         [] (Self& t)
         {
             // Row 3 is selected before row 1, yet "B copy" must come before "D copy": the new
             // tracks follow the order of the rows. The clips keep their times.
             t.select ({t.midi (*t.rows[3], 4.0, 6.0), t.audio (*t.rows[1], 2.0, 3.0)});
             t.panel.copySelectedClips();
             t.panel.selectTrack (t.rows[0].get(), {});
         },
         [] (Self& t) { t.panel.pasteToNewTrack(); },
         rowsWith ("", "a2-3@2", "", "m4-6") + " | B copy[reverb,volume,level]:a2-3@2 | D copy[delay,volume,level]:m4-6" +
             below,
         "Paste to new track", 2},
        {"four copies of clips at 2-6 s land at 6, 10, 14 and 18 s on their own rows",
         [] (Self& t)
         {
             // The block spans 2-6 s, so each copy moves 4 s further: the audio at 2 s appears at
             // 6, 10, 14 and 18 s, with its source offset still 2. Eight clips are made, but only
             // two end up selected.
             t.select ({t.audio (*t.rows[0], 2.0, 4.0), t.midi (*t.rows[1], 4.0, 6.0)});
             t.panel.selectTrack (t.rows[3].get(), {}); // the current track moves nothing
         },
         [] (Self& t) { t.panel.duplicateMultiple (4); },
         rowsWith ("a2-4@2,a6-8@2,a10-12@2,a14-16@2,a18-20@2", "m4-6,m8-10,m12-14,m16-18,m20-22", "", "") + below,
         "Duplicate multiple", 2},
        {"a duplicated track: instrument, reverb, then its own volume and meter; its clips at their times",
         [] (Self& t)
         {
             t.midi (*t.rows[2], 1.0, 3.0);
             t.audio (*t.rows[2], 5.0, 9.0);
         },
         [] (Self& t) { t.panel.duplicateTrack (t.rows[2].get()); },
         "A[volume,level]: | B[reverb,volume,level]: | C[4osc,reverb,volume,level]:m1-3,a5-9@5 | "
         "C copy[4osc,reverb,volume,level]:m1-3,a5-9@5 | D[delay,volume,level]:" +
             below,
         "Duplicate track"},
        {"comp of a region 10-14 s over a take at 12-20 s with offset 1 s: 12-14 s with offset 1 s, Comp made first",
         [&] (Self& t)
         {
             addTake (t);
             // Given end first again. The region 10-14 s and the take at 12-20 s share 12-14 s;
             // that part begins where the take does, so its offset stays 1 s.
             t.panel.setTimeRegion (14.0, 10.0);
         },
         sendTake, "Comp[volume,level]:a12-14@1 | " + rowsWith ("", "a12-20@1", "", "") + below, ""},
        {"without a region the whole take; a track named comp does not count",
         [&] (Self& t)
         {
             addTake (t);
             // The name is matched by case, so "comp" is left alone and a new "Comp" track is made
             // at the top.
             t.rows[2]->setName ("comp");
         },
         sendTake,
         "Comp[volume,level]:a12-20@1 | " + rowsWith ("", "a12-20@1", "", "").replace (" | C[", " | comp[") + below,
         ""},
        {"onto the Comp track there, the clips under the new one giving way",
         [&] (Self& t)
         {
             addTake (t);
             t.rows[3]->setName ("Comp");
             // The region lies inside this clip, so it is cut into 10-12 s and 14-20 s with
             // offsets 10 and 14. The pieces meet the new clip exactly, without the 10 ms overlap
             // a paste leaves.
             t.audio (*t.rows[3], 10.0, 20.0);
             t.panel.setTimeRegion (12.0, 14.0);
         },
         sendTake,
         rowsWith ("", "a12-20@1", "", "a10-12@10,a12-14@1,a14-20@14").replace (" | D[", " | Comp[") + below, ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (auto& row : rows)
            for (auto* clip : row->getClips())
                clip->removeFromParent();

        for (auto* selected : juce::Array<engine::AudioTrack*> (panel.getSelectedTracks()))
            panel.selectTrack (selected, Mods (Mods::ctrlModifier));

        // The undo at the end of a case takes back the command but not the setup, so names a setup
        // changed have to be put back here, as does the take mark below.
        for (int i = 0; i < 4; ++i)
            rows[i]->setName (names[i]);

        rows[1]->state.removeProperty ("zellTakeOf", nullptr);
        panel.clearTimeRegion();
        panel.rebuildComponents();
        c.setup (*this);
        settle (600); // past the idle boundary: the command's changes are a step of their own
        // Must come after the wait: the text describes the state that a single undo of the command
        // has to restore.
        const auto before = savedText (edit);

        c.command (*this);
        EXPECT_EQ (tracksOf (edit), c.tracks);
        EXPECT_FALSE (sharesAnId (edit));
        EXPECT_EQ (panel.getSelection().getClipIDs().size(), c.selected);
        // Closes the step of a command that opens none itself; such a step has an empty
        // description.
        settle (600);
        EXPECT_EQ (edit.getUndoManager().getUndoDescription(), c.step);

        ASSERT_TRUE (edit.getUndoManager().undo());
        settle();
        EXPECT_EQ (savedText (edit), before) << "one undo gives the project back as it was saved";

        // Tracks the command made are gone again; the rows' own stay for the next case.
        for (auto* track : edit.getAudioTracks())
            EXPECT_TRUE (rows.contains (track) || others.contains (track)) << track->getName();
    }
}

// Sending a take that has no time left in the region, or whose file is gone, changes nothing and makes no track.
TEST_F (TimelinePanelClipboardTest, ATakeWithNothingToSendMakesNoCompTrack)
{
    auto* take = dynamic_cast<engine::AudioClipBase*> (audio (*rows[1], 12.0, 20.0));
    const auto before = tracksOf (edit);

    // The region ends at 12 s, exactly where the take starts, so they share no time at all.
    panel.setTimeRegion (2.0, 12.0);
    panel.compTake (*take);
    EXPECT_EQ (tracksOf (edit), before);
    EXPECT_TRUE (panel.hasTimeRegion()) << "the region stays for another try";

    // With the region cleared the whole take would be sent, so the missing file is the only thing
    // left to stop it.
    take->setSource (folder.getChildFile ("gone.wav").getFullPathName());
    panel.clearTimeRegion();
    panel.compTake (*take);
    EXPECT_EQ (tracksOf (edit), before);
}
