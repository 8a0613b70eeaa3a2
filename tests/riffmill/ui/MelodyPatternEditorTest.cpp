/*
 * Follows a melody phrase from mouse input to rendered MIDI. The grid holds notes as step, row and
 * length; loading converts a stored phrase's degrees and octaves to rows, and writing converts
 * them back. The editor adds names, length, resolution and saving around the grid, and the panel
 * supplies the library and the song. Suggestions are built from the song's chords, while previews
 * are rendered over a song made for the purpose. The grid, layout and suggestion tests stand
 * alone; the others share a fixture that writes a small library first.
 */
#include "riffmill/engine/UserPatternRegistry.h"
#include "riffmill/patterns/MelodyPhraseTools.h"
#include "riffmill/ui/PitchedPatternEditorWindows.h"
#include "riffmill/ui/RiffmillNativePanel.h"

#include "app/Toast.h"
#include "engine/EngineTestSupport.h"

#include "../model/ModelTestHost.h"
#include "../patterns/EngineLibraries.h"
#include "PatternEditorTestSupport.h"

#include <gtest/gtest.h>

// The melody phrase editor in its window, driven through the Riffmill panel that owns it and fills its hooks, and
// the suggestion and preview behind it.

namespace
{
using Note = MelodyGrid::Note;
using Notes = std::vector<Note>;

/** A mouse event on the middle of a cell of a grid laid out at its size. */
juce::MouseEvent at (MelodyGrid& grid, int step, int row, bool right = false)
{
    // Steps share the width to the right of the label column. With a width of 670, a 30-pixel
    // column and 32 steps, a cell is 20 wide, so the middle of step 3 is at 30 + 3.5 * 20 = 100.
    const auto c = (float)(grid.getWidth() - MelodyGrid::labelWidth) / (float)grid.totalSteps();
    const juce::Point<float> point{(float)MelodyGrid::labelWidth + ((float)step + 0.5f) * c,
                                   ((float)row + 0.5f) * (float)grid.getHeight() / (float)MelodyGrid::rows};
    const auto now = juce::Time::getCurrentTime();
    const auto mods = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
    // The point is also passed as the mouse-down position, even for a drag. A drag event therefore
    // does not tell where the press was, and the grid has to remember the note from mouseDown.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), point, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &grid, &grid, now, point,
                             now, 1, false);
}

// Calls the handlers directly, so the result is there on return, without a window or a message
// loop.
void click (MelodyGrid& grid, int step, int row, bool right = false)
{
    grid.mouseDown (at (grid, step, row, right));
    grid.mouseUp (at (grid, step, row, right));
}

// The chords go into the second section, behind an empty one, so code that looks only at the first
// section finds nothing. With no roots, neither section has a chord.
riffmill::Song songOf (const juce::StringArray& roots, int bpm = 100)
{
    riffmill::Song song;
    song.bpm = bpm;
    riffmill::Section empty, verse;
    empty.id = "Intro";
    verse.id = "Verse";

    for (const auto& root : roots)
    {
        riffmill::Chord chord;
        chord.note = root;
        verse.chords.add (chord);
    }

    song.sections.add (empty);
    song.sections.add (verse);
    return song;
}

/** The phrase's notes as (start, degree, length) in octave 0, or a failure naming what is off. */
std::vector<std::array<int, 3>> notesOf (const riffmill::UserMelodyPattern& phrase)
{
    std::vector<std::array<int, 3>> notes;

    // The four arrays run in parallel and steps sets the count. A juce::Array read past its end
    // gives a default value, so a shorter array would show up as zeros in the comparison.
    for (int i = 0; i < phrase.steps.size(); ++i)
    {
        EXPECT_EQ (phrase.octs[i], 0);
        notes.push_back ({phrase.steps[i], phrase.degs[i], phrase.lens[i]});
    }

    return notes;
}

// Opens the editor the way the application does, through a panel, over a library with two phrases.
// "Mine" has values the grid cannot show as they are, while "Other" fits it.
class MelodyEditorTest : public ::testing::Test
{
protected:
    MelodyEditorTest()
    {
        // Written before the panel is made, so that both phrases are there for it to load.
        EXPECT_TRUE (library().replaceWithText (
            R"([{"name": "Mine", "bars": 2, "spBeat": 3, "steps": [0, 2, 40], "degs": [9, 5, 1], "octs": [0, 1, 0],
                 "lens": [0, 3, 1]},
                {"name": "Other", "bars": 4, "spBeat": 4, "steps": [0], "degs": [1], "octs": [1], "lens": [2]}])"));
        panel = std::make_unique<RiffmillNativePanel>();
    }

    // The panel goes first, while the GUI and the host's folder still exist. The engine's pattern
    // lists are reached through free functions and outlive the fixture, so they are cleared to
    // keep one test's phrases out of the next.
    ~MelodyEditorTest() override
    {
        panel.reset();
        zell::Toast::deleteAllLiveToasts();
        librarytest::clearEngineLibraries();
    }

    juce::File library() const { return host.dataFolder().getChildFile ("riffmill_melodies.json"); }

    // The reference points into a window that the panel owns, so it must not be used once the
    // panel is gone.
    MelodyPatternEditorPanel& melody()
    {
        panel->openLaneEditor ("__editmelody__");
        return panel->getMelodyEditorWindow()->getPanel();
    }

    // The order matters: the panel is declared last and so is destroyed before the GUI state and
    // the host.
    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<RiffmillNativePanel> panel;
};
} // namespace

TEST (MelodyGrid, ClicksPlaceAndRemoveNotesAndADragHoldsThem)
{
    juce::ScopedJuceInitialiser_GUI gui;
    MelodyGrid grid;
    // Gives cells of 20 by 20 pixels: 32 steps after the 30-pixel label column, and 15 rows in a
    // height of 300.
    grid.setSize (30 + 32 * 20, 300);
    int changes = 0;
    grid.onChange = [&changes] { ++changes; };

    int step = -1, row = -1;
    EXPECT_FALSE (grid.cellAt ({29.0f, 10.0f}, step, row)) << "the label column";
    // (140 - 30) / 20 = 5.5 falls in step 5, and 299 / 20 = 14.95 in row 14, the last one.
    EXPECT_TRUE (grid.cellAt ({30.0f + 20.0f * 5.5f, 299.0f}, step, row));
    EXPECT_EQ (step, 5);
    EXPECT_EQ (row, 14);

    click (grid, 3, 7);
    EXPECT_EQ (grid.notes, (Notes{{3, 7, 1}}));
    click (grid, 3, 2);
    EXPECT_EQ (grid.notes, (Notes{{3, 2, 1}})) << "one note a step";
    click (grid, 3, 2);
    EXPECT_TRUE (grid.notes.empty()) << "a second click removes it";

    grid.mouseDown (at (grid, 4, 5));
    grid.mouseUp (at (grid, 4, 5));
    // This press lands on the note just placed. Because a drag follows, the release does not
    // remove it: the length becomes 7 - 4 + 1 = 4, and the row the drag ends in is ignored.
    grid.mouseDown (at (grid, 4, 5));
    grid.mouseDrag (at (grid, 7, 9));
    grid.mouseUp (at (grid, 7, 9));
    EXPECT_EQ (grid.notes, (Notes{{4, 5, 4}})) << "pressed and dragged right, it holds longer";
    grid.mouseDown (at (grid, 4, 5));
    grid.mouseDrag (at (grid, 1, 5));
    grid.mouseUp (at (grid, 1, 5));
    EXPECT_EQ (grid.notes, (Notes{{4, 5, 1}})) << "left of its start it is one step";

    click (grid, 9, 0, true);
    EXPECT_EQ (grid.notes.size(), 1u) << "a right click on an empty cell does nothing";
    // Checked before any release, so the removal has to happen on the press itself.
    grid.mouseDown (at (grid, 4, 5, true));
    EXPECT_TRUE (grid.notes.empty()) << "a right click removes at once";
    // One call for each gesture that altered the notes: three clicks on step 3, the placing at
    // step 4, two drags and the removal. The right click on the empty cell adds none.
    EXPECT_EQ (changes, 7);

    // Rows run downwards from degree 1 an octave up, through degree 1 of the middle octave at row
    // 7, to degree 1 an octave down. In the middle octave the row is 8 minus the degree, so degree
    // 5 is at row 3.
    EXPECT_EQ (MelodyGrid::rowLabel (0), "1+");
    EXPECT_EQ (MelodyGrid::rowLabel (3), "5");
    EXPECT_EQ (MelodyGrid::rowLabel (14), "1-");
}

TEST (MelodyGrid, ALayoutCutsNotesAndPatternsRoundTripByRow)
{
    juce::ScopedJuceInitialiser_GUI gui;
    MelodyGrid grid;
    grid.notes = {{30, 1, 2}, {12, 7, 8}, {2, 0, 1}, {20, 14, 1}};
    // Two bars at 2 steps a beat and 4 beats make 16 steps. The notes at 20 and 30 lie outside,
    // and the one at 12, which would end at 20, keeps 16 - 12 = 4 steps.
    grid.setLayout (2, 2, 4);
    EXPECT_EQ (grid.notes, (Notes{{12, 7, 4}, {2, 0, 1}})) << "bars 3 and 4 go; a note past bar 2 is cut";
    grid.setLayout (4, 2, 4);
    EXPECT_EQ (grid.notes.size(), 2u) << "and they do not come back";

    riffmill::UserMelodyPattern phrase;
    grid.writeToPattern (phrase);
    // The pattern comes out sorted by step, although the grid held step 12 first. Rows 0 and 7 are
    // both degree 1 and differ only in octave.
    EXPECT_EQ (phrase.steps, juce::Array<int> ({2, 12}));
    EXPECT_EQ (phrase.degs, juce::Array<int> ({1, 1}));
    EXPECT_EQ (phrase.octs, juce::Array<int> ({1, 0}));
    EXPECT_EQ (phrase.lens, juce::Array<int> ({1, 4}));
}

TEST (MelodyEditorLayout, KeepsSuggestWholeInItsWindow)
{
    juce::ScopedJuceInitialiser_GUI gui;
    MelodyPatternEditorPanel editor;
    using R = juce::Rectangle<int>;

    // Wide enough, the row's end starts 490 past the content's left edge.
    editor.setSize (1000, 420);
    EXPECT_EQ (editor.getLengthLabel().getBounds(), R (504, 14, 48, 30));
    EXPECT_EQ (editor.getSuggestButton().getBounds(), R (728, 14, 84, 30));
    EXPECT_EQ (editor.getNameField().getBounds(), R (60, 14, 168, 30));

    // In its window the name field and Start from give way and Suggest stays whole.
    editor.setSize (740, 450);
    // Suggest now ends at 642 + 84 = 726, exactly 14 pixels from the window's right edge, and the
    // name field has shrunk from 168 to 120.
    EXPECT_EQ (editor.getSuggestButton().getBounds(), R (642, 14, 84, 30));
    EXPECT_EQ (editor.getNameField().getBounds(), R (60, 14, 120, 30));
    EXPECT_EQ (editor.getStartFrom().getBounds(), R (268, 14, 142, 30));
    EXPECT_LT (editor.getStartFrom().getRight(), editor.getLengthLabel().getX());
    EXPECT_EQ (editor.getGrid().getBounds(), R (14, 54, 712, 310));
}

TEST_F (MelodyEditorTest, StartFromLoadsAtTheGridsResolutionAndSavesTheMiddleOctave)
{
    auto& editor = melody();
    EXPECT_EQ (panel->getMelodyEditorWindow()->getName(), "Melody Phrase");
    EXPECT_EQ (editor.getNameField().getText(), "My melody");
    EXPECT_EQ (editor.getHelpButton().anchor, "melody-lane");
    // A reference to the live grid, so the checks below see each load and cut as it happens.
    auto& grid = editor.getGrid();

    patterneditortest::chooseStartFrom (editor, "Mine");
    // Two bars at this resolution are 16 steps. The stored length of 0 becomes 1, and degrees 7
    // and 5 land on rows 8 - 7 = 1 and 8 - 5 = 3.
    EXPECT_EQ (grid.stepsPerBeat, 2) << "spBeat 3 shows at 2 steps a beat";
    EXPECT_EQ (grid.bars, 2);
    EXPECT_EQ (editor.getLengthBox().getSelectedId(), 1);
    // Degree 9 shows as 7; octave 1 with degree 5 sits in the middle octave; step 40 lies past 16 steps.
    EXPECT_EQ (grid.notes, (Notes{{0, 1, 1}, {2, 3, 3}}));
    EXPECT_EQ (editor.getNameField().getText(), "Mine");

    editor.savePattern();
    EXPECT_EQ (editor.getStatusLabel().getText(), "Saved \"Mine\".");
    // Saving under the loaded name replaces the first entry, so the values as folded into the grid
    // take the place of degree 9 and octave 1. The save also selects the phrase for the song's
    // melody lane.
    const auto& saved = panel->getLibraryState().user.melodies.getReference (0);
    EXPECT_EQ (saved.octs, juce::Array<int> ({0, 0}));
    EXPECT_EQ (saved.degs, juce::Array<int> ({7, 5}));
    EXPECT_EQ (panel->getState().song.songLanePatterns.melody, "Mine");

    // The Length box cuts the phrase.
    patterneditortest::chooseStartFrom (editor, "Other");
    EXPECT_EQ (editor.getResolutionBox().getSelectedId(), 2);
    // Put in directly, past the grid's own mouse handling. Two bars at 4 steps a beat leave 32
    // steps, so the note at 40 goes. The one that stays is in row 0, because degree 1 in octave 1
    // has a row of its own.
    grid.notes.push_back ({40, 3, 30});
    editor.getLengthBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (grid.bars, 2);
    EXPECT_EQ (grid.notes, (Notes{{0, 0, 2}}));
}

TEST_F (MelodyEditorTest, SaveRefusesReservedNamesAndAnEmptyGrid)
{
    auto& editor = melody();
    // The grid is empty for all three names, so the first two also show that the name is checked
    // before the notes.
    const std::pair<const char*, const char*> refused[]{{"off", "That name is reserved - pick another."},
                                                        {"hook", "That name is reserved - pick another."},
                                                        {"Fresh", "Place at least one note."}};

    for (const auto& [name, status] : refused)
    {
        editor.getNameField().setText (name, false);
        editor.savePattern();
        EXPECT_EQ (editor.getStatusLabel().getText(), status) << name;
    }

    EXPECT_TRUE (patterneditortest::lockedOutSaveIsTold (
        host.dataFolder(), library(),
        [&]
        {
            // A note and an acceptable name get the save past both refusals above, so that only
            // the locked file can stop it.
            editor.getGrid().notes.push_back ({0, 7, 1});
            editor.getNameField().setText ("Locked out", false);
            editor.savePattern();
        },
        [&] { return editor.getStatusLabel().getText(); }));
}

TEST (MelodySuggestion, FollowsTheChordsWithPassingNotesAndAWrappedSeed)
{
    riffmill::UserMelodyPattern phrase;
    ASSERT_TRUE (riffmill::suggestMelodyPhrase (songOf ({"C", "F", "G"}), 4, 2, phrase));
    // Three chords fill four bars by starting over, so the bars open on degrees 1, 4, 5 and 1.
    // Each bar has 8 steps: a chord note of 4, then a passing note of 2. In the second bar that
    // note comes at 8 + 6 = 14 instead of 12.
    EXPECT_EQ (phrase.bars, 4);
    EXPECT_EQ (phrase.spBeat, 2);
    // The delay bits 0, 1, 0, 1 put the second and fourth bars' passing notes a quarter bar late.
    EXPECT_EQ (notesOf (phrase), (std::vector<std::array<int, 3>>{
                                     {0, 1, 4}, {4, 3, 2}, {8, 4, 4}, {14, 5, 2}, {16, 5, 4}, {20, 2, 2}, {24, 1, 4},
                                     {30, 3, 2}}));

    struct Case
    {
        juce::StringArray roots;
        int passing;
    };

    // B flat is outside C major: degree 1. Two chords of one degree: a degree above, 6 when both are 7.
    for (const auto& [roots, passing] : {Case{{"C", "Bb"}, 2}, Case{{"D", "D"}, 3}, Case{{"B", "B"}, 6}})
    {
        // The phrase is reused from call to call and its second note is the one read, so every
        // call has to replace the old notes rather than add to them.
        ASSERT_TRUE (riffmill::suggestMelodyPhrase (songOf (roots), 1, 2, phrase));
        EXPECT_EQ (phrase.degs[1], passing) << roots.joinIntoString (" ");
    }

    EXPECT_FALSE (riffmill::suggestMelodyPhrase (songOf ({}), 4, 2, phrase));

    // 30,000 chords overflow 32 bits: the seed wraps as python3 computes it.
    juce::String output;
    // Python's integers do not overflow, so the script wraps by hand: 30000 * 104729 + 791900 =
    // 3142661900 is above 2^31 - 1 and becomes -1152305396 once 2^32 is taken off.
    ASSERT_EQ (engine::test::runPython ("n = (30000 * 104729 + 100 * 7919) & 0xffffffff\n"
                                        "print(n - (1 << 32) if n >= 1 << 31 else n)\n",
                                        {}, output),
               0);
    EXPECT_EQ (juce::String (riffmill::melodySuggestionSeed (30000, 100)), output.trim());
    EXPECT_EQ (riffmill::melodySuggestionSeed (3, 100), 3 * 104729 + 100 * 7919);
}

TEST_F (MelodyEditorTest, SuggestSeedsTheGridOrSaysWhatIsMissing)
{
    auto& editor = melody();
    // The song is replaced directly in the state, and rebuildFromSong brings the panel in line
    // before the editor asks for chords.
    panel->getState().song = songOf ({});
    panel->rebuildFromSong();
    editor.suggest();
    EXPECT_EQ (editor.getStatusLabel().getText(), "Add some chords to this section first.");

    panel->getState().song = songOf ({"C", "F", "G"});
    panel->rebuildFromSong();
    editor.suggest();
    EXPECT_EQ (editor.getStatusLabel().getText(), MelodyPatternEditorPanel::seededText);
    // Two notes for each of the grid's four bars.
    EXPECT_EQ (editor.getGrid().notes.size(), 8u);
    EXPECT_EQ (editor.getGrid().notes[3], (Note{14, 3, 2})) << "degree 5 in the middle octave";
}

TEST_F (MelodyEditorTest, ThePreviewRendersThePhraseOverCMajorAndPutsTheListBack)
{
    // A copy taken before the render, so that a list left changed would show in the comparison.
    const auto before = riffmill::userMelodyPatterns();
    riffmill::UserMelodyPattern phrase;
    phrase.bars = 2;
    phrase.spBeat = 2;
    phrase.steps = {0, 8};
    phrase.degs = {3, 5};
    phrase.octs = {0, 0};
    phrase.lens = {4, 2};

    // Key and chords are far from C major on purpose: a preview that used the song's own harmony
    // would give other notes.
    auto song = songOf ({"A", "D"}, 120);
    song.key = "A";
    const auto midi = riffmill::renderMelodyPreview (song, panel->getLibraryState().user.melodies, phrase);
    EXPECT_EQ (riffmill::userMelodyPatterns(), before) << "the engine's list is the user's again";

    const juce::TemporaryFile file (".mid");
    ASSERT_TRUE (file.getFile().replaceWithData (midi.getData(), midi.getSize()));
    juce::String output;
    // MIDI stores the time since the previous event, so the script adds the times up to get
    // absolute ticks. A note_on with velocity 0 means note off and is skipped.
    ASSERT_EQ (engine::test::runPython (R"(
import sys, mido
f = mido.MidiFile(sys.argv[1])
for track in f.tracks:
    name = next((m.name for m in track if m.type == 'track_name'), '')
    notes = []
    t = 0
    for m in track:
        t += m.time
        if m.type == 'note_on' and m.velocity > 0:
            notes.append('%d@%d' % (m.note, t))
    print(name + ': ' + ' '.join(notes))
)",
                                        {file.getFile().getFullPathName()}, output),
               0)
        << output;
    // E and G of C major (not of the song's A), at steps 0 and 8 of eighths, and no other track with notes.
    auto tracks = juce::StringArray::fromLines (output.trim());
    // Step 8 at tick 1920 means 240 ticks for an eighth, or 480 for a beat.
    tracks.removeEmptyStrings();
    EXPECT_TRUE (tracks.contains ("Melody (Flute): 76@0 79@1920")) << output;

    // A track without notes prints as its name and a bare colon, so a line that ends otherwise
    // must be the melody's.
    for (const auto& track : tracks)
        EXPECT_TRUE (track.startsWith ("Melody") || track.trim().endsWithChar (':')) << output;

    // Under one C major chord a bar, in C, the song's tempo kept.
    const auto preview = riffmill::melodyPreviewSong (song, phrase);
    EXPECT_EQ (preview.key, "C");
    EXPECT_EQ (preview.bpm, 120);
    EXPECT_EQ (preview.songLanePatterns.melody, "__preview__");
    ASSERT_EQ (preview.sections.size(), 1);
    // One chord for each of the phrase's two bars.
    EXPECT_EQ (preview.sections[0].chords.size(), 2);

    for (const auto& chord : preview.sections[0].chords)
        EXPECT_TRUE (chord.note == "C" && chord.quality == "maj");
}
