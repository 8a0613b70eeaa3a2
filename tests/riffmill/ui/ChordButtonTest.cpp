/*
 * Checks the chord buttons of a song section at two levels. The plain tests call the rule
 * functions directly for a button's text, its pattern marks, the drop position and the menu items,
 * with no panel involved. The fixture tests fill a panel through show(), drive it by mouse, menu
 * id or file drop, and read back the chord roots, the clipboard, the alerts and the undo history.
 * After a change they look buttons up by index again, so a rebuilt row is what gets checked. The
 * fill tests also write real MIDI files and read the saved fill library back.
 */
#include "riffmill/engine/PatternsByName.h"
#include "riffmill/ui/ChordButtonRules.h"

#include "../../engine/EngineTestSupport.h"
#include "ChordPanelFixture.h"

#include <csignal>
#include <sys/resource.h>

using namespace chordtest;

namespace
{
// The expected texts hold multi-byte characters such as "\xc2\xbd" for a half, which the plain
// juce::String constructor would not decode because it expects ASCII.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}
} // namespace

TEST (ChordButtonRules, TextMarksLengthFillsLeadInAndBandHits)
{
    struct Case
    {
        const char* what;
        // Share of the bar the chord fills. With 0.0 no share is set, and then split alone decides
        // whether the half mark appears.
        double barFraction;
        // first and last give the chord's place in its section: the section's lead-in marks the
        // first chord and the section's fill marks the last one.
        bool split, ownFill, first, last;
        // Shown as a letter at the end of the text: 1 gives H, 2 gives S, 3 gives R and 0 gives
        // nothing.
        int punch;
        // Both an empty name and "none" leave the last chord without a star; a named fill such as
        // "tomRoll" adds one.
        const char* sectionFill;
        const char* sectionFillIn;
        const char* text; // UTF-8
    };

    // Uneven shares still get a simple fraction: 0.7 lies 0.033 from 2/3 but 0.05 from 3/4, so it
    // shows two thirds, while 0.96 counts as a whole bar and shows nothing. The row with every
    // mark fixes the order: lead-in star, root, length, the chord's own fill star, then the hit
    // letter.
    const Case cases[] = {
        {"three quarters", 0.75, false, false, false, false, 0, "", "", "G \xc2\xbe"},
        {"two thirds", 0.7, false, false, false, false, 0, "", "", "G \xe2\x85\x94"},
        {"a half", 0.5, false, false, false, false, 0, "", "", "G \xc2\xbd"},
        {"a third", 0.3, false, false, false, false, 0, "", "", "G \xe2\x85\x93"},
        {"a quarter", 0.25, false, false, false, false, 0, "", "", "G \xc2\xbc"},
        {"nearly a bar", 0.96, false, false, false, false, 0, "", "", "G"},
        {"an old half-bar chord", 0.0, true, false, false, false, 0, "", "", "G \xc2\xbd"},
        {"last, the section's fill none", 0.0, false, false, false, true, 0, "none", "", "G"},
        {"last, the section's fill automatic", 0.0, false, false, false, true, 0, "", "", "G"},
        {"last, a chosen section fill", 0.0, false, false, false, true, 0, "tomRoll", "", "G *"},
        {"not last, a chosen section fill", 0.0, false, false, false, false, 0, "tomRoll", "", "G"},
        {"every mark in order", 0.5, false, true, true, false, 1, "", "snareRoll", "* G \xc2\xbd * H"},
        {"a shot", 0.0, false, false, false, false, 2, "", "", "G S"},
        {"a rest, a lead-in on a later chord", 0.0, false, false, false, false, 3, "", "snareRoll", "G R"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new chord on each pass keeps marks of one case from leaking into the next.
        auto g = chord ("G");
        g.barFraction = c.barFraction;
        g.split = c.split;
        g.fill = c.ownFill;
        g.punch = c.punch;
        riffmill::LanePatterns patterns;
        patterns.fill = c.sectionFill;
        patterns.fillIn = c.sectionFillIn;
        EXPECT_EQ (riffmill::chordButtonText (g, c.first, c.last, patterns), utf8 (c.text));
    }

    auto slash = chord ("C");
    slash.bass = "E";
    EXPECT_EQ (riffmill::chordButtonText (slash, false, false, {}), "C/E");
}

TEST (ChordButtonRules, PatternMarksAndTheirTooltipLines)
{
    const juce::String plain = "Click to edit, drag to reorder, right-click to copy/paste; drop a .mid on this chord = "
                               "a fill on this bar";
    auto c = chord ("C");
    EXPECT_EQ (riffmill::chordPatternMarks (c).letters, "");
    EXPECT_EQ (riffmill::chordPatternMarks (c).tooltip, plain);

    // "off" is the chord's own choice as much as a named pattern is, so it earns a letter and a
    // tooltip line. An empty pattern earns neither, which is why the guitar is absent here.
    c.pianoPat = "popStrum";
    c.drumsPat = "off";
    const auto marks = riffmill::chordPatternMarks (c);
    EXPECT_EQ (marks.letters, "PD");
    EXPECT_EQ (marks.tooltip, plain + "\nThis chord's own patterns:\nPiano: Pop Strum\nDrums: off on this chord");

    // The guitar is set last, yet its G lands between P and D: the letters follow a fixed lane
    // order, not the order of assignment.
    c.guitarPat = "reggaeSkank";
    EXPECT_EQ (riffmill::chordPatternMarks (c).letters, "PGD");
}

TEST (ChordButtonRules, DropPlaceByTheNearestCentreAndTheMenusEnableRules)
{
    // The centres stand 84 pixels apart. The result is an insertion index from 0 to the number of
    // chords: the nearest centre's index, plus one when the point is at or right of that centre.
    // So x = 900 is nearest to centre 3 and gives 4, after the last chord.
    const std::vector<juce::Point<int>> centres{{49, 59}, {133, 59}, {217, 59}, {301, 59}};
    EXPECT_EQ (riffmill::chordDropIndexFor (centres, {10, 60}), 0);
    EXPECT_EQ (riffmill::chordDropIndexFor (centres, {49, 10}), 1); // at the centre's x: after it
    EXPECT_EQ (riffmill::chordDropIndexFor (centres, {91, 59}), 1); // a tie: the first one wins
    EXPECT_EQ (riffmill::chordDropIndexFor (centres, {90, 59}), 1);
    EXPECT_EQ (riffmill::chordDropIndexFor (centres, {92, 70}), 1); // nearer the second, left of it
    EXPECT_EQ (riffmill::chordDropIndexFor (centres, {900, 59}), 4);
    EXPECT_EQ (riffmill::chordDropIndexFor ({}, {5, 5}), 0);

    // The arguments are the number of chords on the clipboard and whether the clicked chord is the
    // last one. An empty clipboard switches Paste off.
    const auto items = riffmill::chordMenuItems (0, false);
    juce::StringArray texts;

    // Flattening the items into one string checks ids, order, enabled state and wording together.
    // The separators show up as entries with id 0 and no text.
    for (const auto& item : items)
        texts.add (juce::String (item.id) + (item.enabled ? " " : " (off) ") + item.text);

    EXPECT_EQ (texts.joinIntoString ("|"), "1 Copy chord|2 Copy from here to end|3 Copy all chords in section|0 |"
                                           "4 (off) Paste after (0)|0 |5 Cut chord|6 Delete chord|"
                                           "7 Delete from here to end");
    // Separators count as positions, so Paste is item 4 and "Delete from here to end" is item 8.
    // The latter is off because nothing follows the last chord.
    const auto later = riffmill::chordMenuItems (3, true);
    EXPECT_EQ (later[4].text, "Paste after (3)");
    EXPECT_TRUE (later[4].enabled);
    EXPECT_FALSE (later[8].enabled);
}

//==============================================================================
TEST_F (ChordPanelTest, ButtonsShowTextMarksTooltipAndThePlayingChord)
{
    auto s = section ("Verse", {"C", "G", "A"});
    s.chords.getReference (1).guitarPat = "funkChops";
    // A section fill is played at the section's end, so its star is expected on the third button
    // and not on the two before it.
    s.lanePatterns.fill = "tomRoll";
    show ({s});

    auto& buttons = row (0).chordButtons;
    ASSERT_EQ (buttons.size(), 3);
    EXPECT_EQ (buttons[2]->getButtonText(), "A *");
    EXPECT_EQ (buttons[1]->marks, "G");
    EXPECT_TRUE (buttons[1]->getTooltip().endsWith ("\nGuitar: Funk Chops"));

    // The marks' bar along the bottom, in its own colour; a plain chord has none.
    const auto bottomOf = [] (juce::Component& button)
    {
        // The button is painted into an image of its own size, so the colour can be read without a
        // visible window. The pixel sits in the middle, 3 above the bottom edge, inside the marks'
        // bar.
        juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (image);
        button.paintEntireComponent (g, false);
        return image.getPixelAt (button.getWidth() / 2, button.getHeight() - 3);
    };
    EXPECT_EQ (bottomOf (*buttons[1]), juce::Colour (RiffmillNativePanel::ChordButton::marksArgb));
    EXPECT_NE (bottomOf (*buttons[0]), juce::Colour (RiffmillNativePanel::ChordButton::marksArgb));

    // The playing chord keeps its light through a rebuild.
    panel->getPreviewState().litRow = 0;
    // The light is stored in the preview state as row and chord, outside the buttons. Setting it
    // before rebuildChords() shows that the rebuild reads it again; a light kept in the button
    // alone would be lost.
    panel->getPreviewState().litChord = 1;
    row (0).rebuildChords();
    EXPECT_EQ (buttons[1]->findColour (juce::TextButton::buttonColourId),
               juce::Colour (RiffmillNativePanel::ChordButton::playingFaceArgb));
    EXPECT_EQ (buttons[0]->findColour (juce::TextButton::buttonColourId),
               juce::Colour (RiffmillNativePanel::ChordButton::faceArgb));
    // An index of -1 matches no chord, so it puts the light out.
    row (0).highlightChord (-1);
    EXPECT_EQ (buttons[1]->findColour (juce::TextButton::buttonColourId),
               juce::Colour (RiffmillNativePanel::ChordButton::faceArgb));
}

TEST_F (ChordPanelTest, DraggingMovesInsideTheSectionAndAShortMoveDoesNothing)
{
    show ({section ("Verse", {"C", "D", "E", "F"})});
    // Reads the positions at the time of the call, because a drop reorders the buttons and old
    // centres would then be wrong.
    const auto centreOf = [this] (int i) { return row (0).chordButtons[i]->getBounds().getCentre(); };

    // Within 6 pixels: no editor, no move, and no menu for a right press either.
    pressMoveRelease (*row (0).chordButtons[1], {10, 10}, {{14, 14}});
    pressMoveRelease (*row (0).chordButtons[1], {10, 10}, {{15, 13}}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (panel->getOpenChordEditor(), nullptr);
    EXPECT_EQ (roots (0), "C D E F");

    // The second, dragged to right of the fourth's centre, becomes the last.
    auto& second = *row (0).chordButtons[1];
    const auto origin = second.getPosition();
    // The first point is over 6 pixels away and starts the drag. Mouse points are relative to the
    // button, so subtracting its origin converts the fourth centre from row coordinates, and 10
    // more pixels put the drop after that chord. D leaves index 1 and ends at index 3.
    pressMoveRelease (second, {10, 10}, {{20, 12}, centreOf (3) - origin + juce::Point<int> (10, 0)});
    EXPECT_EQ (roots (0), "C E F D");
    // Both drag markers must return to -1 after the drop, or the row would still count as being
    // dragged over.
    EXPECT_EQ (row (0).chordDropIndex, -1);
    EXPECT_EQ (panel->getSongState().chordDragIndex, -1);
    EXPECT_EQ (row (0).chordButtons[3]->getButtonText(), "D");

    // Dropped on its own place, nothing moves; no drag records an undo step.
    pressMoveRelease (*row (0).chordButtons[0], {10, 10}, {{30, 10}});
    EXPECT_EQ (roots (0), "C E F D");
    EXPECT_FALSE (panel->getSongState().history.canUndo());

    // A still press and release opens the editor on that chord.
    pressMoveRelease (*row (0).chordButtons[2], {10, 10}, {});
    ASSERT_NE (panel->getOpenChordEditor(), nullptr);
    EXPECT_EQ (panel->getOpenChordEditor()->rootBox.getText(), "F");
}

TEST_F (ChordPanelTest, TheMenuCopiesPastesCutsAndDeletes)
{
    show ({section ("Verse", {"C", "D", "E", "F", "G"}), section ("Chorus", {"A", "B"})});
    // Hands the chosen id straight to the panel's menu handler, so no popup has to be shown or
    // clicked.
    const auto choose = [this] (int rowIndex, int chordIndex, int id)
    { panel->chordMenuChosen (&row (rowIndex), chordIndex, id); };

    // From index 2 of C D E F G this takes E, F and G. Copying leaves the song alone, hence no
    // undo step.
    choose (0, 2, riffmill::chordMenuCopyToEnd);
    ASSERT_EQ (panel->getSongState().chordClipboard.size(), 3);
    EXPECT_EQ (panel->getSongState().chordClipboard[0].note, "E");
    EXPECT_FALSE (panel->getSongState().history.canUndo());

    // Paste inserts after the clicked chord and keeps the clipboard, so the same chords can be
    // pasted again.
    choose (1, 0, riffmill::chordMenuPaste);
    EXPECT_EQ (roots (1), "A E F G B");
    EXPECT_EQ (panel->getSongState().chordClipboard.size(), 3);

    // A new copy replaces the clipboard instead of adding to it: three chords become one, then
    // five.
    choose (1, 0, riffmill::chordMenuCopy);
    EXPECT_EQ (panel->getSongState().chordClipboard.size(), 1);
    choose (0, 0, riffmill::chordMenuCopyAll);
    EXPECT_EQ (panel->getSongState().chordClipboard.size(), 5);

    // Delete from here to end: nothing on the last chord, everything from the first.
    choose (1, 4, riffmill::chordMenuDeleteToEnd);
    EXPECT_EQ (roots (1), "A E F G B");
    // The section may end up empty; its row stays, with no buttons.
    choose (1, 0, riffmill::chordMenuDeleteToEnd);
    EXPECT_EQ (roots (1), "");
    EXPECT_EQ (row (1).chordButtons.size(), 0);

    // A dismissed menu and an index outside the row do nothing.
    choose (0, 1, 0);
    choose (0, 9, riffmill::chordMenuDelete);
    EXPECT_EQ (roots (0), "C D E F G");
    choose (0, 1, riffmill::chordMenuDelete);
    EXPECT_EQ (roots (0), "C E F G");
}

TEST_F (ChordPanelTest, CutThenPasteMovesAChordWithTwoUndoSteps)
{
    show ({section ("Verse", {"C", "D", "E"}), section ("Chorus", {"A", "B"})});
    const auto before = songJson();

    panel->chordMenuChosen (&row (0), 0, riffmill::chordMenuCut);
    panel->chordMenuChosen (&row (1), 1, riffmill::chordMenuPaste);
    EXPECT_EQ (roots (0), "D E");
    EXPECT_EQ (roots (1), "A B C");

    // Undo runs backwards: the first step takes back the paste while the cut stays, and the second
    // returns C to its section.
    panel->undo();
    EXPECT_EQ (roots (0), "D E");
    EXPECT_EQ (roots (1), "A B");
    panel->undo();
    EXPECT_EQ (songJson(), before);
    EXPECT_FALSE (panel->getSongState().history.canUndo());
}

TEST_F (ChordPanelTest, AMenuAnswerAfterARebuildReachesNoRow)
{
    show ({section ("Verse", {"C", "D", "E"})});
    // With a chord on the clipboard Paste has something to insert, so the unchanged song below
    // shows that the lost row stopped it, not an empty clipboard.
    panel->getSongState().chordClipboard.add (chord ("B"));
    // A SafePointer turns null when its component is deleted. The menu handler therefore gets null
    // for the old row instead of a dangling pointer or the new row at the same place.
    const juce::Component::SafePointer<RiffmillNativePanel::SectionRow> opened (&row (0));

    // The menu open on a chord while a pad switch rebuilds the rows.
    panel->chordContextMenu (row (0), 1);
    panel->getState().song.sections = {section ("Other", {"F", "G"})};
    panel->rebuildFromSong();
    juce::PopupMenu::dismissAllActiveMenus();
    // Lets the dismissed menu's pending answer arrive before the handler is called by hand.
    settle();

    for (int id = 1; id <= 7; ++id)
        panel->chordMenuChosen (opened, 1, id);

    EXPECT_EQ (roots (0), "F G");
    EXPECT_EQ (panel->getSongState().chordClipboard.size(), 1);
    EXPECT_FALSE (panel->getSongState().history.canUndo());
}

//==============================================================================
class ChordFillDropTest : public ChordPanelTest
{
protected:
    ChordFillDropTest()
    {
        // Snare (38) on beats 1 and 2, the three toms, a crash, a kick; a file of kick and hi-hat only.
        juce::String output;
        // At 480 ticks per beat a sixteenth step is 120 ticks, so 480 is step 4, 960 step 8, 1200
        // step 10 and 1440 step 12. The snare at 1920 opens the second bar of 4/4 and must not
        // reach the fill. MIDI stores time as the gap since the previous event, which is why the
        // script sorts first and writes tick - now.
        const auto status = engine::test::runPython (R"(
import sys, mido
def write(path, notes):
    f = mido.MidiFile(ticks_per_beat=480)
    t = mido.MidiTrack(); f.tracks.append(t)
    events = sorted([(tick, 1, n, 100) for tick, n in notes] + [(tick + 60, 0, n, 0) for tick, n in notes])
    now = 0
    for tick, on, n, v in events:
        t.append(mido.Message('note_on' if on else 'note_off', note=n, velocity=v, channel=9, time=tick - now))
        now = tick
    f.save(path)
write(sys.argv[1], [(0, 38), (480, 38), (960, 50), (1200, 47), (1440, 43), (0, 49), (0, 36), (1920, 38)])
write(sys.argv[2], [(0, 36), (480, 42), (960, 36), (1440, 42)])
)",
                                                     {fillFile.getFullPathName(), plainFile.getFullPathName()}, output);
        // An EXPECT is used because googletest's ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_EQ (status, 0) << output;
    }

    // Must stay above the two files: members are initialised in declaration order and both paths
    // are built from this folder. All three are ready before the constructor body writes to them.
    const juce::File folder = riffmill::modelDataFolder();
    const juce::File fillFile = folder.getChildFile ("Big Fill.mid");
    const juce::File plainFile = folder.getChildFile ("Beat.mid");
};

TEST_F (ChordFillDropTest, ADroppedFileBecomesANamedFillOnThatChord)
{
    show ({section ("Verse", {"C", "D", "E"})});
    // One MIDI file among those dragged is enough, and the extension's case does not matter. The
    // paths do not exist, so the answer rests on the names alone.
    EXPECT_TRUE (row (0).chordButtons[1]->isInterestedInFileDrag ({"/a/b.txt", "/a/FILL.MIDI"}));
    EXPECT_FALSE (row (0).chordButtons[1]->isInterestedInFileDrag ({"/a/b.wav"}));

    // The text file comes first and is passed over; the MIDI file after it is imported.
    row (0).chordButtons[1]->filesDropped ({"/a/notes.txt", fillFile.getFullPathName()}, 0, 0);
    ASSERT_TRUE (row (0).section.chords[1].fill);
    EXPECT_EQ (row (0).section.chords[1].fillName, "Big Fill");
    EXPECT_EQ (row (0).chordButtons[1]->getButtonText(), "D *");
    EXPECT_FALSE (panel->getSongState().history.canUndo());

    riffmill::StepList snare, tomHi, tomMid, tomLo, crash, sideStick, crashBell;
    ASSERT_TRUE (riffmill::fillPatternByName ("Big Fill", snare, tomHi, tomMid, tomLo, crash, sideStick, crashBell));
    // The new fill can be looked up at once under the file's name. Steps 0 and 4 are the snares at
    // ticks 0 and 480; the one at 1920 was left out.
    EXPECT_EQ (snare, riffmill::StepList ({0, 4}));

    row (0).chordButtons[2]->filesDropped ({fillFile.getFullPathName()}, 0, 0);
    // The same file is stored again under a numbered name, so the entry the second chord uses
    // stays as it is.
    EXPECT_EQ (row (0).section.chords[2].fillName, "Big Fill 2");

    juce::String output;
    // Reading the library back with Python checks the JSON on disk rather than what the program
    // holds in memory.
    ASSERT_EQ (engine::test::runPython (R"(
import sys, json
fills = json.load(open(sys.argv[1], encoding='utf-8'))
print(json.dumps([[f['name'], f['snare'], f['tomHi'], f['tomMid'], f['tomLo'], f['crash']] for f in fills]))
)",
                                        {folder.getChildFile ("fill_patterns.json").getFullPathName()}, output),
               0)
        << output;
    // Snare, three toms and crash of one fill; the last bracket closes that fill's entry, which
    // line by line is the same for both names.
    const juce::String rows = R"([0, 4], [8], [10], [12], [0]])";
    EXPECT_EQ (output.trim(), "[[\"Big Fill\", " + rows + ", [\"Big Fill 2\", " + rows + "]");
    EXPECT_TRUE (alerts.isEmpty());
}

TEST_F (ChordFillDropTest, NoFillDrumsOrAFailedWriteLeaveTheChord)
{
    auto s = section ("Verse", {"C", "D"});
    s.chords.getReference (0).fill = true;
    s.chords.getReference (0).fillName = "tomRoll";
    show ({s});
    // Taken before the failing imports, so the comparison at the end covers all three of them.
    const auto before = songJson();

    row (0).chordButtons[0]->filesDropped ({plainFile.getFullPathName()}, 0, 0);
    row (0).chordButtons[1]->filesDropped ({folder.getChildFile ("missing.mid").getFullPathName()}, 0, 0);
    EXPECT_EQ (alerts,
               juce::StringArray ("Import drum fill: No fill drums (snare / toms / crash) found in that MIDI file's "
                                  "first bar.",
                                  "Import drum fill: \"missing.mid\" cannot be read: there is no such file."));

    // The library cannot be written past a file-size limit: the chord keeps its fill.
    rlimit old{};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &old), 0);
    // A write past the limit raises SIGXFSZ, which ends the process by default. Ignoring the
    // signal makes the write fail with an error that the import can report.
    auto* oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Lowering just the soft limit lets the process raise it again without special rights. 16
    // bytes are too few for a library with one fill.
    small.rlim_cur = 16;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &small), 0);

    // Called directly instead of through a drop, so the return value can be checked.
    const auto taken = panel->importChordFill (row (0), 0, fillFile);

    ::setrlimit (RLIMIT_FSIZE, &old);
    std::signal (SIGXFSZ, oldHandler);

    EXPECT_FALSE (taken);
    EXPECT_EQ (songJson(), before);
    // The failed write must leave no half-written library behind for a later start to load.
    EXPECT_FALSE (folder.getChildFile ("fill_patterns.json").existsAsFile());
}
