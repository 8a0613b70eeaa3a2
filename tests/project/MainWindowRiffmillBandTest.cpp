#include "../engine/plugins/TestVst3Support.h"
#include "MainWindowRiffmillFixture.h"
#include "ProjectWithSong.h"

#include "project/BandLaneInstruments.h"
#include "project/MainWindowRules.h"
#include "riffmill/model/SongJson.h"

namespace
{
/** A song of one section whose first chord has that root, as a project keeps it. */
juce::String songJson (const juce::String& root)
{
    riffmill::Song song;
    riffmill::Section verse;
    verse.id = "Verse";
    riffmill::Chord chord;
    chord.note = root;
    verse.chords.add (chord);
    song.sections.add (verse);
    return riffmill::sketchJsonText (song, {}, {}, {});
}

/** The first chord's root of a project's song, "<none>" without one. */
juce::String firstRootOf (const juce::String& json)
{
    riffmill::Song song;

    if (json.isEmpty() || !riffmill::songFromVar (juce::JSON::parse (json), song) || song.sections.isEmpty())
        return "<none>";

    return song.sections[0].chords[0].note;
}

/** The main window with the band player's settings of the test's own. */
struct MainWindowRiffmillBandTest : public projecttest::MainWindowRiffmillFixture
{
    SongPreviewPlayer& player() { return *binder().getBandPlayer(); }

    juce::File makeProject (const juce::String& name, const juce::String& sketch)
    {
        return projecttest::writeProjectWithSong (
            host.dataFolder().getChildFile ("songs").getChildFile (name).getChildFile (name + ".zellbox"), sketch);
    }

    static juce::String sketchInFile (const juce::File& file)
    {
        const auto xml = juce::parseXML (file);
        return xml != nullptr ? xml->getStringAttribute (mainwindow::sketchKey) : juce::String();
    }

    bool save()
    {
        bool written = false;
        window->storeSketchInEdit();
        window->getProjectManager().saveProject ([&] (bool ok) { written = ok; });
        settle();
        return written;
    }
};
} // namespace

// The master effects come from the settings once, with the player; the master gain with every window.
TEST_F (MainWindowRiffmillBandTest, TheBandPlayerTakesItsMasterEffectsOnceAndItsGainWithEachWindow)
{
    zell::settings::setDouble ("arrangerCompRatio", 40);
    zell::settings::setDouble ("arrangerDelayTime", 5);
    zell::settings::setDouble ("arrangerEqOn", 0.5);
    zell::settings::setDouble ("arrangerCompOn", 0.51);
    zell::settings::setDouble ("rmMasterGain", 0.6);
    ASSERT_NE (openRiffmill(), nullptr);

    auto fx = player().masterFx.load();
    EXPECT_EQ (fx.compRatio, 20.0f);
    EXPECT_EQ (fx.delayTime, 20.0f);
    EXPECT_FALSE (fx.eqOn) << "0.5 is off";
    EXPECT_TRUE (fx.compOn);
    // Keys that are not there take their defaults.
    EXPECT_FALSE (fx.reverbOn);
    EXPECT_FLOAT_EQ (fx.reverbMix, 0.28f);
    EXPECT_FLOAT_EQ (fx.delayFb, 0.35f);
    EXPECT_FLOAT_EQ (fx.compThresh, -18.0f);
    EXPECT_FLOAT_EQ (player().getMasterGain(), 0.6f);

    zell::settings::setDouble ("arrangerReverbMix", 0.9);
    zell::settings::setDouble ("rmMasterGain", 0.3);
    closeRiffmill();
    ASSERT_NE (openRiffmill(), nullptr);
    EXPECT_FLOAT_EQ (player().masterFx.load().reverbMix, 0.28f) << "the master effects were read again";
    EXPECT_FLOAT_EQ (player().getMasterGain(), 0.3f);
}

// Closing leaves the player alone with its SoundFont sounds: no lane instrument, no mix window, no live band.
TEST_F (MainWindowRiffmillBandTest, ClosingRiffmillTearsDownAllButThePlayer)
{
    const auto sineId = engine::test::addKnownTestPlugin (engine, "ZellTestSine").createIdentifierString();
    auto* riffmill = openRiffmill();
    ASSERT_NE (riffmill, nullptr);
    auto& panel = riffmill->getPanel();

    for (int lane : {0, 1})
    {
        auto& rigLane = panel.getLibraryState().bandRig.lanes[lane];
        rigLane.kind = 2;
        rigLane.pluginId = sineId;
        rigLane.pluginName = "ZellTestSine";
    }

    panel.saveBandRig(); // the rig's change reaches the player
    EXPECT_NE (player().getLaneInstrument (0), nullptr);
    EXPECT_NE (player().getLaneInstrument (1), nullptr);

    panel.onOpenBandMix();
    binder().openMasterFx();
    ASSERT_NE (binder().getBandMixWindow(), nullptr);
    ASSERT_NE (binder().getMasterFxWindow(), nullptr);
    window->getChordFollowWatcher().watch (juce::ValueTree ("CHORDS"));
    window->getRecorder().setMidiMonitoringMuted (true);
    window->getChordInput().startListening();
    auto* playerBefore = binder().getBandPlayer();

    closeRiffmill();
    for (int lane = 0; lane < SongPreviewPlayer::numLanes; ++lane)
        EXPECT_EQ (player().getLaneInstrument (lane), nullptr) << lane;

    EXPECT_EQ (binder().getBandMixWindow(), nullptr);
    EXPECT_EQ (binder().getMasterFxWindow(), nullptr);
    EXPECT_FALSE (window->getChordFollowWatcher().isWatching());
    EXPECT_FALSE (window->getRecorder().isMidiMonitoringMuted());
    EXPECT_FALSE (window->getChordInput().listening.load());
    EXPECT_EQ (binder().getBandPlayer(), playerBefore);

    // The next window loads the rig's instruments again.
    ASSERT_NE (openRiffmill(), nullptr);
    EXPECT_NE (player().getLaneInstrument (1), nullptr);
}

// A lane that failed is not tried again while the rig stays, but a new window tries it again.
TEST_F (MainWindowRiffmillBandTest, ANewWindowTriesAFailedLaneInstrumentAgain)
{
    const auto sine = engine::test::addKnownTestPlugin (engine, "ZellTestSine");
    engine.getPluginManager().knownPluginList.clear();
    auto* riffmill = openRiffmill();
    ASSERT_NE (riffmill, nullptr);
    auto& rigLane = riffmill->getPanel().getLibraryState().bandRig.lanes[3];
    rigLane.kind = 2;
    rigLane.pluginId = sine.createIdentifierString();
    rigLane.pluginName = "ZellTestSine";
    riffmill->getPanel().saveBandRig();
    const auto key = bandlanes::instrumentKey (rigLane);
    EXPECT_EQ (binder().getFailedLaneInstrumentKeys()[3], key);

    engine.getPluginManager().knownPluginList.addType (sine);
    riffmill->getPanel().saveBandRig();
    EXPECT_EQ (player().getLaneInstrument (3), nullptr) << "a failed key was tried again with the rig unchanged";

    closeRiffmill();
    ASSERT_NE (openRiffmill(), nullptr);
    EXPECT_NE (player().getLaneInstrument (3), nullptr);
    EXPECT_TRUE (binder().getFailedLaneInstrumentKeys()[3].isEmpty());
}

// A project opened before Riffmill shows its song in the first window and keeps the edits made there; the next
// project without a song gets a fresh one and none of the first.
TEST_F (MainWindowRiffmillBandTest, TheProjectsSongWaitsForRiffmillAndIsSavedWithTheProject)
{
    const auto withSong = makeProject ("A", songJson ("E"));
    const auto without = makeProject ("B", {});
    auto& manager = window->getProjectManager();
    ASSERT_TRUE (manager.openProject (withSong).wasOk());

    auto* riffmill = openRiffmill();
    ASSERT_NE (riffmill, nullptr);
    auto& panel = riffmill->getPanel();
    ASSERT_EQ (panel.getState().song.sections.size(), 1);
    EXPECT_EQ (panel.getState().song.sections[0].chords[0].note, "E");
    EXPECT_TRUE (window->getPendingSketchJson().isEmpty());

    panel.recordUndoStep();
    panel.getState().song.sections.getReference (0).chords.getReference (0).note = "F";
    panel.rebuildFromSong();
    panel.noteSketchEdited();
    ASSERT_TRUE (save());
    EXPECT_EQ (firstRootOf (sketchInFile (withSong)), "F");

    closeRiffmill();

    ASSERT_TRUE (manager.openProject (without).wasOk());
    EXPECT_TRUE (window->isFreshSketchPending());
    riffmill = openRiffmill();
    ASSERT_NE (riffmill, nullptr);
    EXPECT_FALSE (window->isFreshSketchPending());

    // The edited sketch shown is offered to be kept first; Discard.
    settle();
    auto* question = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (question, nullptr) << "no question about the edited sketch";
    EXPECT_EQ (question->getName(), "Unsaved sketch");
    question->exitModalState (2);
    settle();
    EXPECT_NE (riffmill->getPanel().getState().song.sections[0].chords[0].note, "F") << "no fresh song for B";
    window->getProjectManager().markUnsaved();
    ASSERT_TRUE (save());
    EXPECT_NE (firstRootOf (sketchInFile (without)), "F");
}

TEST_F (MainWindowRiffmillBandTest, ASongOpenedAfterNewWinsOverItsFreshStart)
{
    const auto withSong = makeProject ("A", songJson ("D"));
    window->requestFreshSketch();
    window->getProjectManager().newProject();
    ASSERT_TRUE (window->isFreshSketchPending());
    ASSERT_TRUE (window->getProjectManager().openProject (withSong).wasOk());
    ASSERT_FALSE (window->getPendingSketchJson().isEmpty());

    auto* riffmill = openRiffmill();
    ASSERT_NE (riffmill, nullptr);
    EXPECT_EQ (riffmill->getPanel().getState().song.sections[0].chords[0].note, "D");
    EXPECT_FALSE (window->isFreshSketchPending());
}
