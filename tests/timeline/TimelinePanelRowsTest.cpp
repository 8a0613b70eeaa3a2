#include "../tracks/ClipComponentTestSupport.h"

#include "engine/Identifiers.h"
#include "engine/model/Edit.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/OneCopyPlugin.h"
#include "timeline/TimelinePanel.h"
#include "tracks/AudioRecorder.h"
#include "tracks/TakeTracks.h"

namespace
{
struct QueuedTrackChangesFixture : public cliptest::ClipFixture
{
    QueuedTrackChangesFixture()
    {
        track->setName ("Lead");
        bass = edit.insertNewAudioTrack ({nullptr, track.get()});
        bass->setName ("Bass");

        // Older projects name their takes after the track and carry no zellTakeOf.
        for (int i = 1; i <= 2; ++i)
        {
            auto take = edit.insertNewAudioTrack ({nullptr, edit.getAudioTracks().getLast()});
            take->setName ("Lead (take " + juce::String (i) + ")");
            take->setHidden (true);
        }

        panel.setSize (1000, 600);
        panel.setEdit (&edit);
        panel.onSelectedTrackChanged = [this] (engine::AudioTrack* current) { reported.add (current); };
        panel.onClosePluginWindow = [this] (engine::Plugin& plugin) { closedWindows.add (&plugin); };
        edit.getUndoManager().clearUndoHistory();
    }

    ~QueuedTrackChangesFixture() override { panel.setEdit (nullptr); }

    juce::StringArray trackNames() const
    {
        juce::StringArray names;

        for (auto* t : edit.getAudioTracks())
            names.add (t->getName());

        return names;
    }

    /** The Band-in-a-Box plugin, kept without an instance, on a track. */
    engine::Plugin::Ptr addOneCopyPlugin (engine::AudioTrack& onTrack)
    {
        juce::ValueTree state (engine::IDs::PLUGIN);
        state.setProperty ("type", engine::ExternalPlugin::xmlTypeName, nullptr);
        state.setProperty ("name", "Test Band-in-a-Box", nullptr);
        state.setProperty ("format", "VST3", nullptr);
        return onTrack.pluginList.insertPlugin (state, -1);
    }

    static void settle (int ms = 40) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    AudioRecorder recorder{engine};
    TimelinePanel panel{engine, recorder};
    engine::AudioTrack::Ptr bass;
    juce::Array<engine::AudioTrack*> reported;
    juce::Array<engine::Plugin*> closedWindows;
};
} // namespace

// A header's "Delete track" is queued and carried out with the track's takes as one "Delete track" step; undo
// brings all three back. The selection goes, and a null current track is reported.
TEST_F (QueuedTrackChangesFixture, ATrackIsDeletedWithItsTakesInOneStep)
{
    panel.selectTrack (track.get(), {});
    ASSERT_EQ (panel.getTrackHeaders().size(), 2);
    panel.getTrackHeaders()[0]->onDeleteTrack (track.get());
    EXPECT_EQ (trackNames().size(), 4); // nothing happens inside the menu's callback
    settle();

    EXPECT_EQ (trackNames(), juce::StringArray ("Bass"));
    EXPECT_EQ (panel.getTrackHeaders().size(), 1);
    EXPECT_TRUE (panel.getSelectedTracks().isEmpty());
    EXPECT_EQ (panel.getCurrentTrack(), nullptr);
    ASSERT_FALSE (reported.isEmpty());
    EXPECT_EQ (reported.getLast(), nullptr);
    EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Delete track");

    ASSERT_TRUE (edit.getUndoManager().undo());
    EXPECT_EQ (trackNames(), juce::StringArray ("Lead", "Bass", "Lead (take 1)", "Lead (take 2)"));
    EXPECT_FALSE (edit.getUndoManager().canUndo());
}

// The one copy of the Band-in-a-Box plugin stops processing (its window closed) when its track is deleted,
// processes again after undo and stops after redo; switching it never costs the redo history.
TEST_F (QueuedTrackChangesFixture, AOneCopyPluginFollowsItsTrackThroughUndoAndRedo)
{
    auto plugin = addOneCopyPlugin (*track);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (engine::isOneCopyPlugin (*plugin));
    edit.getUndoManager().clearUndoHistory();
    ASSERT_TRUE (plugin->isProcessingEnabled());

    panel.queueTrackDeletion (*track);
    settle();
    EXPECT_FALSE (plugin->isProcessingEnabled());
    EXPECT_EQ (closedWindows, (juce::Array<engine::Plugin*>{plugin.get()}));

    auto& undo = edit.getUndoManager();

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        ASSERT_TRUE (undo.undo());
        settle();
        EXPECT_TRUE (plugin->isProcessingEnabled());
        EXPECT_TRUE (undo.canRedo());

        ASSERT_TRUE (undo.redo());
        settle();
        EXPECT_FALSE (plugin->isProcessingEnabled());
    }

    EXPECT_EQ (closedWindows.size(), 3);

    // A track moved (removed and added again at once) keeps its plugin processing.
    ASSERT_TRUE (undo.undo());
    settle();
    edit.moveTrack (track, {nullptr, bass.get()});
    settle();
    EXPECT_TRUE (plugin->isProcessingEnabled());
}

// "Insert audio track below" opens no transaction; the edit's idle undo boundary keeps it one step of its own,
// apart from the changes before and after it.
TEST_F (QueuedTrackChangesFixture, InsertBelowIsOneUndoStep)
{
    auto& undo = edit.getUndoManager();
    bass->setMute (true);
    settle (500);

    panel.getTrackHeaders()[0]->onInsertTrackBelow (track.get());
    settle (500);
    ASSERT_EQ (trackNames().size(), 5);
    EXPECT_EQ (edit.getAudioTracks()[1]->getParentTrack(), nullptr);
    EXPECT_EQ (trackNames()[0], "Lead");
    EXPECT_EQ (trackNames()[2], "Bass");
    EXPECT_EQ (panel.getTrackHeaders().size(), 3);

    bass->setSolo (true);
    settle (500);

    ASSERT_TRUE (undo.undo());
    EXPECT_FALSE (bass->isSolo (false));
    EXPECT_EQ (trackNames().size(), 5);
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (trackNames().size(), 4);
    EXPECT_TRUE (bass->isMuted (false));
}

// Tracks a command made become the selection, the first the current track with its row at the top of the view as far
// as the rows below it fill the view.
TEST_F (QueuedTrackChangesFixture, SelectedTracksMakeTheFirstCurrentAndScrollItToTheTop)
{
    juce::Array<engine::AudioTrack*> made;

    for (int i = 0; i < 12; ++i)
    {
        auto added = edit.insertNewAudioTrack ({nullptr, edit.getAudioTracks().getLast()});
        added->setName ("Made " + juce::String (i + 1));
        made.add (added.get());
    }

    panel.rebuildComponents();
    reported.clear();
    panel.selectTracks ({made[1], nullptr, made[2]});
    EXPECT_EQ (panel.getSelectedTracks(), (juce::Array<engine::AudioTrack*>{made[1], made[2]}));
    EXPECT_EQ (panel.getCurrentTrack(), made[1]);
    EXPECT_EQ (reported, (juce::Array<engine::AudioTrack*>{made[1]}));

    // Lead, Bass, then the made tracks: "Made 2" is the fourth row.
    const auto rows = zell::getTimelineTracks (edit);
    ASSERT_EQ (rows.indexOf (made[1]), 3);
    EXPECT_EQ (panel.getScrollY(), panel.heightOfTracks (3));

    // The last rows cannot come to the top: the view stops where they fill it.
    panel.selectTracks ({made.getLast()});
    const auto visible = panel.getHeight() - panel.getTopAreaHeight() - 12;
    EXPECT_EQ (panel.getScrollY(), panel.heightOfTracks (rows.size()) - visible);

    panel.selectTracks ({});
    EXPECT_EQ (panel.getCurrentTrack(), made.getLast());
}
