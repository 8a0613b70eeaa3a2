#include "app/Toast.h"
#include "riffmill/model/ChordNames.h"
#include "riffmill/model/SongJson.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/SectionRow.h"

#include "../model/ModelTestHost.h"

#include <gtest/gtest.h>

namespace
{
/** A windowless panel over a data folder of its own, counting what it tells the project. */
class PanelSongStateTest : public ::testing::Test
{
protected:
    PanelSongStateTest()
    {
        panel = std::make_unique<RiffmillNativePanel>();
        panel->onSketchJoinsProject = [this] { ++joins; };
        panel->clearUndoHistory();
    }

    ~PanelSongStateTest() override
    {
        panel.reset();
        zell::Toast::deleteAllLiveToasts();
    }

    /** Shows a song of sections with these names. */
    void show (const juce::StringArray& names)
    {
        riffmill::Song song;

        for (const auto& name : names)
        {
            riffmill::Section section;
            section.id = name;
            section.chords.add (riffmill::Chord());
            song.sections.add (section);
        }

        showSong (song);
    }

    void showSong (const riffmill::Song& song)
    {
        panel->getState().song = song;
        panel->rebuildFromSong();
    }

    juce::String songJson() { return juce::JSON::toString (riffmill::songToVar (panel->currentSong()), true); }

    RiffmillNativePanel::SectionRow& row (int index) { return *panel->getSectionRows()[index]; }

    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<RiffmillNativePanel> panel;
    int joins = 0;
};

/** One edit: the snapshot first, then the change. */
void edit (RiffmillNativePanel& panel, const juce::String& name)
{
    panel.recordUndoStep();
    panel.getSectionRows()[0]->section.id = name;
}
} // namespace

TEST_F (PanelSongStateTest, HistoryKeepsSixtyStepsAndUndoesToTheSongBeforeTheSecond)
{
    show ({"Step 0"});
    juce::String beforeSecond;

    for (int step = 1; step <= 61; ++step)
    {
        if (step == 2)
            beforeSecond = songJson();

        edit (*panel, "Step " + juce::String (step));
    }

    EXPECT_EQ (joins, 61);
    EXPECT_EQ (panel->getSongState().history.undoCount(), 60);
    EXPECT_TRUE (panel->getUndoButton().isEnabled());
    EXPECT_FALSE (panel->getRedoButton().isEnabled());

    for (int i = 0; i < 60; ++i)
        panel->undo();

    EXPECT_EQ (songJson(), beforeSecond);
    EXPECT_FALSE (panel->getUndoButton().isEnabled());
    EXPECT_TRUE (panel->getRedoButton().isEnabled());

    panel->undo();
    EXPECT_EQ (songJson(), beforeSecond);
    EXPECT_EQ (panel->getSongState().history.redoCount(), 60);
}

TEST_F (PanelSongStateTest, UndoRedoReturnsTheSameSongAndANewEditEmptiesRedo)
{
    show ({"Verse"});
    edit (*panel, "Chorus");
    edit (*panel, "Bridge");
    const auto edited = songJson();

    panel->undo();
    EXPECT_EQ (row (0).section.id, "Chorus");
    EXPECT_TRUE (panel->getUndoButton().isEnabled());
    EXPECT_TRUE (panel->getRedoButton().isEnabled());

    panel->redo();
    EXPECT_EQ (songJson(), edited);
    EXPECT_TRUE (panel->getUndoButton().isEnabled());
    EXPECT_FALSE (panel->getRedoButton().isEnabled());

    panel->undo();
    edit (*panel, "Outro");
    EXPECT_EQ (panel->getSongState().history.redoCount(), 0);
    EXPECT_FALSE (panel->getRedoButton().isEnabled());
    panel->redo();
    EXPECT_EQ (row (0).section.id, "Outro");
}

TEST_F (PanelSongStateTest, AnUnreadableSnapshotLeavesTheSong)
{
    show ({"Verse", "Chorus"});
    const auto before = songJson();

    panel->restoreUndoSnapshot (juce::var ("not a song"));
    panel->restoreUndoSnapshot ({});

    EXPECT_EQ (songJson(), before);
    EXPECT_EQ (panel->getSectionRows().size(), 2);
}

TEST_F (PanelSongStateTest, TheStarterButtonHidesAtTheFirstStepOnTheUntouchedScratchSketch)
{
    auto& state = panel->getState();
    state.sketchName = {};
    state.scratchHasWork = false;
    panel->updateUnsavedHint();
    ASSERT_TRUE (panel->getStarterButton().isVisible());

    panel->recordUndoStep();
    EXPECT_TRUE (state.scratchHasWork);
    EXPECT_FALSE (panel->getStarterButton().isVisible());

    state.sketchName = "Demo";
    state.scratchHasWork = false;
    panel->updateUnsavedHint();
    panel->recordUndoStep();
    EXPECT_FALSE (state.scratchHasWork);
    EXPECT_FALSE (panel->getStarterButton().isVisible());
}

TEST_F (PanelSongStateTest, TheMeterGuardCorrectsOnlyUnplayableMetersWithOneNotice)
{
    struct Case
    {
        const char* what;
        int songBeats;
        bool songCompound;
        int sectionBeats, sectionCompound;
        int wantSongBeats;
        bool wantSongCompound;
        int wantSectionBeats;
        bool notice;
    };

    const Case cases[] = {
        {"5 beats", 5, false, -1, -1, 4, false, -1, true},   {"7/8 section in 3/4", 3, false, 7, 1, 3, false, -1, true},
        {"6/8", 3, true, -1, -1, 3, true, -1, false},        {"12/8", 6, true, -1, -1, 6, true, -1, false},
        {"6/8 section", 4, false, 3, 1, 4, false, 3, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        zell::Toast::deleteAllLiveToasts();

        riffmill::Song song;
        song.beatsPerBar = c.songBeats;
        song.compound = c.songCompound;
        riffmill::Section section;
        section.id = "Verse";
        section.beatsPerBar = c.sectionBeats;
        section.compound = c.sectionCompound;
        section.cutTime = c.sectionBeats > 0 ? 0 : -1;
        song.sections.add (section);
        showSong (song);

        const auto shown = panel->currentSong();
        EXPECT_EQ (shown.beatsPerBar, c.wantSongBeats);
        EXPECT_EQ (shown.compound, c.wantSongCompound);
        EXPECT_EQ (shown.sections[0].beatsPerBar, c.wantSectionBeats);
        EXPECT_EQ (zell::Toast::liveToasts().size(), c.notice ? 1 : 0);
    }

    zell::Toast::deleteAllLiveToasts();
    panel->getSongState().meterNoticeMuted = true;
    riffmill::Song odd;
    odd.beatsPerBar = 5;
    showSong (odd);
    EXPECT_EQ (panel->getState().song.beatsPerBar, 4);
    EXPECT_TRUE (zell::Toast::liveToasts().isEmpty());
}

TEST_F (PanelSongStateTest, SyncControlsShowsTheSongsValues)
{
    struct Case
    {
        double swing;
        int feelItem;
    };

    for (const auto& c : {Case{-1.0, 1}, Case{0.1, 2}, Case{0.2, 3}, Case{0.5, 4}, Case{0.7, 5}})
    {
        SCOPED_TRACE (c.swing);
        panel->getState().song.swing = c.swing;
        panel->syncControlsFromSong();
        EXPECT_EQ (panel->getFeelBox().getSelectedId(), c.feelItem);
        EXPECT_EQ (panel->getFeelBox().getText(), panel->getFeelBox().getItemText (c.feelItem - 1));
    }

    struct Meter
    {
        int beats;
        bool compound, cutTime;
        const char* shown;
    };

    for (const auto& m : {Meter{4, false, false, "4/4"}, Meter{3, false, false, "3/4"}, Meter{2, false, false, "2/4"},
                          Meter{3, true, false, "6/8"}, Meter{6, true, false, "12/8"}, Meter{4, false, true, "2/2"}})
    {
        SCOPED_TRACE (m.shown);
        auto& song = panel->getState().song;
        song.beatsPerBar = m.beats;
        song.compound = m.compound;
        song.cutTime = m.cutTime;
        panel->syncControlsFromSong();
        EXPECT_EQ (panel->getMeterBox().getText(), m.shown);
    }

    auto& song = panel->getState().song;
    song.genre = "no such genre";
    song.key = "H";
    song.looseness = 150;
    song.songLanePatterns.bass = "off";
    panel->syncControlsFromSong();

    EXPECT_EQ (panel->getGenreBox().getSelectedId(), 1);
    EXPECT_EQ (panel->getKeyBox().getText(), "C");
    EXPECT_EQ (panel->getLoosenessSlider().getValue(), 100.0);
    EXPECT_EQ (panel->getLaneLabels()[1]->findColour (juce::Label::textColourId), juce::Colour (0xffc97a72u));
    EXPECT_TRUE (panel->getMuteButtons()[1]->getToggleState());
    EXPECT_FALSE (panel->getMuteButtons()[0]->getToggleState());
    EXPECT_EQ (panel->getLaneLabels()[0]->findColour (juce::Label::textColourId), juce::Colour (0xff97a0abu));
}

TEST (SectionNaming, UniqueAndBaseNames)
{
    EXPECT_EQ (riffmill::uniqueSectionName ({"Verse", "verse 2"}, "Verse"), "Verse 3");
    EXPECT_EQ (riffmill::uniqueSectionName ({"Verse"}, "Chorus"), "Chorus");

    struct Case
    {
        const char* name;
        const char* base;
    };

    for (const auto& c : {Case{"Verse 2", "Verse"}, Case{"Verse2", "Verse2"}, Case{"2", "2"}, Case{"Verse", "Verse"},
                          Case{"  Pre-Chorus 12 ", "Pre-Chorus"}})
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (riffmill::baseSectionName (c.name), c.base);
    }
}

TEST_F (PanelSongStateTest, DuplicateNamesTheCopyAfterTheHighestNumberAndPlacesItBelow)
{
    show ({"Chorus", "Chorus 2", "Chorus 3", "Bridge"});

    panel->duplicateSectionRow (row (0));
    EXPECT_EQ (panel->sectionRowNames(), juce::StringArray ({"Chorus", "Chorus 4", "Chorus 2", "Chorus 3", "Bridge"}));

    panel->duplicateSectionRow (row (4));
    EXPECT_EQ (row (5).section.id, "Bridge 2");
    EXPECT_EQ (panel->getSongState().history.undoCount(), 2);

    panel->undo();
    panel->undo();
    EXPECT_EQ (panel->sectionRowNames(), juce::StringArray ({"Chorus", "Chorus 2", "Chorus 3", "Bridge"}));
}

TEST_F (PanelSongStateTest, AddingGoesAfterTheCurrentPartWithAUniqueName)
{
    show ({"Intro", "Verse", "Chorus"});
    panel->setCurrentPartRow (&row (1));
    EXPECT_EQ (panel->getPartBox().getText(), "Verse");

    panel->addSection ("verse");
    EXPECT_EQ (panel->sectionRowNames(), juce::StringArray ({"Intro", "Verse", "verse 2", "Chorus"}));
    ASSERT_EQ (row (2).section.chords.size(), 1);
    EXPECT_EQ (riffmill::chordLabel (row (2).section.chords[0]), "C");

    panel->setCurrentPartRow (nullptr);
    panel->addSection ("Outro");
    EXPECT_EQ (panel->sectionRowNames()[4], "Outro");
}

TEST_F (PanelSongStateTest, RebuildingClosesOpenCallOutsBeforeTheRowsGo)
{
    show ({"Verse"});
    panel->setBounds (0, 0, 1100, 720);
    panel->addToDesktop (0);
    auto& box = juce::CallOutBox::launchAsynchronously (std::make_unique<juce::Label> ("editor", "C"), {10, 10, 40, 20},
                                                        nullptr);
    juce::Component::SafePointer<juce::Component> open (&box);
    panel->getChordEditorCallOut() = box.getChildComponent (0);
    const auto ticket = panel->getSongState().chordMenuTicket;
    ASSERT_TRUE (box.isCurrentlyModal());

    panel->rebuildFromSong();

    // Closed before the call returns, not at the next message.
    ASSERT_NE (open.getComponent(), nullptr);
    EXPECT_FALSE (open->isCurrentlyModal());
    EXPECT_FALSE (open->isVisible());
    EXPECT_EQ (panel->getChordEditorCallOut().getComponent(), nullptr);
    EXPECT_NE (panel->getSongState().chordMenuTicket, ticket);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    panel->removeFromDesktop();
}
