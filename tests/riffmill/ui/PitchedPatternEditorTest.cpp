/*
 * Checks the pitched step editors as a user meets them: where components sit, what a click does to
 * a step, and how patterns load, save, delete and play. The first two tests use bare components,
 * while the fixture tests seed library files, build a panel and open the editors through its lane
 * items. A grid step holds a small display value, 0 for empty, and writeToPattern turns the grid
 * into the stored lists. Both editors work on the panel's library and song state, so a save or
 * delete is checked there as well as in the editor. Where a click or menu finishes asynchronously,
 * the test has to run the message loop itself.
 */
#include "riffmill/ui/PitchedPatternEditorWindows.h"
#include "riffmill/ui/RiffmillNativePanel.h"

#include "app/ChildProcessSupport.h"
#include "app/Toast.h"

#include "../model/ModelTestHost.h"
#include "../patterns/EngineLibraries.h"
#include "PatternEditorTestSupport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <unistd.h>

// The guitar and bass pattern editors in their windows, driven through the Riffmill panel that owns them and fills
// their hooks.

namespace
{
using List = juce::Array<int>;

// Calls mouseDown directly with a made-up event, so the grid reacts before this returns and no
// message loop is needed.
void press (PitchedStepGrid& grid, int step, bool right = false)
{
    // Aims at the middle of the cell, past the 74 px row label. In a grid 394 px wide with 16
    // steps a cell is 20 px, so step 3 is hit at 74 + 3.5 * 20 = 144.
    const auto x = 74.0f + ((float)step + 0.5f) * (float)(grid.getWidth() - 74) / (float)grid.numSteps;
    const juce::Point<float> at{x, 20.0f};
    const auto now = juce::Time::getCurrentTime();
    const auto mods = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
    grid.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                      juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &grid, &grid,
                                      now, at, now, 1, false));
}

/** The grid's first steps as values. */
std::vector<int> firstSteps (const PitchedStepGrid& grid, int count)
{
    // The count must not exceed the size of steps, as the range is copied unchecked.
    return std::vector<int> (grid.steps.begin(), grid.steps.begin() + count);
}

// Gives each test its own data folder, seeded libraries and panel. The editors are opened on
// demand by guitar() and bass().
class PitchedEditorTest : public ::testing::Test
{
protected:
    // The library files are written before the panel is built, so that the patterns are there for
    // it to load.
    PitchedEditorTest()
    {
        // Each entry serves a case: the first two take the default names, "Sparse" has fewer
        // voices than steps, "Long" reaches past the 12 steps of a 3/4 bar, and "arpeggio" shares
        // its name with a built-in.
        seed ("guitar_patterns.json", R"([{"name": "My strum", "steps": [0]}, {"name": "My strum 2"},
                                          {"name": "Sparse", "steps": [0, 4, 8], "voices": [1]},
                                          {"name": "Long", "steps": [0, 11, 12, 15], "voices": [1, 2, 3, 4]},
                                          {"name": "arpeggio", "steps": [2], "voices": [7]}])");
        // Degree 3 can be shown as the 3rd, 6 and 8 have no value of their own in the grid, and
        // the fourth step has no degree at all.
        seed ("bass_patterns.json", R"([{"name": "Odd", "steps": [0, 1, 2, 3], "degs": [3, 6, 8]}])");
        panel = std::make_unique<RiffmillNativePanel>();
    }

    // The panel goes first, while the message manager and the data folder still exist. Toasts and
    // engine libraries outlive the panel and would otherwise leak into the next test.
    ~PitchedEditorTest() override
    {
        panel.reset();
        zell::Toast::deleteAllLiveToasts();
        librarytest::clearEngineLibraries();
    }

    // ASSERT_TRUE needs a function returning void. A failed write is a fatal failure in the
    // constructor, so GoogleTest skips the test body.
    void seed (const char* file, const char* text) { ASSERT_TRUE (library (file).replaceWithText (text)); }
    juce::File library (const char* file) const { return host.dataFolder().getChildFile (file); }

    // The reference lives as long as the window. Once the window has closed,
    // getGuitarEditorWindow() is null and the reference must not be used.
    GuitarPatternEditorPanel& guitar()
    {
        panel->openLaneEditor ("__editguitar__");
        return panel->getGuitarEditorWindow()->getPanel();
    }

    BassPatternEditorPanel& bass()
    {
        panel->openLaneEditor ("__editbass__");
        return panel->getBassEditorWindow()->getPanel();
    }

    /** The Start from items after Blank, as shown. */
    static juce::StringArray startFromTexts (PitchedPatternEditorPanel& editor)
    {
        juce::StringArray texts;

        // Id 1 is Blank, so patterns begin at id 2. The text is read from the box because the map
        // holds the pattern's key, such as "waltzStrum", where the box shows "Waltz Strum".
        for (const auto& [id, name] : editor.getStartFromNames())
            if (id > 1)
                texts.add (editor.getStartFrom().getItemText (editor.getStartFrom().indexOfItemId (id)));

        return texts;
    }

    // Combo box ids start at 1 and the pattern ids at index 0, hence the minus one. The box must
    // have a selection, since id 0 would give index -1. Lane 1 is the bass.
    juce::String selectedLanePattern (int lane) const
    {
        const auto& box = *panel->getLanePatternBoxes()[lane];
        return panel->getLanePatternIds (lane)[box.getSelectedId() - 1];
    }

    // The order matters: members are built from the top and destroyed from the bottom, so the host
    // and JUCE are there before the panel and go after it.
    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<RiffmillNativePanel> panel;
};
} // namespace

TEST (PitchedEditorLayout, PlacesTheFrameInTheGuitarAndBassWindow)
{
    juce::ScopedJuceInitialiser_GUI gui;
    GuitarPatternEditorPanel editor;
    editor.setSize (600, 280);
    using R = juce::Rectangle<int>;
    // The numbers follow from 600 by 280. The grid keeps 14 px on both sides, 600 - 28 = 572, and
    // Save ends 16 px from the right edge, 460 + 124 = 584.
    const std::pair<juce::Component*, R> expected[]{
        {&editor.getNameField(), R (60, 14, 168, 30)},   {&editor.getStartFrom(), R (316, 14, 176, 30)},
        {&editor.getStepGrid(), R (14, 54, 572, 140)},   {&editor.getHintLabel(), R (14, 194, 572, 34)},
        {&editor.getDeleteButton(), R (16, 230, 82, 34)}, {&editor.getPlayButton(), R (102, 230, 76, 34)},
        {&editor.getStatusLabel(), R (186, 228, 138, 38)}, {&editor.getHelpButton(), R (334, 232, 28, 30)},
        {&editor.getCloseButton(), R (368, 230, 88, 34)},  {&editor.getSaveButton(), R (460, 230, 124, 34)}};

    for (const auto& [component, bounds] : expected)
        EXPECT_EQ (component->getBounds(), bounds) << component->getBounds().toString();

    // The captions end where their fields begin: 14 + 46 = 60 for the name and 244 + 72 = 316 for
    // Start from.
    const auto layout = riffmill::pitchedEditorLayout (600, 280);
    EXPECT_EQ (layout.nameLabel, R (14, 14, 46, 30));
    EXPECT_EQ (layout.startFromLabel, R (244, 14, 72, 30));

    // The side margins alone need 28 px, so nothing remains at 20. isEmpty() is true for a zero or
    // a negative size.
    const auto tiny = riffmill::pitchedEditorLayout (20, 20);
    EXPECT_TRUE (tiny.grid.isEmpty() && tiny.saveButton.isEmpty()) << "nothing left for a panel below 29";
}

TEST (PitchedStepGrids, ClicksWalkTheValuesAndTheBassMenuSetsAndTicks)
{
    juce::ScopedJuceInitialiser_GUI gui;
    GuitarStepGrid guitarGrid;
    guitarGrid.setSize (74 + 16 * 20, 60);
    int changes = 0;
    guitarGrid.onChange = [&changes] { ++changes; };

    std::vector<int> walked;

    // Eight clicks make one full round: seven values, then back to empty.
    for (int i = 0; i < 8; ++i)
    {
        press (guitarGrid, 3);
        walked.push_back (guitarGrid.steps[3]);
    }

    EXPECT_EQ (walked, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0})) << "R, 5, T1, T2, T3, |||, PM, empty";
    press (guitarGrid, 0, true);
    EXPECT_EQ (guitarGrid.steps[0], 7) << "a right click on an empty step gives PM";
    EXPECT_EQ (changes, 9);

    // One pixel left of the first cell. The count stays at the 8 left clicks and 1 right click
    // made so far, so the label must not report a change either.
    const auto x = 73.0f;
    const auto now = juce::Time::getCurrentTime();
    guitarGrid.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {x, 20.0f},
                                            juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                            &guitarGrid, &guitarGrid, now, {x, 20.0f}, now, 1, false));
    EXPECT_EQ (changes, 9) << "the row label is no step";

    BassStepGrid bassGrid;
    bassGrid.setSize (74 + 16 * 20, 60);
    walked.clear();

    // Left clicks reach the values 1 to 4 alone; the higher degrees are set through the menu.
    for (int i = 0; i < 5; ++i)
    {
        press (bassGrid, 2);
        walked.push_back (bassGrid.steps[2]);
    }

    EXPECT_EQ (walked, (std::vector<int>{1, 2, 3, 4, 0})) << "R, 3, 5, 8, empty";
    // A menu result is 100 plus the step value, so 108 sets value 8. JUCE returns 0 for a
    // dismissed menu, which must not be taken for "Off".
    bassGrid.applyMenuResult (2, 108);
    EXPECT_EQ (bassGrid.steps[2], 8);
    press (bassGrid, 2);
    EXPECT_EQ (bassGrid.steps[2], 0) << "b7 goes to empty";

    bassGrid.applyMenuResult (5, 107);
    bassGrid.applyMenuResult (5, 0);
    EXPECT_EQ (bassGrid.steps[5], 7) << "a dismissed menu changes nothing";
    List steps, degs;
    // Step 2 was emptied again above, so step 5 is the one entry left. Both lists run in parallel.
    bassGrid.writeToPattern (steps, degs);
    EXPECT_EQ (steps, List ({5}));
    EXPECT_EQ (degs, List ({9})) << "6 is stored as 9 semitones";

    // The menu ticks the step's value, "Off" on an empty step.
    const auto ticked = [] (int value)
    {
        juce::StringArray texts;
        const auto menu = BassStepGrid::degreeMenu (value);

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().isTicked)
                texts.add (it.getItem().text);

        // Joining the texts makes a second ticked item fail the comparison too.
        return texts.joinIntoString ("|");
    };
    EXPECT_EQ (ticked (0), "Off");
    EXPECT_EQ (ticked (7), "6");
    EXPECT_EQ (ticked (8), "b7 - flat 7th");

    // A right click opens the menu; dismissing it after the grid is gone returns into nothing.
    {
        // The menu is still open when its grid is destroyed, so its callback has to notice that
        // the grid has gone.
        auto doomed = std::make_unique<BassStepGrid>();
        doomed->setSize (400, 60);
        press (*doomed, 1, true);
        doomed.reset();
    }
    juce::PopupMenu::dismissAllActiveMenus();
    // The dismissal is delivered through the message loop. Without this run the callback would not
    // be exercised.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

TEST_F (PitchedEditorTest, OpensFromTheLaneItemsOnABlankPatternWithAFreeName)
{
    EXPECT_TRUE (panel->canOpenLaneEditor ("__editguitar__"));
    EXPECT_TRUE (panel->canOpenLaneEditor ("__editbass__"));

    auto& editor = guitar();
    auto* window = panel->getGuitarEditorWindow();
    EXPECT_EQ (window->getName(), "Guitar Pattern");
    EXPECT_EQ (window->getWidth(), 600);
    EXPECT_EQ (window->getHeight(), 280);
    EXPECT_EQ (editor.getNameField().getText(), "My strum 3");
    EXPECT_EQ (editor.getHelpButton().anchor, "pat-guitar");

    // Marks a step first, so that the 0 below proves that reopening cleared the grid in the same
    // window.
    editor.getGrid().steps[0] = 6;
    panel->openGuitarPatternEditor();
    EXPECT_EQ (panel->getGuitarEditorWindow(), window) << "one window, raised";
    EXPECT_EQ (editor.getGrid().steps[0], 0);

    auto& bassEditor = bass();
    EXPECT_EQ (panel->getBassEditorWindow()->getName(), "Bass Pattern");
    EXPECT_EQ (bassEditor.getNameField().getText(), "My bass");
    EXPECT_TRUE (bassEditor.getHintLabel().getText().startsWith ("Click a step to cycle Root, 3rd, 5th, octave;"));

    // With only "My strum 2" saved the default name is free again.
    panel->getLibraryState().user.guitars.remove (0);
    editor.startBlank();
    EXPECT_EQ (editor.getNameField().getText(), "My strum");

    // triggerClick() only posts the click, so the loop must run before the window is gone. After
    // that, editor refers to a destroyed panel and is not used again.
    editor.getCloseButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (panel->getGuitarEditorWindow(), nullptr);
    EXPECT_NE (panel->getBassEditorWindow(), nullptr);
}

TEST_F (PitchedEditorTest, StartFromOffersTheMetersPresetsThenTheUsersPatterns)
{
    // One meter and the built-in names expected for it, in the order shown. Compound 3 gives the
    // Six Eight presets and compound 6 the Twelve Eight ones.
    struct Case
    {
        bool guitarEditor;
        int beats;
        bool compound;
        juce::StringArray presets;
    };

    const Case cases[]{
        {true, 3, false, {"Waltz Strum", "Waltz Chick"}},
        {true, 6, true, {"Twelve Eight Strum"}},
        {true, 3, true, {"Six Eight Strum", "Six Eight Chick"}},
        {true, 2, false, {"March Strum", "March Chick"}},
        {true, 4, false, {"Strum", "Eighths", "Chick", "Syncopated", "Offbeat", "Funk Chank", "Pop Strum", "Fingerpick",
                          "Travis", "Arpeggio", "Palm Mute"}},
        {false, 4, false, {"Root Fifth", "Root Pulse", "Root Hold", "Driving", "Boogie", "Octave", "Boom Chick",
                           "Synco", "Reggae", "Funk Synco", "Bossa Bass", "Walk"}},
        {false, 3, false, {"Waltz Bass", "Waltz Root"}},
        {false, 2, false, {"March Bass", "March Root"}},
        {false, 3, true, {"Six Eight Bass", "Six Eight Root", "Six Eight Drive", "Six Eight Walk"}},
        {false, 6, true, {"Twelve Eight Bass", "Twelve Eight Walk"}},
    };

    for (const auto& c : cases)
    {
        // The cast gives both arms the common base type, so one loop body serves both editors.
        // Just the chosen arm runs, so a case opens a single editor.
        OneRowPatternEditorPanel& editor = c.guitarEditor ? (OneRowPatternEditorPanel&)guitar() : bass();
        editor.getStepGrid().steps[1] = 1;
        editor.setMeter (c.beats, c.compound);
        auto expected = c.presets;
        // The user's patterns are offered in file order and in every meter, after the presets.
        expected.addArray (c.guitarEditor ? juce::StringArray{"My strum", "My strum 2", "Sparse", "Long", "arpeggio"}
                                          : juce::StringArray{"Odd"});
        EXPECT_EQ (startFromTexts (editor), expected) << c.beats << (c.compound ? " compound" : "");
        EXPECT_EQ (editor.getStartFrom().getSelectedId(), 1) << "back to Blank";
        EXPECT_EQ (editor.getStepGrid().steps[1], 1) << "the grid keeps its steps";
    }

    auto& editor = guitar();
    editor.setMeter (3, false);
    // Ids continue from Blank at 1, so the first preset has id 2. The map gives its key, not the
    // text shown.
    EXPECT_EQ (editor.getStartFromNames().at (2), "waltzStrum");
    EXPECT_EQ (editor.getStartFromNames().at (3), "waltzChick");
}

TEST_F (PitchedEditorTest, StartFromLoadsBuiltInsAndUserPatternsIntoTheGrid)
{
    auto& editor = guitar();
    // Returns the eight even steps of a 4/4 bar and reports any odd step that is not empty.
    const auto eighths = [&editor]
    {
        std::vector<int> values;

        for (int s = 0; s < 16; ++s)
            if (s % 2 == 0)
                values.push_back (editor.getGrid().steps[(size_t)s]);
            else
                EXPECT_EQ (editor.getGrid().steps[(size_t)s], 0) << s;

        return values;
    };

    // A user pattern named like a built-in shadows it.
    patterneditortest::chooseStartFrom (editor, "arpeggio");
    EXPECT_EQ (firstSteps (editor.getGrid(), 4), (std::vector<int>{0, 0, 7, 0}));
    EXPECT_EQ (editor.getNameField().getText(), "arpeggio");

    editor.getNameField().setText ("Mine");
    patterneditortest::chooseStartFrom (editor, "fingerpick");
    EXPECT_EQ (eighths(), (std::vector<int>{1, 3, 2, 4, 1, 5, 2, 3})) << "R T1 5 T2 R T3 5 T1";
    EXPECT_EQ (editor.getNameField().getText(), "Mine") << "a built-in leaves the name";
    patterneditortest::chooseStartFrom (editor, "travis");
    EXPECT_EQ (eighths(), (std::vector<int>{1, 4, 2, 5, 1, 4, 2, 5})) << "R T2 5 T3 R T2 5 T3";

    // The single voice belongs to step 0. Steps 4 and 8 have none and fall back to 6, the full
    // strum.
    patterneditortest::chooseStartFrom (editor, "Sparse");
    EXPECT_EQ (firstSteps (editor.getGrid(), 9), (std::vector<int>{1, 0, 0, 0, 6, 0, 0, 0, 6})) << "R, |||, |||";

    // A 3/4 bar has the steps 0 to 11. The entry on 11 is kept with its voice 2, and those on 12
    // and 15 are lost for good.
    editor.setMeter (3, false);
    patterneditortest::chooseStartFrom (editor, "Long");
    EXPECT_EQ (editor.getGrid().steps[11], 2);
    EXPECT_EQ (editor.getGrid().steps[12], 0) << "steps past a 3/4 bar are dropped";
    editor.setMeter (4, false);
    EXPECT_EQ (firstSteps (editor.getGrid(), 16)[12], 0) << "and stay empty when the bar grows";

    editor.setMeter (6, true);
    patterneditortest::chooseStartFrom (editor, "twelveEightStrum");
    List steps, voices;
    editor.getGrid().writeToPattern (steps, voices);
    EXPECT_TRUE (steps.size() > 0 && steps.getLast() >= 12) << "both halves of the 12/8 bar";

    // The same two lists are filled again, this time with the bass pattern's steps and degrees.
    auto& bassEditor = bass();
    bassEditor.setMeter (6, true);
    patterneditortest::chooseStartFrom (bassEditor, "twelveEightBass");
    bassEditor.getGrid().writeToPattern (steps, voices);
    EXPECT_TRUE (steps.getLast() >= 12);
    EXPECT_EQ (bassEditor.getStatusLabel().getText(), "");

    bassEditor.setMeter (4, false);
    // The walk is the one pattern here that sets a status text. Loading another pattern has to
    // clear it, as "Odd" shows.
    patterneditortest::chooseStartFrom (bassEditor, "walk");
    EXPECT_EQ (firstSteps (bassEditor.getGrid(), 13), (std::vector<int>{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 7}));
    EXPECT_EQ (bassEditor.getStatusLabel().getText(), BassPatternEditorPanel::walkText);
    patterneditortest::chooseStartFrom (bassEditor, "Odd");
    EXPECT_EQ (firstSteps (bassEditor.getGrid(), 4), (std::vector<int>{2, 1, 1, 1}))
        << "degs 3 shows the 3rd; 6, 8 and a missing one show R";
    EXPECT_EQ (bassEditor.getStatusLabel().getText(), "");
}

TEST_F (PitchedEditorTest, SavingChecksTheNameAndMakesItTheLanesChoice)
{
    auto& editor = bass();
    const auto status = [&editor] { return editor.getStatusLabel().getText(); };
    const auto trySave = [&] (const juce::String& name)
    {
        editor.getNameField().setText (name);
        editor.savePattern();
        return status();
    };

    // The calls build on each other: a rejected name leaves the library alone, so the later
    // getLast() finds the one pattern that was saved.
    EXPECT_EQ (trySave ("  "), "Enter a name.");
    EXPECT_EQ (trySave ("off"), "That name is reserved - pick another.");
    EXPECT_EQ (trySave ("walk"), "That name is reserved - pick another.");

    // The display values 1, 2, 3 and 8 are stored as 0, 4, 7 and 10 semitones above the root.
    for (const auto [step, value] : {std::pair{0, 1}, {4, 2}, {8, 3}, {12, 8}})
        editor.getGrid().steps[(size_t)step] = value;

    // The name is trimmed before it is checked and saved. The check respects case: "off" is
    // reserved, "Off" is not.
    EXPECT_EQ (trySave (" Off "), "Saved \"Off\".");
    const auto& saved = panel->getLibraryState().user.basses.getLast();
    EXPECT_EQ (saved.steps, List ({0, 4, 8, 12}));
    EXPECT_EQ (saved.degs, List ({0, 4, 7, 10}));
    // A save reaches three places: the song's lane choice, the lane's combo box and the library
    // file.
    EXPECT_EQ (panel->getState().song.songLanePatterns.bass, "Off");
    EXPECT_EQ (selectedLanePattern (1), "Off");
    EXPECT_TRUE (library ("bass_patterns.json").loadFileAsString().contains ("\"Off\""));

    auto& guitarEditor = guitar();
    guitarEditor.getNameField().setText ("strum");
    guitarEditor.savePattern();
    EXPECT_EQ (guitarEditor.getStatusLabel().getText(), "That name is reserved - pick another.");

    // Delete while playing stops first; the song's choice goes back to Auto.
    editor.togglePlay();
    EXPECT_EQ (editor.getPlayButton().getButtonText(), "Stop");
    // Delete goes by the name in the field, not by what was last saved or loaded.
    editor.getNameField().setText ("Off");
    editor.deletePattern();
    EXPECT_EQ (status(), "Deleted \"Off\".");
    EXPECT_FALSE (editor.isPlaying());
    EXPECT_EQ (editor.getPlayButton().getButtonText(), "Play");
    EXPECT_EQ (panel->getState().song.songLanePatterns.bass, "");
    // The seeded "Odd" is left, and the editor is back on a blank pattern with the free default
    // name.
    EXPECT_EQ (panel->getLibraryState().user.basses.size(), 1);
    EXPECT_EQ (editor.getNameField().getText(), "My bass");

    // With an unknown name, deleting clears the grid and says so, which keeps the user from
    // thinking a saved pattern was removed.
    editor.getNameField().setText ("Never saved");
    editor.getGrid().steps[0] = 1;
    editor.deletePattern();
    EXPECT_EQ (status(), "Cleared - it wasn't saved, so there was nothing to delete.");
    EXPECT_EQ (editor.getGrid().steps[0], 0);
}

TEST_F (PitchedEditorTest, PlayPreviewsEveryEditAndStopStopsTheBand)
{
    int played = 0, stopped = 0;
    juce::MemoryBlock last;
    // The hooks stand in for playback: they count the calls and keep the last MIDI data for
    // reading below.
    panel->onPlayBandMidi = [&] (const juce::MemoryBlock& midi)
    {
        ++played;
        last = midi;
    };
    panel->onStopAllPlayback = [&stopped] { ++stopped; };

    auto& editor = guitar();
    editor.togglePlay();
    EXPECT_EQ (played, 1);
    press (editor.getGrid(), 0);
    EXPECT_EQ (played, 2) << "an edit while playing is heard at once";

    // The stream reads straight from last without a copy, so last must not change while the file
    // is parsed.
    juce::MemoryInputStream in (last, false);
    juce::MidiFile file;
    ASSERT_TRUE (file.readFrom (in));
    int notes = 0;

    // One root on step 0 gives one note per bar, and the preview is two bars long. Note-offs are
    // not counted.
    for (const auto* holder : *file.getTrack (0))
        notes += holder->message.isNoteOn() ? 1 : 0;

    EXPECT_EQ (notes, 2) << "the root on step 0 in both bars";

    editor.togglePlay();
    EXPECT_EQ (stopped, 1);
    // Once stopped, an edit must not start the preview again, so the count stays at 2.
    press (editor.getGrid(), 1);
    EXPECT_EQ (played, 2);
}

TEST_F (PitchedEditorTest, ASaveThatCannotBeWrittenSaysSoAndLeavesTheFile)
{
    auto& editor = guitar();
    // The save and the status reader are handed over as lambdas that refer to editor, so its
    // window has to stay open until the helper returns.
    EXPECT_TRUE (patterneditortest::lockedOutSaveIsTold (
        host.dataFolder(), library ("guitar_patterns.json"),
        [&]
        {
            editor.getNameField().setText ("Locked out", false);
            editor.savePattern();
        },
        [&] { return editor.getStatusLabel().getText(); }));
}
