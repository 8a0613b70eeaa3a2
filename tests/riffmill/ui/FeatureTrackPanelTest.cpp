/*
 * Drives a panel that has no window of its own, and the Feature Tracks window it opens, through
 * the menu model, the strip buttons and the window's controls. Tests first put a song in place
 * with show(), then make an edit and read it back from the stored track, the undo count or the
 * logged levels. Button clicks and window closing are only posted, so the message loop has to run
 * before their results are checked. Track indexes count from 0, chooser ids and labels from 1.
 */
#include "app/NotAvailable.h"
#include "app/Toast.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/ui/FeatureTrackWindow.h"
#include "riffmill/ui/RiffmillMenuBarModel.h"
#include "riffmill/ui/RiffmillNativePanel.h"

#include "../engine/RenderTestSongs.h"
#include "../model/ModelTestHost.h"

#include <gtest/gtest.h>

namespace
{
using rendertest::midiOf;

riffmill::FeatureTrack midiPart (const juce::String& name)
{
    riffmill::FeatureTrack track;
    track.midi = midiOf ({{0, 480, 60, 100}});
    track.name = name;
    return track;
}

/** A windowless panel over a fresh data folder, its lane levels written down. */
class FeatureTrackPanelTest : public ::testing::Test
{
protected:
    FeatureTrackPanelTest()
    {
        panel = std::make_unique<RiffmillNativePanel>();
        // Delayed preview calls are dropped, so none can fire later on a panel the test has
        // already taken down.
        panel->previewCallAfter = [] (int, std::function<void()>) {};
        // Each level the panel sends is kept as "channel:level", so "5:64" is level 64 on channel
        // 5. The lambda writes into this fixture, so the panel must go before levels does.
        panel->onLaneLevel = [this] (int channel, int level)
        { levels.add (juce::String (channel) + ":" + juce::String (level)); };
        model = std::make_unique<RiffmillMenuBarModel> (*panel);
    }

    // The model is built on the panel, so it goes first. Resetting both here, not by member order,
    // ends the panel while levels, which is declared after it, and the JUCE initialiser still
    // exist. Removing toasts and the scratch sketch keeps them out of the next test.
    ~FeatureTrackPanelTest() override
    {
        model.reset();
        panel.reset();
        zell::Toast::deleteAllLiveToasts();
        riffmill::scratchSketchFile().deleteFile();
    }

    // Fills that many tracks from the front, 0 to 4. The song is written straight into the state,
    // so rebuildFromSong() must follow to bring the panel in line, and clearing the history lets
    // undo counts start from 0. Levels already logged are kept.
    void show (int filledTracks)
    {
        auto song = rendertest::songOf ({rendertest::section ("Verse", {"C", "G"})});

        for (int i = 0; i < filledTracks; ++i)
            song.features[i] = midiPart ("Part " + juce::String (i + 1));

        panel->getState().song = song;
        panel->rebuildFromSong();
        panel->clearUndoHistory();
    }

    // Dereferences the window unchecked, so one must be open; a reference taken from here must not
    // be used after closeWindow().
    FeatureTrackPanel& tracks() { return panel->getFeatureTrackWindow()->getPanel(); }
    int undoSteps() { return panel->getSongState().history.undoCount(); }

    /** Closes the window through its close button and lets the posted deletion run. */
    void closeWindow()
    {
        panel->getFeatureTrackWindow()->closeButtonPressed();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<RiffmillNativePanel> panel;
    std::unique_ptr<RiffmillMenuBarModel> model;
    juce::StringArray levels;
};
} // namespace

TEST_F (FeatureTrackPanelTest, OpeningShowsTheTrackTheRuleAndTheStripButtonChoose)
{
    struct Case
    {
        const char* name;
        int filled, expected;
    };

    // With tracks 1 and 2 filled the menu opens index 1, the last filled one; with all four or
    // none filled it opens index 0.
    const Case fromMenu[] = {{"tracks 1 and 2 filled", 2, 1}, {"all four filled", 4, 0}, {"none filled", 0, 0}};

    for (const auto& c : fromMenu)
    {
        SCOPED_TRACE (c.name);
        show (c.filled);
        model->menuItemSelected (RiffmillMenuBarModel::featureTracks, 2);
        ASSERT_NE (panel->getFeatureTrackWindow(), nullptr);
        EXPECT_EQ (tracks().currentTrack, c.expected);
        EXPECT_EQ (tracks().getTrackChooser().getSelectedId(), c.expected + 1);
        closeWindow();
        EXPECT_EQ (panel->getFeatureTrackWindow(), nullptr) << "closing lets go of the window";
    }

    show (2);
    panel->getFeatureButtons()[2]->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_NE (panel->getFeatureTrackWindow(), nullptr);
    EXPECT_EQ (panel->getFeatureTrackWindow()->getName(), "Feature Tracks");
    EXPECT_EQ (tracks().currentTrack, 2);
    tracks().getTrackChooser().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (tracks().currentTrack, 1);

    panel->getFeatureButtons()[2]->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (tracks().currentTrack, 2) << "the third strip button shows track 3 even when another shows";

    // With two tracks filled the rule would pick index 1, so staying on 2 shows that the menu left
    // the open window alone.
    model->menuItemSelected (RiffmillMenuBarModel::featureTracks, 2);
    EXPECT_EQ (tracks().currentTrack, 2) << "the menu keeps the track of an open window";

    closeWindow();
    model->menuItemSelected (RiffmillMenuBarModel::featureTracks, 2);
    EXPECT_EQ (tracks().currentTrack, 1) << "a fresh window takes the rule again";
}

TEST_F (FeatureTrackPanelTest, StoringClampsAndTellsThePlayingBandOfLevels)
{
    show (4);

    for (int i = 0; i < 4; ++i)
    {
        // auto makes a copy, so the stored track keeps its values until setFeatureTrack() gets the
        // edited one. The last argument says whether the store records an undo step.
        auto track = panel->featureTrackAt (i);
        track.level = 50 + i;
        panel->setFeatureTrack (i, track, false);
    }

    // Tracks 0 to 3 send on channels 5, 8, 13 and 14, in the order they were stored.
    EXPECT_EQ (levels, juce::StringArray ({"5:50", "8:51", "13:52", "14:53"}));
    EXPECT_EQ (undoSteps(), 0) << "a level takes no undo step";

    levels.clear();
    auto track = panel->featureTrackAt (0);
    track.startBar = 0;
    track.patch = 200;
    panel->setFeatureTrack (0, track, true);
    EXPECT_EQ (undoSteps(), 1);
    EXPECT_EQ (panel->featureTrackAt (0).startBar, 1);
    EXPECT_EQ (panel->featureTrackAt (0).patch, 127);
    EXPECT_TRUE (levels.isEmpty()) << "an unchanged level is not sent";

    // The local copy still holds start bar 0 and patch 200, as only the stored track was clamped.
    // Level -5 goes out as 0, so the band is told the clamped value and not the one passed in.
    track.level = -5;
    panel->setFeatureTrack (0, track, false);
    EXPECT_EQ (panel->featureTrackAt (0).level, 0);
    EXPECT_EQ (levels, juce::StringArray ({"5:0"}));

    // An empty target is refused: only an import fills a track.
    show (0);
    panel->setFeatureTrack (1, midiPart ("sneaked in"), true);
    EXPECT_FALSE (panel->featureTrackAt (1).isUsed());
    EXPECT_EQ (undoSteps(), 0);
    // Comparing addresses shows that an index outside 0 to 3 returns the nearest real track
    // itself, not an equal copy.
    EXPECT_EQ (&panel->featureTrackAt (-3), &panel->featureTrackAt (0));
    EXPECT_EQ (&panel->featureTrackAt (7), &panel->featureTrackAt (3));
}

TEST_F (FeatureTrackPanelTest, TheWindowsControlsEditTheShownTrack)
{
    show (1);
    panel->openFeatureTrack (0);
    auto& editor = tracks();

    // sendNotificationSync runs the change handlers before setValue() returns, so the result can
    // be read without running the message loop.
    editor.getStartBarBox().setValue (9, juce::sendNotificationSync);
    EXPECT_EQ (panel->featureTrackAt (0).startBar, 9);
    EXPECT_EQ (undoSteps(), 1) << "a start bar change is one step";

    editor.getLevelSlider().setValue (64, juce::sendNotificationSync);
    EXPECT_EQ (panel->featureTrackAt (0).level, 64);
    EXPECT_EQ (undoSteps(), 1) << "the level slider takes none";
    EXPECT_EQ (levels, juce::StringArray ({"5:64"}));

    EXPECT_EQ (editor.instrumentMenu().getNumItems(), 16);
    // A menu id is the patch plus one: 41 picks patch 40, which leaves 0 free to mean that no
    // entry was chosen.
    editor.applyInstrumentChoice (41);
    EXPECT_EQ (panel->featureTrackAt (0).patch, 40);
    EXPECT_EQ (editor.getInstrumentButton().getButtonText(), "Violin");
    EXPECT_EQ (undoSteps(), 2);
    editor.applyInstrumentChoice (0);
    EXPECT_EQ (undoSteps(), 2) << "a dismissed menu changes nothing";

    // The strip's mute records a step and dims the button; its level records none.
    panel->getFeatureMuteButtons()[0]->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (panel->featureTrackAt (0).muted);
    EXPECT_TRUE (editor.getMuteToggle().getToggleState()) << "the open window follows";
    EXPECT_EQ (undoSteps(), 3);
    EXPECT_EQ (panel->getFeatureButtons()[0]->findColour (juce::TextButton::textColourOffId),
               juce::Colour (0xff97a0abu));
    panel->getFeatureLevelSliders()[0]->setValue (30, juce::sendNotificationSync);
    EXPECT_EQ (panel->featureTrackAt (0).level, 30);
    EXPECT_EQ (undoSteps(), 3);

    // The strip's level change recorded no step, so the newest step to take back is the mute.
    panel->undo();
    EXPECT_FALSE (panel->featureTrackAt (0).muted);
    EXPECT_FALSE (editor.getMuteToggle().getToggleState()) << "undo refreshes the window";
}

TEST_F (FeatureTrackPanelTest, RowsFollowWhatTheTrackHolds)
{
    const auto take = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zellbox-ft-take.wav");
    // The content is plain text, as the test only needs a path that exists now and still exists
    // after the track is cleared.
    ASSERT_TRUE (take.replaceWithText ("a recording"));

    show (0);
    auto& song = panel->getState().song;
    // Filled directly in the state because setFeatureTrack() refuses an empty target. Track 1
    // becomes a recording, 2 a plain part, 3 a part with keepPlace, and 4 stays empty.
    song.features[0].audio = take.getFullPathName();
    song.features[0].name = "Take";
    song.features[0].level = 60;
    song.features[1] = midiPart ("Keys");
    song.features[2] = midiPart ("Placed");
    song.features[2].keepPlace = true;
    panel->rebuildFromSong();

    panel->openFeatureTrack (0);
    auto& editor = tracks();
    editor.setSize (500, 600);
    EXPECT_FALSE (editor.getInstrumentButton().isVisible());
    EXPECT_FALSE (editor.getFollowKeyToggle().isVisible());
    EXPECT_TRUE (editor.getRecordedAtBox().isVisible());
    EXPECT_TRUE (editor.getStartOffsetBox().isVisible());
    EXPECT_TRUE (editor.getNudgeBox().isVisible());
    EXPECT_EQ (editor.getRecordedAtBox().getValue(), 120.0) << "no recorded tempo shows 120";
    EXPECT_TRUE (editor.getNotesLabel().getText().endsWith ("capo and transpose don't move it."));
    EXPECT_EQ (panel->getFeatureButtons()[0]->getButtonText(), juce::String::fromUTF8 ("F1: \xe2\x99\xab Take"));

    editor.getTrackChooser().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_TRUE (editor.getInstrumentButton().isVisible());
    EXPECT_TRUE (editor.getFollowKeyToggle().isEnabled());
    EXPECT_FALSE (editor.getFromBarBox().isVisible()) << "a part without keepPlace has no From file bar";
    EXPECT_FALSE (editor.getRecordedAtBox().isVisible());

    editor.getTrackChooser().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_TRUE (editor.getFromBarBox().isVisible());
    EXPECT_EQ (editor.getHintLabel().getText(), "First note: file bar 1, beat 1");

    editor.getTrackChooser().setSelectedId (4, juce::sendNotificationSync);
    EXPECT_FALSE (editor.getClearButton().isEnabled());
    EXPECT_FALSE (editor.getLevelSlider().isEnabled());
    EXPECT_FALSE (editor.getInstrumentButton().isEnabled());
    EXPECT_EQ (editor.getTitleLabel().getText(), "Empty - import a MIDI part or an audio recording.");

    // The import takes MIDI parts and recordings, chosen or dropped.
    EXPECT_TRUE (editor.getImportButton().isEnabled());
    EXPECT_NE (editor.getImportButton().getTooltip(), zell::notAvailableYet);
    EXPECT_TRUE (editor.isInterestedInFileDrag ({"/x/part.mid"}));
    EXPECT_TRUE (editor.isInterestedInFileDrag ({"/x/Take.FLAC"}));
    EXPECT_FALSE (editor.isInterestedInFileDrag ({"/x/notes.txt"}));

    // Clearing the recording keeps its file and brings the level back to 100.
    editor.getTrackChooser().setSelectedId (1, juce::sendNotificationSync);
    editor.getClearButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (panel->featureTrackAt (0).isUsed());
    EXPECT_EQ (panel->featureTrackAt (0).level, 100);
    EXPECT_TRUE (take.existsAsFile());
    EXPECT_EQ (undoSteps(), 1);
    EXPECT_EQ (panel->getFeatureButtons()[0]->getButtonText(), juce::String::fromUTF8 ("F1: \xe2\x80\x94"));
    EXPECT_EQ (editor.getTrackChooser().getItemText (0), "Feature 1");

    panel->clearFeatureTrack (0);
    EXPECT_EQ (undoSteps(), 1) << "an empty track is left alone";
    take.deleteFile();
}
