/*
 * Checks how take tracks are tied to their source track, by a stored mark or by a name such as
 * "Bass (take 2)", and what follows from that tie: muting and soloing together, and release when
 * the source is deleted. The fixture adds named tracks to one edit and finds them by name, and the
 * tests call the zell functions on them directly. The button tests repeat mute and solo through
 * the track header and the mixer strip and expect the same states from both. Smaller tests cover
 * the level meter, the mono plugin lookup and clearing automation, mostly by what undo does or
 * does not bring back.
 */
#include "engine/EngineTestSupport.h"
#include "engine/plugins/LevelMeterPlugin.h"
#include "mixer/MixerChannelStrip.h"
#include "plugins/MonoPlugin.h"
#include "tracks/TakeTracks.h"
#include "tracks/TrackHeaderComponent.h"
#include "tracks/TrackIdentifiers.h"

namespace
{
struct TakeTracksTest : public engine::test::EngineFixture
{
    engine::Edit& edit = createEdit();

    engine::AudioTrack& addTrack (const juce::String& name)
    {
        // The tracks come without plugins. The level meter test depends on this: it inserts one
        // plugin, has the meter added and expects exactly two.
        auto track = edit.insertNewAudioTrack ({nullptr, edit.getAudioTracks().getLast()}, false);
        track->setName (name);
        return *track;
    }

    engine::AudioTrack* find (const juce::String& name) const
    {
        // The first match wins, so tests that look a track up here keep the names of source tracks
        // unique.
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

    // The fourth and fifth rows show the mark beating the name: "B (take 2)" marked as a take of A
    // belongs to A and not to B. "Overdub" is a take by its mark alone. "bass (take 2)" has the
    // form of a take name but does not match "Bass", because case counts, and "Bass take 2" lacks
    // the brackets and is no take at all.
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

    // These sources stay for the whole loop, so "Bass 2 (take 3)" is judged while both "Bass" and
    // "Bass 2" exist.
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
        // The list of takes must agree with the single-track check, and a source is not listed
        // among its own takes.
        EXPECT_EQ (zell::getTakeTracks (edit, *source).contains (&candidate), c.isTakeOfSource);
        EXPECT_EQ (zell::isTakeTrack (candidate), c.isTakeTrack);
        EXPECT_FALSE (zell::getTakeTracks (edit, *source).contains (source));
        // The candidate goes before the next row, since some rows use the same name again with
        // another source or mark.
        edit.deleteTrack (&candidate);
    }
}

TEST_F (TakeTracksTest, TheMarkIsWrittenWithoutUndoAndSaysTheSourceID)
{
    auto& vox = addTrack ("Vox");
    auto& take = addTrack ("Anything");
    // The rename and the mark fall into the same new transaction. Undo takes the name back to
    // "Anything" while the mark stays, which shows that the mark was written outside the undo
    // history.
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
    // One take has a mute of its own and the other has none, so a restore that treated both alike
    // would fail.
    quiet.setMute (true);

    // Muting twice keeps the mute from before the first.
    zell::setTakeTracksMuted (edit, vox, true);
    zell::setTakeTracksMuted (edit, vox, true);
    // Passing false asks for the track's own state, without mutes that come from the track it
    // plays into.
    EXPECT_TRUE (quiet.isMuted (false));
    EXPECT_TRUE (loud.isMuted (false));
    zell::setTakeTracksMuted (edit, vox, false);
    EXPECT_TRUE (quiet.isMuted (false));
    EXPECT_FALSE (loud.isMuted (false));
    // The stored mute is removed once it has been given back. If it stayed, a later unmute would
    // apply an old value.
    EXPECT_FALSE (quiet.state.hasProperty (zell::IDs::zellTakeOwnMute));

    // A second unmute finds nothing stored and leaves the takes alone.
    loud.setMute (true);
    zell::setTakeTracksMuted (edit, vox, false);
    EXPECT_TRUE (loud.isMuted (false));
    loud.setMute (false);

    // Solo unmutes a take muted on its own, and the un-solo does not mute it again.
    zell::setTakeTracksSoloed (edit, vox, true);
    // The quiet take enters this step muted, restored by the unmute above.
    EXPECT_TRUE (quiet.isSolo (false));
    EXPECT_FALSE (quiet.isMuted (false));
    zell::setTakeTracksSoloed (edit, vox, false);
    EXPECT_FALSE (quiet.isSolo (false));
    EXPECT_FALSE (quiet.isMuted (false));
    EXPECT_FALSE (quiet.state.hasProperty (zell::IDs::zellTakeOwnSolo));

    // A take soloed on its own stays soloed after its source's solo ends.
    loud.setSolo (true);
    // Soloing stores that the take was already soloed, and ending the solo gives that back instead
    // of clearing it.
    zell::setTakeTracksSoloed (edit, vox, true);
    zell::setTakeTracksSoloed (edit, vox, false);
    EXPECT_TRUE (loud.isSolo (false));
}

/** Outlives the engine, whose timers stop in its destructor. */
struct GuiFirst
{
    // As the first base of TakeTrackButtonsTest this is constructed before the engine fixture and
    // destroyed after it.
    juce::ScopedJuceInitialiser_GUI gui;
};

struct TakeTrackButtonsTest : public GuiFirst, public TakeTracksTest
{
    /** Flips a toggling button and runs its click handler, as a user's click does. */
    static void click (juce::Button& button)
    {
        // The synchronous notification runs the handler before this returns, so the tracks can be
        // checked straight after a click.
        button.setToggleState (!button.getToggleState(), juce::sendNotificationSync);
    }
};

// The header and the mixer strip apply one rule: the same clicks leave the track and its takes the same.
TEST_F (TakeTrackButtonsTest, TheHeaderAndTheMixerMuteAndSoloTheTakesAlike)
{
    struct Step
    {
        const char* what;
        bool soloButton; // else the mute button
        // The values expected after the click. takesSoloed holds for both takes, while their mutes
        // differ and are listed apart.
        bool sourceMuted, sourceSoloed, quietMuted, loudMuted, takesSoloed, muteShown;
    };

    // "quiet" is a take muted on its own, "loud" one that is not.
    const Step steps[]{
        {"mute", false, true, false, true, true, false, true},
        {"unmute gives each take its own mute back", false, false, false, true, false, false, false},
        {"mute again", false, true, false, true, true, false, true},
        {"solo unmutes the track and its takes", true, false, true, false, false, true, false},
        {"un-solo", true, false, false, false, false, false, false},
    };

    // Each face gets three new tracks, so the mixer pass does not inherit states from the header
    // pass.
    for (const auto* face : {"header", "mixer"})
    {
        SCOPED_TRACE (face);
        auto& vox = addTrack ("Vox");
        auto& quiet = addTrack ("First");
        auto& loud = addTrack ("Second");
        // "First" and "Second" do not look like take names, so the marks alone tie these tracks to
        // their source.
        zell::markAsTakeOf (quiet, vox);
        zell::markAsTakeOf (loud, vox);
        quiet.setMute (true);

        TrackHeaderComponent header (vox);
        MixerPanel::ChannelStrip strip (vox);
        const auto isHeader = juce::String (face) == "header";
        auto& muteButton = isHeader ? header.muteButton : strip.muteButton;
        auto& soloButton = isHeader ? header.soloButton : strip.soloButton;

        // The steps build on each other. The quiet take starts muted, stays so through mute and
        // unmute, and loses its mute at the solo step; un-solo does not bring it back, so the last
        // row has nothing muted.
        for (const auto& step : steps)
        {
            SCOPED_TRACE (step.what);
            click (step.soloButton ? soloButton : muteButton);
            EXPECT_EQ (vox.isMuted (false), step.sourceMuted);
            EXPECT_EQ (vox.isSolo (false), step.sourceSoloed);
            EXPECT_EQ (quiet.isMuted (false), step.quietMuted);
            EXPECT_EQ (loud.isMuted (false), step.loudMuted);
            EXPECT_EQ (quiet.isSolo (false), step.takesSoloed);
            EXPECT_EQ (loud.isSolo (false), step.takesSoloed);
            // The mute button follows the track's mute even when the solo button changed it, as in
            // the fourth step.
            EXPECT_EQ (muteButton.getToggleState(), step.muteShown);
        }

        for (auto* track : {&vox, &quiet, &loud})
            edit.deleteTrack (track);
    }
}

TEST_F (TakeTracksTest, AMissingLevelMeterComesLastWithoutAnUndoStepUnlessTheListIsFull)
{
    auto& track = addTrack ("Keys");
    auto& um = edit.getUndoManager();
    track.pluginList.insertPlugin (edit.getPluginCache().createNewPlugin ("volume", {}), -1);
    // With an empty history, canUndo() below would turn true only if adding the meter made an undo
    // step.
    um.clearUndoHistory();
    ASSERT_EQ (track.getLevelMeterPlugin(), nullptr);

    zell::addMissingLevelMeter (track);
    auto* meter = track.getLevelMeterPlugin();
    ASSERT_NE (meter, nullptr);
    // The meter must come after the volume plugin, at the last index.
    EXPECT_EQ (track.pluginList.indexOf (meter), track.pluginList.size() - 1);
    EXPECT_FALSE (um.canUndo());

    zell::addMissingLevelMeter (track);
    EXPECT_EQ (track.pluginList.size(), 2) << "a track with a meter gets no second one";

    // The meter is taken out again so that the list can be filled with volume plugins alone.
    meter->deleteFromParent();

    // Fills the list up to the engine's own limit, so the test needs no number for it.
    while (track.pluginList.canInsertPlugin())
        track.pluginList.insertPlugin (edit.getPluginCache().createNewPlugin ("volume", {}), -1);

    zell::addMissingLevelMeter (track);
    EXPECT_EQ (track.getLevelMeterPlugin(), nullptr) << "a full list takes no plugin beyond its limit";
}

TEST_F (TakeTracksTest, TakesWhoseSourceIsGoneBecomeVisibleOrdinaryTracks)
{
    auto& vox = addTrack ("Vox");
    // This name points to "Lead", a track that does not exist, so the mark alone ties it to Vox.
    // The next take has no mark and hangs on its name.
    auto& marked = addTrack ("Lead (take 2)");
    auto& named = addTrack ("Vox (take 3)");
    // Added before its source "Gtr": the order of the tracks must not matter for the tie.
    auto& kept = addTrack ("Gtr (take 2)");
    addTrack ("Gtr");
    zell::markAsTakeOf (marked, vox);
    marked.setHidden (true);
    named.setHidden (true);

    // While both sources exist nothing is released, and the return value says so.
    EXPECT_FALSE (zell::releaseOrphanTakeTracks (edit));
    edit.deleteTrack (&vox);
    EXPECT_TRUE (zell::releaseOrphanTakeTracks (edit));

    for (auto* released : {&marked, &named})
    {
        SCOPED_TRACE (released->getName());
        EXPECT_FALSE (released->state.hasProperty (zell::IDs::zellTakeOf));
        EXPECT_FALSE (released->isHidden());
    }

    // The take whose source remains must still be tied to it after the release.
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
        // The plugin states are appended straight to the track's tree, all disabled, with the mono
        // plugin between two others. The lookup must find it by type, whatever its position or
        // enabled state.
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
    // Read after the points were added, because the curve may have moved the value away from the
    // 0.3 set above.
    const auto before = parameter.getCurrentValue();

    // A new transaction separates the clearing from the adding of the points. Without it, one undo
    // would take back both and leave no points.
    um.beginNewTransaction();
    zell::clearAutomationKeepValue (parameter, edit);
    EXPECT_EQ (parameter.getCurve().getNumPoints(), 0);
    EXPECT_FLOAT_EQ (parameter.getCurrentValue(), before);

    um.undo();
    EXPECT_EQ (parameter.getCurve().getNumPoints(), 2);
}
} // namespace
