/*
 * Covers how edits, undo and loading shape the song the panel holds. The fixture shows a song by
 * putting it into the state and rebuilding the rows; edits then go into the rows, and the song is
 * read back from them as JSON text for comparison. The panel tests check the undo history, the
 * correction of meters, the controls, section names and places, and the closing of open editors.
 * The later tests call the rules behind these directly, on plain values and without a panel: the
 * starter offer, lane mutes, the part chooser and the chord menu.
 */
#include "app/Toast.h"
#include "riffmill/model/ChordNames.h"
#include "riffmill/model/SongJson.h"
#include "riffmill/ui/ChordButtonRules.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/SectionRow.h"

#include "../model/ModelTestHost.h"
#include "ChordPanelFixture.h"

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
        // Undo counts in the tests start from zero, whatever building the panel has recorded.
        panel->clearUndoHistory();
    }

    ~PanelSongStateTest() override
    {
        // The panel goes before the toasts are deleted, so it can't put up another one afterwards.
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
            // One default chord each, so that no section is empty.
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

    // Asks the panel for its current song, so changes made in the rows are included. Equal text
    // means that every field written to JSON is equal.
    juce::String songJson() { return juce::JSON::toString (riffmill::songToVar (panel->currentSong()), true); }

    // A rebuild replaces the rows, so a row is looked up again at each use and the reference
    // should not be kept across an undo or a new song.
    RiffmillNativePanel::SectionRow& row (int index) { return *panel->getSectionRows()[index]; }

    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<RiffmillNativePanel> panel;
    int joins = 0;
};

/** One edit: the snapshot first, then the change. */
void edit (RiffmillNativePanel& panel, const juce::String& name)
{
    // Recorded after the change, the snapshot would already hold the new name and undo would bring
    // back nothing.
    panel.recordUndoStep();
    panel.getSectionRows()[0]->section.id = name;
}
} // namespace

TEST_F (PanelSongStateTest, HistoryKeepsSixtyStepsAndUndoesToTheSongBeforeTheSecond)
{
    show ({"Step 0"});
    juce::String beforeSecond;

    // One edit more than the history holds: the 61st pushes out the oldest snapshot, the one named
    // "Step 0".
    for (int step = 1; step <= 61; ++step)
    {
        // Taken before the second edit, so this is the song named "Step 1", the oldest one that
        // undo can still reach.
        if (step == 2)
            beforeSecond = songJson();

        edit (*panel, "Step " + juce::String (step));
    }

    // Each recorded step also makes the sketch join the project, including the step whose snapshot
    // was dropped later.
    EXPECT_EQ (joins, 61);
    EXPECT_EQ (panel->getSongState().history.undoCount(), 60);
    EXPECT_TRUE (panel->getUndoButton().isEnabled());
    EXPECT_FALSE (panel->getRedoButton().isEnabled());

    for (int i = 0; i < 60; ++i)
        panel->undo();

    EXPECT_EQ (songJson(), beforeSecond);
    EXPECT_FALSE (panel->getUndoButton().isEnabled());
    EXPECT_TRUE (panel->getRedoButton().isEnabled());

    // With nothing left to undo the call changes neither the song nor the redo count.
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
    // This edit follows an undo, so the step waiting in redo no longer fits the song. It is
    // dropped, and the redo below leaves "Outro" in place.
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

    // Text in place of a song object and then an empty value: both have to be turned down before
    // any row is touched.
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
    // The state was changed directly, so the button has to be brought up to date by hand before
    // its visibility means anything.
    panel->updateUnsavedHint();
    ASSERT_TRUE (panel->getStarterButton().isVisible());

    panel->recordUndoStep();
    EXPECT_TRUE (state.scratchHasWork);
    EXPECT_FALSE (panel->getStarterButton().isVisible());

    // A named sketch is not marked as scratch work when a step is recorded, and the starter stays
    // hidden for it.
    state.sketchName = "Demo";
    state.scratchHasWork = false;
    panel->updateUnsavedHint();
    panel->recordUndoStep();
    EXPECT_FALSE (state.scratchHasWork);
    EXPECT_FALSE (panel->getStarterButton().isVisible());
}

TEST_F (PanelSongStateTest, TheMeterGuardCorrectsOnlyUnplayableMetersWithOneNotice)
{
    // For a section, -1 means that it follows the song. The want fields hold the values after the
    // correction.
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

    // An unplayable song meter becomes 4 beats, and an unplayable section meter goes back to -1,
    // following the song. Compound meters of 3 and 6 beats are playable as they are, both for the
    // song and for a section, and bring no notice.
    const Case cases[] = {
        {"5 beats", 5, false, -1, -1, 4, false, -1, true},   {"7/8 section in 3/4", 3, false, 7, 1, 3, false, -1, true},
        {"6/8", 3, true, -1, -1, 3, true, -1, false},        {"12/8", 6, true, -1, -1, 6, true, -1, false},
        {"6/8 section", 4, false, 3, 1, 4, false, 3, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Leftover toasts would be counted with those of the next case.
        zell::Toast::deleteAllLiveToasts();

        riffmill::Song song;
        song.beatsPerBar = c.songBeats;
        song.compound = c.songCompound;
        riffmill::Section section;
        section.id = "Verse";
        section.beatsPerBar = c.sectionBeats;
        section.compound = c.sectionCompound;
        // A section with a meter of its own also states its cut time; one that follows the song
        // leaves that at -1 as well.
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
    // Muting takes away only the notice: the 5 beats are still corrected to 4.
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
        // Item ids start at 1 and positions at 0, hence the minus one. Comparing the text shows
        // that the swing picked one of the listed feels and left no free text in the box.
        EXPECT_EQ (panel->getFeelBox().getText(), panel->getFeelBox().getItemText (c.feelItem - 1));
    }

    struct Meter
    {
        int beats;
        bool compound, cutTime;
        const char* shown;
    };

    // The beat count alone doesn't name a meter: 3 beats show as 3/4 or, when compound, as 6/8,
    // and 4 beats in cut time show as 2/2.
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
    // Values the controls can't show fall back or are limited: an unknown genre selects the first
    // item, an unknown key shows C, and a looseness of 150 puts the slider at 100.
    song.genre = "no such genre";
    song.key = "H";
    song.looseness = 150;
    song.songLanePatterns.bass = "off";
    panel->syncControlsFromSong();

    EXPECT_EQ (panel->getGenreBox().getSelectedId(), 1);
    EXPECT_EQ (panel->getKeyBox().getText(), "C");
    EXPECT_EQ (panel->getLoosenessSlider().getValue(), 100.0);
    // The pattern "off" alone makes lane 1, the bass, look muted: its label changes colour and its
    // button is on, while lane 0 beside it keeps the normal look.
    EXPECT_EQ (panel->getLaneLabels()[1]->findColour (juce::Label::textColourId), juce::Colour (0xffc97a72u));
    EXPECT_TRUE (panel->getMuteButtons()[1]->getToggleState());
    EXPECT_FALSE (panel->getMuteButtons()[0]->getToggleState());
    EXPECT_EQ (panel->getLaneLabels()[0]->findColour (juce::Label::textColourId), juce::Colour (0xff97a0abu));
}

TEST (SectionNaming, UniqueAndBaseNames)
{
    // Names are compared without regard to case, so "verse 2" takes the number 2 and the next free
    // one is 3. A name not yet in use comes back unchanged.
    EXPECT_EQ (riffmill::uniqueSectionName ({"Verse", "verse 2"}, "Verse"), "Verse 3");
    EXPECT_EQ (riffmill::uniqueSectionName ({"Verse"}, "Chorus"), "Chorus");

    struct Case
    {
        const char* name;
        const char* base;
    };

    // A number is cut off only when a space and some text stand before it, so "Verse2" and "2"
    // stay whole. Spaces at the ends are trimmed.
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

    // Chorus, Chorus 2 and Chorus 3 exist, so the copy becomes Chorus 4, yet it goes directly
    // below its source and not below the highest number.
    panel->duplicateSectionRow (row (0));
    EXPECT_EQ (panel->sectionRowNames(), juce::StringArray ({"Chorus", "Chorus 4", "Chorus 2", "Chorus 3", "Bridge"}));

    // The first copy has moved Bridge from index 3 to 4. Each copy is one undo step, and the two
    // undos below take them back.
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

    // "verse" clashes with "Verse" although the case differs; the new name keeps the spelling
    // asked for and gets the number 2. The row goes in at index 2, right after the current part.
    panel->addSection ("verse");
    EXPECT_EQ (panel->sectionRowNames(), juce::StringArray ({"Intro", "Verse", "verse 2", "Chorus"}));
    ASSERT_EQ (row (2).section.chords.size(), 1);
    EXPECT_EQ (riffmill::chordLabel (row (2).section.chords[0]), "C");

    // With no current part there is no row to follow, so the new section goes to the end.
    panel->setCurrentPartRow (nullptr);
    panel->addSection ("Outro");
    EXPECT_EQ (panel->sectionRowNames()[4], "Outro");
}

TEST_F (PanelSongStateTest, RebuildingClosesOpenCallOutsBeforeTheRowsGo)
{
    show ({"Verse"});
    // The panel gets a size and a place on the desktop, so that the call-out opens beside a
    // component that is really on screen.
    panel->setBounds (0, 0, 1100, 720);
    panel->addToDesktop (0);
    auto& box = juce::CallOutBox::launchAsynchronously (std::make_unique<juce::Label> ("editor", "C"), {10, 10, 40, 20},
                                                        nullptr);
    // The box deletes itself some time after it is dismissed. This pointer turns null in that
    // case, so the checks below can tell closed from deleted.
    juce::Component::SafePointer<juce::Component> open (&box);
    // The box is opened by hand, so its content is entered as the panel's open chord editor, where
    // the rebuild looks for it.
    panel->getChordEditorCallOut() = box.getChildComponent (0);
    const auto ticket = panel->getSongState().chordMenuTicket;
    ASSERT_TRUE (box.isCurrentlyModal());

    panel->rebuildFromSong();

    // Closed before the call returns, not at the next message.
    ASSERT_NE (open.getComponent(), nullptr);
    // The box still exists and is only dismissed and hidden. That is enough: an editor that stays
    // modal could go on writing to a row that has been removed.
    EXPECT_FALSE (open->isCurrentlyModal());
    EXPECT_FALSE (open->isVisible());
    EXPECT_EQ (panel->getChordEditorCallOut().getComponent(), nullptr);
    // A chord menu opened before the rebuild holds the old ticket, which no longer matches, so its
    // late answer can be told from a current one.
    EXPECT_NE (panel->getSongState().chordMenuTicket, ticket);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    panel->removeFromDesktop();
}

//==============================================================================
namespace
{
juce::Array<riffmill::Chord> chordsOf (const juce::StringArray& roots)
{
    return chordtest::section ({}, roots).chords;
}

// Writes chords as their roots in order, enough to show which chords were moved, copied or
// removed.
juce::String rootsOf (const juce::Array<riffmill::Chord>& chords)
{
    juce::StringArray roots;

    for (const auto& chord : chords)
        roots.add (chord.note);

    return roots.joinIntoString (" ");
}
} // namespace

TEST (RiffmillPanelSongState, TheStarterIsOfferedUntilTheScratchSketchHoldsWork)
{
    riffmill::PanelState scratch;
    EXPECT_TRUE (riffmill::offersSongStarter (scratch));
    // The same rule as for the panel's button, on a bare state: one edit marks the scratch sketch
    // and withdraws the offer.
    riffmill::markSketchEdited (scratch);
    EXPECT_TRUE (scratch.scratchHasWork);
    EXPECT_FALSE (riffmill::offersSongStarter (scratch));

    riffmill::PanelState named;
    named.sketchName = "Demo";
    EXPECT_FALSE (riffmill::offersSongStarter (named));
    riffmill::markSketchEdited (named);
    EXPECT_FALSE (named.scratchHasWork) << "a named sketch is saved, so leaving it asks nothing";
}

TEST (RiffmillPanelSongState, AnUnmutedLaneThatIsOffGetsItsLastAudiblePatternBack)
{
    riffmill::Song song;
    riffmill::PanelSongState state;
    const int bass = 1;

    // The return value tells whether the lane had been muted, which it was not in these two calls.
    EXPECT_FALSE (riffmill::chooseLanePattern (song, state, bass, "walking"));
    EXPECT_FALSE (riffmill::chooseLanePattern (song, state, bass, "off"));
    EXPECT_EQ (state.lastAudiblePatterns[bass], "walking") << "off is never the pattern to come back to";
    // A lane is silent through its mute flag or through the pattern "off"; here it is the pattern.
    EXPECT_TRUE (riffmill::isLaneSilent (song, bass));

    // Unmuting returns true when it had to change the pattern. Clearing the flag alone would leave
    // the lane at "off", still silent.
    EXPECT_TRUE (riffmill::setLaneMuted (song, state, bass, false));
    EXPECT_EQ (song.songLanePatterns.bass, "walking");
    EXPECT_FALSE (riffmill::isLaneSilent (song, bass));

    // A muted lane with a pattern keeps it; choosing a pattern unmutes it and says it was muted.
    EXPECT_FALSE (riffmill::setLaneMuted (song, state, bass, true));
    EXPECT_TRUE (riffmill::isLaneSilent (song, bass));
    EXPECT_EQ (song.songLanePatterns.bass, "walking");
    EXPECT_TRUE (riffmill::chooseLanePattern (song, state, bass, ""));
    EXPECT_FALSE (song.muteBass);
    EXPECT_EQ (state.lastAudiblePatterns[bass], "") << "Auto is a pattern worth coming back to";

    // A lane off since the sketch was read has no pattern of its own to come back to: it plays Auto.
    riffmill::PanelSongState fresh;
    // Lane 5 is the drums. The fresh state has no audible pattern for it, so the empty pattern,
    // Auto, is used.
    song.songLanePatterns.drums = "off";
    EXPECT_TRUE (riffmill::setLaneMuted (song, fresh, 5, false));
    EXPECT_EQ (song.songLanePatterns.drums, "");
}

TEST (RiffmillPanelSongState, ThePartChooserListsNamedRowsByPlaceAndKeepsOnlyAPartThatNamesOne)
{
    struct Case
    {
        const char* part;
        int selected;
    };

    const juce::StringArray rows{"Verse", "", "Chorus", "Bridge"};

    // Id 1 is the whole song and a row's id is its index plus 2, so Chorus at index 2 has id 4
    // although it is the third entry shown. A part that matches no row selects the whole song, and
    // so does "chorus", because the case has to match.
    for (const auto& c : {Case{"", 1}, Case{"Chorus", 4}, Case{"Bridge", 5}, Case{"Outro", 1}, Case{"chorus", 1}})
    {
        SCOPED_TRACE (c.part);
        const auto chooser = riffmill::partChooserFor (rows, c.part);
        EXPECT_EQ (chooser.ids, (juce::Array<int>{1, 2, 4, 5})) << "a row without a name is left out, not renumbered";
        EXPECT_EQ (chooser.texts, (juce::StringArray{"Whole song", "Verse", "Chorus", "Bridge"}));
        EXPECT_EQ (chooser.selectedId, c.selected);
    }
}

TEST (RiffmillPanelSongState, ChordMenuItemsCopyFreelyAndSnapshotBeforeEachEdit)
{
    struct Case
    {
        const char* what;
        int itemId, index;
        const char* clipboardBefore;
        const char* chordsAfter;
        const char* clipboardAfter;
        bool edits;
    };

    // Copy and cut replace the clipboard, while delete leaves it alone. Paste goes in after the
    // chosen chord: A and B after index 1 give C D A B E F. An empty clipboard, nothing behind the
    // last chord, a dismissed menu and an index past the end change nothing and take no snapshot.
    const Case cases[] = {
        {"copy", riffmill::chordMenuCopy, 1, "", "C D E F", "D", false},
        {"copy to end", riffmill::chordMenuCopyToEnd, 2, "G", "C D E F", "E F", false},
        {"copy all", riffmill::chordMenuCopyAll, 3, "", "C D E F", "C D E F", false},
        {"paste after", riffmill::chordMenuPaste, 1, "A B", "C D A B E F", "A B", true},
        {"paste nothing", riffmill::chordMenuPaste, 1, "", "C D E F", "", false},
        {"cut", riffmill::chordMenuCut, 0, "G", "D E F", "C", true},
        {"delete", riffmill::chordMenuDelete, 3, "G", "C D E", "G", true},
        {"delete to end", riffmill::chordMenuDeleteToEnd, 1, "", "C", "", true},
        {"delete to end of the last", riffmill::chordMenuDeleteToEnd, 3, "", "C D E F", "", false},
        {"dismissed", 0, 1, "G", "C D E F", "G", false},
        {"a chord that is gone", riffmill::chordMenuDelete, 4, "", "C D E F", "", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto chords = chordsOf ({"C", "D", "E", "F"});
        auto clipboard = chordsOf (juce::StringArray::fromTokens (c.clipboardBefore, false));
        juce::StringArray seen;

        // The callback looks at the live list when it is called, so it catches an edit that was
        // made before the snapshot.
        const auto changed =
            riffmill::applyChordMenuItem (chords, clipboard, c.index, c.itemId, [&] { seen.add (rootsOf (chords)); });

        EXPECT_EQ (changed, c.edits);
        EXPECT_EQ (rootsOf (chords), c.chordsAfter);
        EXPECT_EQ (rootsOf (clipboard), c.clipboardAfter);
        EXPECT_EQ (seen, c.edits ? juce::StringArray{"C D E F"} : juce::StringArray())
            << "one snapshot per edit, of the chords as they were";
    }
}
