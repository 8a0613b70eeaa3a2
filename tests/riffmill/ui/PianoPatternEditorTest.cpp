/*
 * Tests the piano pattern editor from single grid cells up to the saved library file. The fixture
 * writes three patterns to the library before it builds the panel, and each editor test reaches
 * the editor by opening the lane item, as a user would. Edits are followed through the status
 * text, the panel's library and song, and the file itself, which Python reads so that the check
 * does not rest on the program's own JSON code. The grid also has a test of its own without a
 * panel.
 */
#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/engine/PianoPatterns.h"
#include "riffmill/ui/PianoPatternEditorRules.h"
#include "riffmill/ui/PitchedPatternEditorWindows.h"
#include "riffmill/ui/RiffmillNativePanel.h"

#include "app/Toast.h"
#include "engine/EngineTestSupport.h"

#include "../model/ModelTestHost.h"
#include "../patterns/EngineLibraries.h"
#include "PatternEditorTestSupport.h"

#include <gtest/gtest.h>

// The piano pattern editor in its window, driven through the Riffmill panel that owns it and fills its hooks.

namespace
{
using Cells = std::vector<int>;

/** A press on the middle of a cell of a grid laid out at its size. */
void press (PianoHandsGrid& grid, bool rightHand, int step, bool right = false)
{
    // The middle of the cell is half a step past its left edge: with cells 30 wide starting at 74,
    // step 3 is pressed at 74 + 3.5 * 30 = 179. mouseDown is called directly, so the change is
    // there when this returns, with no message loop.
    const auto row = grid.rowSpan (rightHand);
    const juce::Point<float> at{(float)PianoHandsGrid::cellsLeft + ((float)step + 0.5f) * grid.cellWidth(),
                                row.getStart() + row.getLength() / 2.0f};
    const auto now = juce::Time::getCurrentTime();
    const auto mods = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
    grid.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                      juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &grid, &grid,
                                      now, at, now, 1, false));
}

Cells firstCells (const std::array<int, 24>& cells, int count)
{
    // The count must not exceed the 24 cells of the array.
    return Cells (cells.begin(), cells.begin() + count);
}

class PianoEditorTest : public ::testing::Test
{
protected:
    PianoEditorTest()
    {
        // The first pattern is uneven on purpose: it has steps past a sixteen-step bar, a tone out
        // of range, and fewer voices and tones than steps. The second has only the older single
        // list of steps, with nothing for either hand.
        seed (R"([{"name": "Mine", "voicing": "open", "rollLh": true, "lhSteps": [0, 8, 12, 16, 20],
                   "lhVoices": [0, 2], "rhSteps": [2, 4, 18], "rhTones": [9, 3]},
                  {"name": "Old one", "steps": [0, 4, 8, 12]},
                  {"name": "Mine 2", "voicing": "close", "rhSteps": [0], "rhTones": [1]}])");
        panel = std::make_unique<RiffmillNativePanel>();
    }

    ~PianoEditorTest() override
    {
        // The panel goes first, then any toast it raised. The engine libraries are cleared so that
        // these patterns do not reach the next test.
        panel.reset();
        zell::Toast::deleteAllLiveToasts();
        librarytest::clearEngineLibraries();
    }

    // ASSERT_TRUE can only be used in a function returning void, so it cannot stand in the
    // constructor. A failure ends seed alone; the constructor goes on.
    void seed (const char* text) { ASSERT_TRUE (library().replaceWithText (text)); }
    juce::File library() const { return host.dataFolder().getChildFile ("piano_patterns.json"); }

    PianoPatternEditorPanel& piano()
    {
        // Every open blanks the editor, so a test calls this once and keeps the reference, which
        // is good while the panel lives.
        panel->openLaneEditor ("__editpiano__");
        return panel->getPianoEditorWindow()->getPanel();
    }

    /** The library file as python3's json reads it: one line a pattern, "name|keys|lhSteps|lhVoices|rollLh". */
    juce::String libraryAsPythonReadsIt() const
    {
        juce::String output;
        // The sorted keys show exactly which fields were written, and a field that is missing
        // prints as None.
        engine::test::runPython (R"(
import sys, json
for p in json.load(open(sys.argv[1])):
    print('%s|%s|%s|%s|%s' % (p['name'], ','.join(sorted(p)), p.get('lhSteps'), p.get('lhVoices'), p.get('rollLh')))
)",
                                 {library().getFullPathName()}, output);
        return output.trim();
    }

    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<RiffmillNativePanel> panel;
};
} // namespace

TEST (PianoHandsGrid, ClicksCycleEachHandAndRightClicksStepBack)
{
    juce::ScopedJuceInitialiser_GUI gui;
    PianoHandsGrid grid;
    // 74 pixels lie left of the cells, followed by sixteen cells of 30.
    grid.setSize (74 + 16 * 30, 100);
    int changes = 0;
    grid.onChange = [&changes] { ++changes; };

    // Row height min(38, (100 - 14) / 2) = 38, top (100 - 86) / 2 = 7: right hand 7..45, left hand 55..93.
    EXPECT_EQ (grid.rowSpan (true), juce::Range<float> (7.0f, 45.0f));
    EXPECT_EQ (grid.rowSpan (false), juce::Range<float> (55.0f, 93.0f));
    EXPECT_TRUE (grid.cellAt ({80.0f, 49.9f}).rightHand) << "the gap's upper half is the right hand's";
    EXPECT_FALSE (grid.cellAt ({80.0f, 50.0f}).rightHand);
    // Left of the cells there is no step, but a point past the right end is held to the last one.
    EXPECT_EQ (grid.cellAt ({73.0f, 20.0f}).step, -1);
    EXPECT_EQ (grid.cellAt ({10000.0f, 20.0f}).step, 15);

    // A right click steps back, so from an empty cell it wraps to the highest value: 5 for the
    // right hand, 3 for the left.
    press (grid, true, 3, true);
    press (grid, false, 5, true);
    EXPECT_EQ (grid.rightHand[3], 5);
    EXPECT_EQ (PianoHandsGrid::cellText (true, grid.rightHand[3]), "8");
    EXPECT_EQ (grid.leftHand[5], 3);
    EXPECT_EQ (PianoHandsGrid::cellText (false, grid.leftHand[5]), "|||");

    Cells right, left;

    // Six clicks pass the right hand's five values and return to 0. The left hand has three values
    // and so needs four.
    for (int i = 0; i < 6; ++i)
    {
        press (grid, true, 0);
        right.push_back (grid.rightHand[0]);
    }

    for (int i = 0; i < 4; ++i)
    {
        press (grid, false, 0);
        left.push_back (grid.leftHand[0]);
    }

    EXPECT_EQ (right, (Cells{1, 2, 3, 4, 5, 0})) << "R, 3, 5, 7, 8, rest";
    EXPECT_EQ (left, (Cells{1, 2, 3, 0})) << "R, R5, |||, none";
    // Two right clicks, six and four left clicks: each press reports one change.
    EXPECT_EQ (changes, 12);

    riffmill::UserPianoPattern pattern;
    pattern.name = "kept";
    pattern.steps = {1};
    // Only filled cells are written, as two lists that run side by side: the step and its value.
    // Cell 0 of both hands was cycled back to 0, so it does not appear.
    grid.writeToPattern (pattern);
    EXPECT_EQ (pattern.rhSteps, juce::Array<int> ({3}));
    EXPECT_EQ (pattern.rhTones, juce::Array<int> ({5}));
    EXPECT_EQ (pattern.lhSteps, juce::Array<int> ({5}));
    EXPECT_EQ (pattern.lhVoices, juce::Array<int> ({3}));
    EXPECT_EQ (pattern.steps, juce::Array<int> ({1})) << "other fields untouched";

    // The table's colours, and a paint of every value.
    EXPECT_EQ (PianoHandsGrid::cellColour (true, 2), juce::Colour (0xffef9f27u));
    EXPECT_EQ (PianoHandsGrid::cellColour (false, 3), juce::Colour (0xff8a80ccu));
    const auto picture = grid.createComponentSnapshot (grid.getLocalBounds());
    // x is 74 + 3 * 30 + 15, the middle of step 3, and y 26 is the middle of the right hand's row
    // from 7 to 45.
    EXPECT_EQ (picture.getPixelAt (74 + 3 * 30 + 15, 26), juce::Colour (0xffb0a4ffu)) << "the 8's cell";
}

TEST_F (PianoEditorTest, OpensBlankFromTheLaneItemAndTheMeterClearsTheCutSteps)
{
    EXPECT_TRUE (panel->canOpenLaneEditor ("__editpiano__"));
    auto& editor = piano();
    auto* window = panel->getPianoEditorWindow();
    EXPECT_EQ (window->getName(), "Piano Pattern");
    EXPECT_EQ (window->getWidth(), 620);
    EXPECT_EQ (window->getHeight(), 360);
    EXPECT_EQ (editor.getHelpButton().anchor, "pat-piano");
    EXPECT_EQ (editor.getNameField().getText(), "My piano");
    EXPECT_EQ (editor.getRollButton().getTooltip(),
               "Roll the left hand's chords upward, one note just after another, like a harp - the Rolled Chord "
               "sound. Off = struck all at once.");

    // The two-row top: name; Start from, L.H., voicing and Roll chords; the grid down to the hint.
    editor.setSize (600, 330);
    using R = juce::Rectangle<int>;
    EXPECT_EQ (editor.getNameField().getBounds(), R (60, 14, 200, 30));
    EXPECT_EQ (editor.getStartFrom().getBounds(), R (86, 52, 150, 30));
    EXPECT_EQ (editor.getHandLabel().getBounds(), R (250, 52, 34, 30));
    EXPECT_EQ (editor.getVoicingBox().getBounds(), R (284, 52, 150, 30));
    EXPECT_EQ (editor.getRollButton().getBounds(), R (444, 52, 120, 30));
    EXPECT_EQ (editor.getGrid().getBounds(), R (14, 92, 572, 152));
    // The hint starts where the grid ends, at 92 + 152 = 244.
    EXPECT_EQ (editor.getHintLabel().getBounds().getY(), 244);

    auto& grid = editor.getGrid();

    // Fills both hands to the end of the bar, so that the steps cut off by a shorter meter can be
    // told from those that stay.
    for (int s = 0; s < 16; ++s)
        grid.rightHand[(size_t)s] = grid.leftHand[(size_t)s] = 1;

    // Four steps a beat make 12 for three beats. Steps 12 to 15 are emptied and not just hidden,
    // so going back to four beats does not bring them back.
    editor.setMeter (3, false);
    EXPECT_EQ (grid.numSteps, 12);
    EXPECT_EQ (firstCells (grid.rightHand, 16), (Cells{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ (firstCells (grid.leftHand, 16), firstCells (grid.rightHand, 16));
    editor.setMeter (4, false);
    EXPECT_EQ (grid.numSteps, 16);
    EXPECT_EQ (firstCells (grid.leftHand, 16), (Cells{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0}));
    editor.setMeter (6, true);
    EXPECT_EQ (grid.numSteps, 24);
    EXPECT_TRUE (grid.compound);

    // Every open starts blank: close voicing, Roll chords off.
    editor.getVoicingBox().setSelectedId (4);
    editor.getRollButton().setToggleState (true, juce::dontSendNotification);
    // Opens the window that is already open. The editor is the same object, so the reference stays
    // good and shows the reset.
    panel->openPianoPatternEditor();
    EXPECT_EQ (editor.getVoicingBox().getSelectedId(), 1);
    EXPECT_FALSE (editor.getRollButton().getToggleState());
    EXPECT_FALSE (grid.hasNotes());
    EXPECT_EQ (grid.numSteps, 16) << "the song's 4/4";
}

TEST_F (PianoEditorTest, StartFromNormalisesWhatItLoadsAndTellsOlderPatternsApart)
{
    auto& editor = piano();
    auto& grid = editor.getGrid();
    // A leftover text, so that the empty status further down proves that loading a pattern without
    // a notice clears it.
    editor.setStatus ("before");
    patterneditortest::chooseStartFrom (editor, "Mine");

    // Steps 16 and 20 lie past the bar; tone 9 shows as 8, a tone missing as R; voice 0 as R, missing as |||.
    EXPECT_EQ (firstCells (grid.rightHand, 16), (Cells{0, 0, 5, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Three steps but only two voices: step 0 takes voice 0, raised to 1, step 8 takes voice 2,
    // and step 12 has none and gets 3.
    EXPECT_EQ (firstCells (grid.leftHand, 16), (Cells{1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));
    // The array has room for 24 steps, so this shows that step 18 was dropped and not stored out
    // of sight.
    EXPECT_EQ (grid.rightHand[18], 0);
    EXPECT_EQ (editor.getVoicingBox().getSelectedId(), 4) << "open";
    EXPECT_TRUE (editor.getRollButton().getToggleState());
    EXPECT_EQ (editor.getNameField().getText(), "Mine");
    EXPECT_EQ (editor.getStatusLabel().getText(), "");

    patterneditortest::chooseStartFrom (editor, "Old one");
    // Its only list belongs to neither hand, so the grid has nothing to show and the status
    // explains why.
    EXPECT_FALSE (grid.hasNotes());
    EXPECT_EQ (editor.getStatusLabel().getText(), riffmill::pianoPredatesText);
    EXPECT_EQ (editor.getVoicingBox().getSelectedId(), 1) << "an older pattern's blockClose is no item";

    // Re-authored and saved, it is stored without its older steps.
    grid.leftHand[0] = 3;
    // The name is already in the field from loading, so the save replaces the older pattern.
    editor.savePattern();
    EXPECT_EQ (editor.getStatusLabel().getText(), "Saved \"Old one\".");
    // The key list has no "steps", and rollLh is missing because it is written only when on;
    // Python prints it as None.
    EXPECT_TRUE (libraryAsPythonReadsIt().contains ("Old one|lhSteps,lhVoices,name,rhSteps,rhTones,voicing|[0]|[3]|None"))
        << libraryAsPythonReadsIt();

    // Blank clears the grid and leaves the rest.
    patterneditortest::chooseStartFrom (editor, "Mine");
    // Item 1 is Blank. Only the grid is reset, so the name and Roll chords keep what "Mine" set.
    editor.getStartFrom().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FALSE (grid.hasNotes());
    EXPECT_EQ (editor.getNameField().getText(), "Mine");
    EXPECT_TRUE (editor.getRollButton().getToggleState());
}

TEST_F (PianoEditorTest, EachPresetWithANoteShowsIt)
{
    auto& editor = piano();
    int shown = 0;

    for (const auto& id : riffmill::pianoPatternIds())
    {
        const auto note = riffmill::pianoGridNote (id);

        if (note.isEmpty())
            continue;

        // The menu offers a preset only in its meter.
        for (const auto& [beats, compound] : {std::pair{4, false}, std::pair{3, true}, std::pair{6, true}})
        {
            editor.setMeter (beats, compound);
            bool offered = false;

            for (const auto& [itemId, name] : editor.getStartFromNames())
                offered = offered || name == id;

            if (!offered)
                continue;

            // Cleared first, so the text of an earlier preset cannot pass for this one's.
            editor.setStatus ({});
            patterneditortest::chooseStartFrom (editor, id);
            EXPECT_EQ (editor.getStatusLabel().getText(), note) << id;
            EXPECT_EQ (editor.getNameField().getText(), "My piano") << "a built-in's id is not taken as the name";
            ++shown;
            break;
        }
    }

    // Guards the loop itself: a preset no meter offered would be skipped without failing anything
    // above.
    EXPECT_EQ (shown, 13) << "the table's thirteen notes";
    editor.setMeter (4, false);
    patterneditortest::chooseStartFrom (editor, "rolledChord");
    // A preset also sets the Roll chords switch, not just the cells.
    EXPECT_TRUE (editor.getRollButton().getToggleState());
}

TEST_F (PianoEditorTest, SaveRefusesReservedNamesAndEmptyGridsAndReplacesTheUsersOwn)
{
    auto& editor = piano();
    auto& grid = editor.getGrid();

    const std::pair<const char*, const char*> refused[]{{"off", "That name is reserved - pick another."},
                                                        {"handsBallad", "That name is reserved - pick another."},
                                                        {"  ", "Enter a name."},
                                                        {"Fresh", "Add some notes first."}};

    // The grid is empty throughout, so the order of the checks shows: the name is judged first,
    // and only "Fresh" gets far enough to be told that notes are missing.
    for (const auto& [name, status] : refused)
    {
        editor.getNameField().setText (name, false);
        editor.savePattern();
        EXPECT_EQ (editor.getStatusLabel().getText(), status) << name;
    }

    // The user's own name replaces its pattern, in place; the Piano box and the song take it.
    grid.rightHand[4] = 2;
    // Item 3 is stored as the text "shell", checked below.
    editor.getVoicingBox().setSelectedId (3, juce::dontSendNotification);
    // The blanks around the name are trimmed before it is compared; otherwise this would be saved
    // as a fourth pattern.
    editor.getNameField().setText (" Mine ", false);
    editor.savePattern();
    EXPECT_EQ (editor.getStatusLabel().getText(), "Saved \"Mine\".");
    // A reference to the panel's own list, so the deletion at the end shows through it.
    const auto& pianos = panel->getLibraryState().user.pianos;
    ASSERT_EQ (pianos.size(), 3);
    EXPECT_EQ (pianos[0].name, "Mine");
    EXPECT_EQ (pianos[0].voicing, "shell");
    EXPECT_EQ (pianos[0].rhSteps, juce::Array<int> ({4}));
    // The old pattern had left hand steps. An empty list proves that it was replaced whole and not
    // merged.
    EXPECT_TRUE (pianos[0].lhSteps.isEmpty());
    EXPECT_EQ (panel->getState().song.songLanePatterns.piano, "Mine");
    const auto& box = *panel->getLanePatternBoxes()[2];
    // Box ids start at 1 and the list of pattern ids at 0, hence the minus one.
    EXPECT_EQ (panel->getLanePatternIds (2)[box.getSelectedId() - 1], "Mine");

    // Delete removes it; the lane goes back to the style.
    editor.deletePattern();
    EXPECT_EQ (editor.getStatusLabel().getText(), "Deleted \"Mine\".");
    EXPECT_EQ (pianos.size(), 2);
    EXPECT_TRUE (panel->getState().song.songLanePatterns.piano.isEmpty());
}

TEST_F (PianoEditorTest, ASaveThatCannotBeWrittenSaysSoAndLeavesTheFile)
{
    auto& editor = piano();
    // The helper gets the folder, the file, the save to attempt and a way to read the status
    // afterwards.
    EXPECT_TRUE (patterneditortest::lockedOutSaveIsTold (
        host.dataFolder(), library(),
        [&]
        {
            // A note and an unreserved name get the save past its own checks, so the write is the
            // only thing left to fail.
            editor.getGrid().leftHand[0] = 3;
            editor.getNameField().setText ("Locked out", false);
            editor.savePattern();
        },
        [&] { return editor.getStatusLabel().getText(); }));
}

TEST_F (PianoEditorTest, PlayLoopsTheGridAndRollChordsResendsIt)
{
    auto& editor = piano();
    juce::Array<riffmill::UserPianoPattern> sent;
    int stopped = 0;
    // Replaces the hook filled by the panel, so patterns are collected instead of played.
    editor.onPreview = [&sent] (const riffmill::UserPianoPattern& pattern) { sent.add (pattern); };
    editor.onStop = [&stopped] { ++stopped; };

    // A click reaches the button on the next turn of the message loop.
    const auto clickRoll = [&editor]
    {
        editor.getRollButton().triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    };
    // The click still switches Roll chords on, which the first pattern sent below shows.
    clickRoll();
    EXPECT_TRUE (sent.isEmpty()) << "nothing sounds while stopped";

    editor.togglePlay();
    // Play sends the current grid at once, even while it is empty.
    ASSERT_EQ (sent.size(), 1);
    EXPECT_TRUE (sent[0].rollLh);
    // While playing, an edit of the grid and a click on Roll chords each send the pattern again,
    // which makes three in all.
    press (editor.getGrid(), false, 8);
    clickRoll();
    ASSERT_EQ (sent.size(), 3);
    EXPECT_EQ (sent[1].lhSteps, juce::Array<int> ({8}));
    EXPECT_FALSE (sent[2].rollLh);
    // The older list of steps stays empty in whatever the grid sends.
    EXPECT_TRUE (sent[2].steps.isEmpty());

    // The same call stops the loop, and the stop hook hears of it once.
    editor.togglePlay();
    EXPECT_EQ (stopped, 1);
}
