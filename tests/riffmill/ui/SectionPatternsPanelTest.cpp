/*
 * Exercises the panel in which a section's lane patterns, instruments and fills are chosen. A
 * choice goes from a combo box or instrument id into the row's section, and the row's button and
 * the panel's current song are then checked for it. The tests reach the patterns panel through the
 * call-out of a section row, or build it directly to count its callbacks. Rows are referred to by
 * index: 2 is piano, 4 melody, 5 drums, 6 the fill in and 7 the fill out. The call-out, its late
 * deletion and the fill editor depend on the message loop, which the tests run by hand.
 */
#include "app/PrettifyName.h"
#include "app/Toast.h"
#include "riffmill/engine/GeneralMidiTables.h"
#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/model/SongJson.h"
#include "riffmill/ui/FillPatternEditorWindow.h"
#include "riffmill/ui/RiffmillMenuBarModel.h"
#include "riffmill/ui/SectionPatternsPanel.h"

#include "../model/ModelTestHost.h"

#include <gtest/gtest.h>

namespace
{
using PatternsPanel = RiffmillNativePanel::SectionPatternsPanel;

/** A panel on the desktop showing a song of two sections whose drums are muted. */
class SectionPatternsPanelTest : public ::testing::Test
{
protected:
    // The panel is created in the constructor body, after the framework member is ready. The song
    // goes straight into the state, so rebuildFromSong has to follow to make the section rows that
    // the tests look up.
    SectionPatternsPanelTest()
    {
        panel = std::make_unique<RiffmillNativePanel>();
        riffmill::Song song;

        for (const auto* name : {"Verse", "Chorus"})
        {
            riffmill::Section section;
            section.id = name;
            section.chords.add (riffmill::Chord());
            song.sections.add (section);
        }

        song.muteDrums = true;
        panel->getState().song = song;
        panel->rebuildFromSong();
        panel->setBounds (0, 0, 1100, 720);
        panel->addToDesktop (0);
        panel->setVisible (true);
    }

    ~SectionPatternsPanelTest() override
    {
        // Takes the panel down while the framework is still running, then removes toasts that may
        // have outlived it.
        panel->removeFromDesktop();
        panel.reset();
        zell::Toast::deleteAllLiveToasts();
    }

    /** Opens a row's call-out as its Patterns button does and returns the panel in it. */
    PatternsPanel* openCallOut (int row)
    {
        panel->getSectionRows()[row]->patternsButton.triggerClick();
        // triggerClick posts a message instead of clicking at once, so the call-out does not exist
        // until the loop has run.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        auto& desktop = juce::Desktop::getInstance();

        // Searches from the last desktop component backwards and skips hidden boxes, so a call-out
        // that is closed but not yet freed is not returned. With no match the result is null,
        // which callers assert on before use.
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i));
                box != nullptr && box->isVisible())
                for (auto* child : box->getChildren())
                    if (auto* found = dynamic_cast<PatternsPanel*> (child))
                        return found;

        return nullptr;
    }

    /** Picks the chooser item whose value is given. */
    static void choose (PatternsPanel& patterns, int row, const juce::String& value)
    {
        // Item ids are the index plus one, because a combo box uses 0 for "nothing selected". The
        // synchronous notification makes the choice take effect before this returns. A failed
        // assertion leaves this helper alone; the calling test carries on.
        const auto index = patterns.choiceValues[(size_t)row].indexOf (value);
        ASSERT_GE (index, 0) << value;
        patterns.choosers[(size_t)row].setSelectedId (index + 1, juce::sendNotificationSync);
    }

    // The framework must be declared before the panel, so that it is created first and destroyed
    // last.
    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<RiffmillNativePanel> panel;
};
} // namespace

TEST_F (SectionPatternsPanelTest, TheCallOutWritesTheRowsSectionAndItsButtonFollows)
{
    auto* patterns = openCallOut (1);
    ASSERT_NE (patterns, nullptr);
    auto& row = *panel->getSectionRows()[1];

    EXPECT_EQ (patterns->getWidth(), 560);
    EXPECT_EQ (patterns->getHeight(), 308);
    EXPECT_EQ (patterns->title.getText(), "Patterns for \"Chorus\"");
    // Rows are 30 apart: row 1 starts at 82 and row 7 at 82 + 6 * 30 = 262. The fill row has its
    // chooser alone, 476 wide, ending at 548 like the instrument buttons of the lane rows, which
    // leaves a margin of 12.
    EXPECT_EQ (patterns->choosers[1].getBounds(), juce::Rectangle<int> (72, 82, 222, 26));
    EXPECT_EQ (patterns->instrumentButtons[1].getBounds(), juce::Rectangle<int> (302, 82, 246, 26));
    EXPECT_EQ (patterns->choosers[7].getBounds(), juce::Rectangle<int> (72, 262, 476, 26));

    EXPECT_EQ (patterns->rowLabels[5].getText(), "Drums (muted)");
    EXPECT_EQ (patterns->rowLabels[5].findColour (juce::Label::textColourId), juce::Colour (0xffc07a86u));
    EXPECT_EQ (patterns->choosers[5].getTooltip(),
               "This lane is muted for the whole song - unmute it to hear anything set here.");
    EXPECT_EQ (patterns->rowLabels[2].getText(), "Piano");
    EXPECT_EQ (patterns->choosers[6].getTooltip(),
               "Plays in the bar leading INTO this section - use it for a fill before the drums come in.");
    EXPECT_EQ (patterns->choosers[0].getText(), "Song default");
    EXPECT_EQ (patterns->choosers[7].getText(), "Auto (default fill)");

    choose (*patterns, 4, riffmill::patternIdsForLane ("melody")[0]);
    // Instrument ids carry an offset of 100, so 110 stores program "10". Ids below the offset have
    // other meanings, tested further down.
    patterns->applyInstrumentChoice (4, 100 + 10);
    EXPECT_EQ (row.section.lanePatterns.melodyPatch, "10");
    EXPECT_EQ (row.patternsButton.getButtonText(), "Patterns") << "melody choices alone";

    // A piano choice adds the star that the melody choice did not. The new value must show in the
    // row, in the panel's own reading of it and in the song as a whole.
    choose (*patterns, 2, "off");
    EXPECT_EQ (row.section.lanePatterns.piano, "off");
    EXPECT_EQ (patterns->laneChoice (2), "off");
    EXPECT_EQ (row.patternsButton.getButtonText(), "Patterns *");
    EXPECT_EQ (panel->currentSong().sections[1].lanePatterns.piano, "off");

    choose (*patterns, 5, riffmill::patternIdsForLane ("drums")[0]);
    EXPECT_EQ (row.section.lanePatterns.drums, riffmill::patternIdsForLane ("drums")[0])
        << "a muted lane still chooses";
}

TEST_F (SectionPatternsPanelTest, FillEditsKeepTheChoiceAndPatchesShowTheirProgram)
{
    auto& row = *panel->getSectionRows()[0];
    const auto fill = riffmill::patternIdsForLane ("fill")[0];
    row.section.lanePatterns.fill = fill;
    // Beyond the last program on purpose: the button is expected to show the name at index 127, so
    // the number is limited for display.
    row.section.lanePatterns.pianoPatch = "200";
    int changes = 0, fillEdits = 0;
    // Built directly and not through a call-out, so its callbacks can be counted here. The drums
    // label is plain although the fixture's song mutes them, since muting is not read from that
    // song.
    PatternsPanel patterns (
        row, {}, false, [&] { ++changes; }, [&] { ++fillEdits; });

    EXPECT_EQ (patterns.choosers[6].getTooltip(), "Plays as a one-bar count-in before the song starts.");
    EXPECT_EQ (patterns.instrumentButtons[2].getButtonText(), riffmill::gmProgramNames()[127]);
    EXPECT_EQ (patterns.instrumentButtons[0].getButtonText(), "Song default");
    EXPECT_EQ (patterns.rowLabels[5].getText(), "Drums");

    const auto shown = patterns.choosers[7].getSelectedId();
    EXPECT_EQ (patterns.choosers[7].getText(), zell::prettifyName (fill));

    // The edit item is a command sitting among the choices. Picking it must call the edit callback
    // and put the previous selection back, without storing anything or reporting a change.
    for (const auto fillRow : {7, 6})
    {
        SCOPED_TRACE (fillRow);
        const auto before = patterns.choosers[(size_t)fillRow].getSelectedId();
        patterns.choosers[(size_t)fillRow].setSelectedId (PatternsPanel::editFillsItemId, juce::sendNotificationSync);
        EXPECT_EQ (patterns.choosers[(size_t)fillRow].getSelectedId(), before);
    }

    EXPECT_EQ (row.section.lanePatterns.fill, fill);
    EXPECT_TRUE (row.section.lanePatterns.fillIn.isEmpty());
    EXPECT_EQ (patterns.choosers[7].getSelectedId(), shown);
    EXPECT_EQ (fillEdits, 2);
    EXPECT_EQ (changes, 0);

    // After a real choice, the edit item goes back to that one.
    choose (patterns, 7, "none");
    EXPECT_EQ (row.section.lanePatterns.fill, "none");
    // The selection to return to has to follow the latest choice, not the one the panel was opened
    // with.
    patterns.choosers[7].setSelectedId (PatternsPanel::editFillsItemId, juce::sendNotificationSync);
    EXPECT_EQ (patterns.choosers[7].getText(), "None (no fill)");

    // Id 1 clears the patch back to the song default, and id 0 is what a menu gives when closed
    // without a pick. The count of 2 is therefore the "none" fill plus this clearing.
    patterns.applyInstrumentChoice (2, 1);
    EXPECT_TRUE (row.section.lanePatterns.pianoPatch.isEmpty());
    EXPECT_EQ (patterns.instrumentButtons[2].getButtonText(), "Song default");
    patterns.applyInstrumentChoice (2, 0);
    EXPECT_EQ (changes, 2) << "a dismissed menu changes nothing";
}

TEST_F (SectionPatternsPanelTest, AfterTheRowsAreRebuiltItWritesNothing)
{
    auto* patterns = openCallOut (0);
    ASSERT_NE (patterns, nullptr);
    // Becomes null if the component is deleted, which shows below that the calls go to a live
    // panel and not to freed memory.
    juce::Component::SafePointer<juce::Component> stillThere (patterns);

    // Replaces the rows while the call-out's panel still exists. No message loop runs from here
    // on, so the panel stays alive with its old row gone, and a choice made in it must have
    // nowhere to go.
    panel->rebuildFromSong();
    ASSERT_NE (stillThere.getComponent(), nullptr) << "the framework frees the closed box later";
    // The whole song is compared as JSON text, so a stray write to another lane or section would
    // show as well.
    const auto before = juce::JSON::toString (riffmill::songToVar (panel->currentSong()));

    choose (*patterns, 2, "off");
    patterns->applyInstrumentChoice (1, 100 + 5);
    patterns->choosers[7].setSelectedId (2, juce::sendNotificationSync);

    EXPECT_EQ (juce::JSON::toString (riffmill::songToVar (panel->currentSong())), before);
    EXPECT_EQ (panel->getSectionRows()[0]->patternsButton.getButtonText(), "Patterns");
    EXPECT_TRUE (patterns->laneChoice (2).isEmpty());
}

// Fill out's "+ New / edit fills..." opens the panel's fill editor, which Patterns > "Drum fills..." then raises.
TEST_F (SectionPatternsPanelTest, TheEditFillsItemOpensTheOneFillEditor)
{
    auto* patterns = openCallOut (1);
    ASSERT_NE (patterns, nullptr);
    patterns->choosers[7].setSelectedId (PatternsPanel::editFillsItemId, juce::sendNotificationSync);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    auto* window = panel->getFillEditorWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Drum Fill");

    // Marks the open editor with a name of its own. The menu command must then keep the same
    // window but replace this text.
    window->getPanel().getNameField().setText ("Scratch", false);
    RiffmillMenuBarModel menus (*panel);
    menus.menuItemSelected (RiffmillMenuBarModel::drumFills, 3);
    EXPECT_EQ (panel->getFillEditorWindow(), window);
    EXPECT_EQ (window->getPanel().getNameField().getText(), "My fill") << "every open starts a new blank fill";
}
