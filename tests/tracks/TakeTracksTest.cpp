#include "engine/EngineTestSupport.h"
#include "plugins/MonoPlugin.h"
#include "tracks/TakeTracks.h"
#include "tracks/TrackIdentifiers.h"

namespace
{
struct TakeTracksTest : public engine::test::EngineFixture
{
    engine::Edit& edit = createEdit();

    engine::AudioTrack& addTrack (const juce::String& name)
    {
        auto track = edit.insertNewAudioTrack ({nullptr, edit.getAudioTracks().getLast()}, false);
        track->setName (name);
        return *track;
    }

    engine::AudioTrack* find (const juce::String& name) const
    {
        for (auto* track : edit.getAudioTracks())
            if (track->getName() == name)
                return track;

        return nullptr;
    }
};

TEST_F (TakeTracksTest, TheRuleFollowsTheMarkFirstAndTheNameOnlyWithoutOne)
{
    struct Case
    {
        const char* candidate;
        const char* markedAsTakeOf; // a track name, or nullptr for no mark
        const char* source;
        bool isTakeOfSource, isTakeTrack;
    };

    const Case cases[]{
        {"Bass (take 2)", nullptr, "Bass", true, true},
        {"Bass 2 (take 3)", nullptr, "Bass", false, true},
        {"Bass 2 (take 3)", nullptr, "Bass 2", true, true},
        {"B (take 2)", "A", "A", true, true},
        {"B (take 2)", "A", "B", false, true},
        {"Overdub", "A", "A", true, true},
        {"bass (take 2)", nullptr, "Bass", false, true},
        {"Bass take 2", nullptr, "Bass", false, false},
    };

    for (const auto* name : {"Bass", "Bass 2", "A", "B"})
        addTrack (name);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.candidate) + " against " + c.source);
        auto& candidate = addTrack (c.candidate);

        if (c.markedAsTakeOf != nullptr)
            zell::markAsTakeOf (candidate, *find (c.markedAsTakeOf));

        auto* source = find (c.source);
        EXPECT_EQ (zell::isTakeTrackOf (candidate, *source), c.isTakeOfSource);
        EXPECT_EQ (zell::getTakeTracks (edit, *source).contains (&candidate), c.isTakeOfSource);
        EXPECT_EQ (zell::isTakeTrack (candidate), c.isTakeTrack);
        EXPECT_FALSE (zell::getTakeTracks (edit, *source).contains (source));
        edit.deleteTrack (&candidate);
    }
}

TEST_F (TakeTracksTest, TheMarkIsWrittenWithoutUndoAndSaysTheSourceID)
{
    auto& vox = addTrack ("Vox");
    auto& take = addTrack ("Anything");
    edit.getUndoManager().beginNewTransaction();
    take.setName ("Renamed");
    zell::markAsTakeOf (take, vox);
    edit.getUndoManager().undo();

    EXPECT_EQ (take.getName(), "Anything");
    EXPECT_EQ (zell::getTakeOf (take), vox.itemID.toString());
    EXPECT_EQ (zell::getTakeTracks (edit, vox), juce::Array<engine::AudioTrack*>{&take});
}

TEST_F (TakeTracksTest, MuteAndSoloCarryOverAndGiveTheTakesTheirOwnBack)
{
    auto& vox = addTrack ("Vox");
    auto& quiet = addTrack ("Vox (take 2)");
    auto& loud = addTrack ("Vox (take 3)");
    quiet.setMute (true);

    // Muting twice keeps the mute from before the first.
    zell::setTakeTracksMuted (edit, vox, true);
    zell::setTakeTracksMuted (edit, vox, true);
    EXPECT_TRUE (quiet.isMuted (false));
    EXPECT_TRUE (loud.isMuted (false));
    zell::setTakeTracksMuted (edit, vox, false);
    EXPECT_TRUE (quiet.isMuted (false));
    EXPECT_FALSE (loud.isMuted (false));
    EXPECT_FALSE (quiet.state.hasProperty (zell::IDs::zellTakeOwnMute));

    // A second unmute finds nothing stored and leaves the takes alone.
    loud.setMute (true);
    zell::setTakeTracksMuted (edit, vox, false);
    EXPECT_TRUE (loud.isMuted (false));
    loud.setMute (false);

    // Solo unmutes a take muted on its own, and the un-solo does not mute it again.
    zell::setTakeTracksSoloed (edit, vox, true);
    EXPECT_TRUE (quiet.isSolo (false));
    EXPECT_FALSE (quiet.isMuted (false));
    zell::setTakeTracksSoloed (edit, vox, false);
    EXPECT_FALSE (quiet.isSolo (false));
    EXPECT_FALSE (quiet.isMuted (false));
    EXPECT_FALSE (quiet.state.hasProperty (zell::IDs::zellTakeOwnSolo));

    // A take soloed on its own stays soloed after its source's solo ends.
    loud.setSolo (true);
    zell::setTakeTracksSoloed (edit, vox, true);
    zell::setTakeTracksSoloed (edit, vox, false);
    EXPECT_TRUE (loud.isSolo (false));
}

TEST_F (TakeTracksTest, TakesWhoseSourceIsGoneBecomeVisibleOrdinaryTracks)
{
    auto& vox = addTrack ("Vox");
    auto& marked = addTrack ("Lead (take 2)");
    auto& named = addTrack ("Vox (take 3)");
    auto& kept = addTrack ("Gtr (take 2)");
    addTrack ("Gtr");
    zell::markAsTakeOf (marked, vox);
    marked.setHidden (true);
    named.setHidden (true);

    EXPECT_FALSE (zell::releaseOrphanTakeTracks (edit));
    edit.deleteTrack (&vox);
    EXPECT_TRUE (zell::releaseOrphanTakeTracks (edit));

    for (auto* released : {&marked, &named})
    {
        SCOPED_TRACE (released->getName());
        EXPECT_FALSE (released->state.hasProperty (zell::IDs::zellTakeOf));
        EXPECT_FALSE (released->isHidden());
    }

    EXPECT_EQ (zell::getTakeTracks (edit, *find ("Gtr")), juce::Array<engine::AudioTrack*>{&kept});

    // A user's track whose name only looks like a take has nothing to remove, yet counts as released.
    addTrack ("My song (take 1)");
    EXPECT_TRUE (zell::releaseOrphanTakeTracks (edit));
}

TEST_F (TakeTracksTest, MonoPluginIsFoundWhereverItStandsEnabledOrNot)
{
    auto& track = addTrack ("Keys");
    EXPECT_FALSE (zell::hasMonoPlugin (track));

    for (const auto* type : {"volume", zell::MonoPlugin::xmlTypeName, "level"})
    {
        juce::ValueTree plugin (engine::IDs::PLUGIN);
        plugin.setProperty (engine::IDs::type, type, nullptr);
        plugin.setProperty (engine::IDs::enabled, false, nullptr);
        track.state.appendChild (plugin, nullptr);
    }

    EXPECT_TRUE (zell::hasMonoPlugin (track));
}

TEST_F (TakeTracksTest, ClearingAutomationKeepsTheValueAndUndoBringsThePointsBack)
{
    auto& track = addTrack ("Keys");
    auto volume = edit.getPluginCache().createNewPlugin ("volume", {});
    track.pluginList.insertPlugin (volume, -1);
    auto& parameter = *dynamic_cast<engine::VolumeAndPanPlugin*> (volume.get())->volParam;
    parameter.setParameter (0.3f, juce::sendNotification);
    auto& um = edit.getUndoManager();
    parameter.getCurve().addPoint (0.0, 0.9f, 0.0f, &um);
    parameter.getCurve().addPoint (4.0, 0.1f, 0.0f, &um);
    const auto before = parameter.getCurrentValue();

    um.beginNewTransaction();
    zell::clearAutomationKeepValue (parameter, edit);
    EXPECT_EQ (parameter.getCurve().getNumPoints(), 0);
    EXPECT_FLOAT_EQ (parameter.getCurrentValue(), before);

    um.undo();
    EXPECT_EQ (parameter.getCurve().getNumPoints(), 2);
}
} // namespace
