/*
 * Checks how a panel row shows and edits one song section, starting with the plain layout and
 * drop-index functions and going on to real rows inside a RiffmillNativePanel. The fixture loads a
 * song through show(), which rebuilds the rows; the tests then drive a row's controls directly and
 * read the result from the row, the panel's state or the stored song. Alerts are caught in a
 * string list. Combo box changes are sent synchronously, so their effect can be read on the next
 * line without running a message loop.
 */
#include "riffmill/model/ModelHost.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/SectionRow.h"

#include "../../engine/EngineTestSupport.h"
#include "../model/ModelTestHost.h"

#include <gtest/gtest.h>

namespace
{
riffmill::Chord chordOf (double bars)
{
    riffmill::Chord chord;
    chord.barFraction = bars;
    return chord;
}

// The name is stored as the section's id, which the tests later read back as the row name and the
// current part. An empty chord list gives a section without chords.
riffmill::Section sectionOf (const juce::String& name, std::initializer_list<double> chordBars, int repeats = 1)
{
    riffmill::Section section;
    section.id = name;
    section.repeats = repeats;

    for (auto bars : chordBars)
        section.chords.add (chordOf (bars));

    return section;
}

class SectionRowTest : public ::testing::Test
{
protected:
    // The panel is made in the body, once host and gui exist. Each alert becomes one "title:
    // message" string, so a test can check both the wording and how many were raised.
    SectionRowTest()
    {
        panel = std::make_unique<RiffmillNativePanel>();
        panel->showInfoAlert = [this] (const juce::String& title, const juce::String& message)
        { alerts.add (title + ": " + message); };
    }

    // Assigning an empty song first drops whatever an earlier song had set. Rows match the
    // sections only after rebuildFromSong(), so a test calls this before row().
    void show (juce::Array<riffmill::Section> sections)
    {
        panel->getState().song = {};
        panel->getState().song.sections = sections;
        panel->rebuildFromSong();
    }

    // Looks the row up again on every call, so an index stays usable after rows were moved or
    // removed. It must belong to an existing row, because the pointer is dereferenced directly.
    RiffmillNativePanel::SectionRow& row (int index) { return *panel->getSectionRows()[index]; }

    /** Drags a row by its handle to a y in the section area and lets go. */
    void dragRow (int index, int contentY)
    {
        // Begin, move and end belong in this order: the move supplies the position that the end
        // acts on. Only y matters to the callers, so x stays at 20.
        panel->beginRowDrag (row (index));
        panel->dragRowTo ({20, contentY});
        panel->endRowDrag();
    }

    // Declaration order matters: gui starts JUCE before the constructor body makes the panel, and
    // since members are destroyed in reverse, the panel goes before gui and host.
    riffmill::test::ModelTestHost host;
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<RiffmillNativePanel> panel;
    juce::StringArray alerts;
};
} // namespace

TEST (SectionRowLayout, ChordPlacesWrapAndSetTheHeight)
{
    // Chords are 78 wide with gaps of 6, inside margins of 10. At width 200 the third would span
    // 178 to 256, past the right limit of 190, so it wraps to y = 80, one 30-pixel line plus 6
    // further down. The add button (94 to 182) still fits beside it, and the height is 80 + 30 +
    // 10 = 120.
    const auto narrow = riffmill::layoutSectionRow (200, 3);
    ASSERT_EQ (narrow.chords.size(), 3u);
    EXPECT_EQ (narrow.chords[0], juce::Rectangle<int> (10, 44, 78, 30));
    EXPECT_EQ (narrow.chords[1], juce::Rectangle<int> (94, 44, 78, 30));
    EXPECT_EQ (narrow.chords[2], juce::Rectangle<int> (10, 80, 78, 30));
    EXPECT_EQ (narrow.addChord, juce::Rectangle<int> (94, 80, 88, 30));
    EXPECT_EQ (narrow.height, 120);
    // The top strip gets only what is left: the name is cut and Duplicate and Remove get nothing.
    EXPECT_EQ (narrow.name.getRight(), 190);
    EXPECT_TRUE (narrow.remove.isEmpty());

    // Without chords the add button takes the first chord's place, and one line gives 44 + 30 + 10
    // = 84. Remove ends at the right margin and is 72 wide, with Duplicate 6 pixels to its left.
    const auto empty = riffmill::layoutSectionRow (900, 0);
    EXPECT_EQ (empty.addChord.getPosition(), juce::Point<int> (10, 44));
    EXPECT_EQ (empty.height, 84);
    EXPECT_EQ (empty.remove.getRight(), 890);
    EXPECT_EQ (empty.duplicate.getRight(), 890 - 72 - 6);

    // Too narrow for one chord: the first one starts a new line too.
    EXPECT_EQ (riffmill::layoutSectionRow (90, 1).chords[0].getY(), 80);
}

TEST (SectionRowLayout, DropIndexAndMoveTarget)
{
    // A drop index names a gap between rows, from 0 before the first to 3 after the last. The
    // height 160 lies just past the second row's middle (158), so it gives gap 2.
    const std::vector<juce::Range<int>> rows{{0, 100}, {108, 208}, {216, 316}};
    EXPECT_EQ (riffmill::rowDropIndexFor (rows, 10), 0);
    EXPECT_EQ (riffmill::rowDropIndexFor (rows, 160), 2);
    EXPECT_EQ (riffmill::rowDropIndexFor (rows, 900), 3);
    EXPECT_EQ (riffmill::rowDropIndexFor ({}, 5), 0);

    // Arguments are the row's index, the drop gap and the row count; the result is the index after
    // the move. Gaps 0 and 1 both touch row 0 and leave it there. Gap 3 gives 2, because taking
    // the row out first shifts the later ones down by one.
    EXPECT_EQ (riffmill::rowMoveTarget (0, 0, 3), 0);
    EXPECT_EQ (riffmill::rowMoveTarget (0, 1, 3), 0);
    EXPECT_EQ (riffmill::rowMoveTarget (0, 3, 3), 2);
    EXPECT_EQ (riffmill::rowMoveTarget (2, 0, 3), 0);
}

TEST_F (SectionRowTest, TempoEditorClampsAndBlankFollowsTheSong)
{
    show ({sectionOf ("Verse", {1})});
    auto& verse = row (0);

    struct Case
    {
        const char* typed;
        int stored;
        const char* shown;
    };

    // Typed tempos are held to 20 to 300 and the editor is rewritten with the stored value. A
    // blank is stored as -1 and stays blank instead of being clamped to 20.
    for (const auto& c : {Case{"5", 20, "20"}, Case{"999", 300, "300"}, Case{"", -1, ""}, Case{"128", 128, "128"}})
    {
        SCOPED_TRACE (c.typed);
        verse.tempoEditor.setText (c.typed);
        verse.commitTempo();
        EXPECT_EQ (verse.section.bpm, c.stored);
        EXPECT_EQ (verse.tempoEditor.getText(), c.shown);
    }

    // Text inserted at the caret passes the editor's input filter, which setText() above does not,
    // so this is the way to check the limit of three characters.
    verse.tempoEditor.clear();
    verse.tempoEditor.insertTextAtCaret ("1234x");
    EXPECT_EQ (verse.tempoEditor.getText(), "123");
}

TEST_F (SectionRowTest, MeterBoxWritesAndShowsTheSectionsMeter)
{
    show ({sectionOf ("Verse", {1})});

    struct Case
    {
        int id, beats, compound, cutTime;
    };

    // Each case pairs a menu id with the three fields it writes. Id 22 is the one with cut time
    // set, and id 1 writes -1 to all three, leaving the section without a meter of its own.
    for (const auto& c :
         {Case{22, 4, 0, 1}, Case{6, 3, 1, 0}, Case{12, 6, 1, 0}, Case{3, 3, 0, 0}, Case{1, -1, -1, -1}})
    {
        SCOPED_TRACE (c.id);
        row (0).meterBox.setSelectedId (c.id, juce::sendNotificationSync);
        const auto& s = row (0).section;
        EXPECT_EQ (std::tuple (s.beatsPerBar, s.compound, s.cutTime), std::tuple (c.beats, c.compound, c.cutTime));

        // A row built again from the stored fields shows the same item.
        RiffmillNativePanel::SectionRow again (*panel, s);
        EXPECT_EQ (again.meterBox.getSelectedId(), c.id);
    }

    // Six beats that are not compound match none of the menu's meters, so the box falls back to
    // showing 4/4.
    auto oddSix = sectionOf ("Odd", {1});
    oddSix.beatsPerBar = 6;
    oddSix.compound = 0;
    RiffmillNativePanel::SectionRow odd (*panel, oddSix);
    EXPECT_EQ (odd.meterBox.getText(), "4/4");
}

TEST_F (SectionRowTest, BarLabelsNumberTheRowsByTheirLengths)
{
    auto empty = sectionOf ("Break", {}, 2);
    show ({sectionOf ("Intro", {0.5, 0.5, 1}), sectionOf ("Verse", {1, 1, 0.25}, 2), empty, sectionOf ("End", {1})});

    // Intro: 2 bars from 1; Verse: 2.25 shows 3, played twice from 3; the empty one numbers 4 bars a pass.
    EXPECT_EQ (row (0).barLabel.getText(), "bar 1  (2 bars)");
    // The label rounds the length of 2.25 up to 3, but numbering uses the real length: two passes
    // take 4.5 bars from bar 3, which puts the next row at 8. That row's 4 bars, played twice, put
    // the last one at 16.
    EXPECT_EQ (row (1).barLabel.getText(), "bar 3  (3 bars)");
    EXPECT_EQ (row (2).barLabel.getText(), "bar 8  (1 bar)");
    EXPECT_EQ (row (3).barLabel.getText(), "bar 16  (1 bar)");

    // Rows stack 8 pixels apart.
    EXPECT_EQ (row (1).getY(), row (0).getBottom() + 8);

    // Renumbered at once when the repeats change.
    row (1).repeatsBox.setSelectedId (1, juce::sendNotificationSync);
    // With a single pass the verse ends at 3 + 2.25 = 5.25, so the next row starts at bar 5.
    EXPECT_EQ (row (2).barLabel.getText(), "bar 5  (1 bar)");
}

TEST_F (SectionRowTest, RowDragMovesOnlyWhenDroppedElsewhere)
{
    show ({sectionOf ("A", {1}), sectionOf ("B", {1}), sectionOf ("C", {1})});
    const auto names = [this] { return panel->sectionRowNames().joinIntoString (","); };

    // Dropping a row on itself gives gap 0, and dropping it on the upper part of the next row
    // gives gap 1. Both mean no move for row 0.
    dragRow (0, row (0).getY() + 5);
    EXPECT_EQ (names(), "A,B,C");
    dragRow (0, row (1).getY() + 5);
    EXPECT_EQ (names(), "A,B,C");

    dragRow (0, row (2).getBottom() + 50);
    EXPECT_EQ (names(), "B,C,A");
    EXPECT_EQ (panel->currentSong().sections[2].id, "A");
    // After the drop no trace of the drag may remain: -1 stands for no drop gap and no drop line.
    EXPECT_EQ (panel->getSongState().rowDropIndex, -1);
    EXPECT_EQ (panel->getSectionsContent().dropLineY, -1);
    EXPECT_EQ (panel->getDraggedRow(), nullptr);
}

TEST_F (SectionRowTest, RemovingTheCurrentPartsRowGoesBackToTheWholeSong)
{
    show ({sectionOf ("A", {1}), sectionOf ("B", {1})});
    panel->setCurrentPartRow (&row (1));
    ASSERT_EQ (panel->getSongState().currentPart, "B");

    // The row being removed is also the current part, so the panel has to let go of its pointer to
    // it. An empty part name stands for the whole song.
    panel->removeSectionRow (row (1));
    EXPECT_EQ (panel->getSongState().currentPart, "");
    EXPECT_EQ (panel->getCurrentPartRow(), nullptr);
    EXPECT_EQ (panel->getPartBox().getText(), "Whole song");

    panel->removeSectionRow (row (0));
    EXPECT_TRUE (panel->getSectionRows().isEmpty());
    EXPECT_TRUE (panel->currentSong().sections.isEmpty());
}

TEST_F (SectionRowTest, AClickOnTheCurrentRowReturnsToTheWholeSong)
{
    show ({sectionOf ("A", {1}), sectionOf ("B", {1})});
    // Calls mouseDown() on the row itself, so no window or hit test is involved. The event
    // describes a single click without a drag, with the row as both its component and its origin.
    const auto click = [this] (int index)
    {
        auto& r = row (index);
        const juce::Point<float> at{5.0f, 5.0f};
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(),
                                      juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &r, &r,
                                      juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
        r.mouseDown (event);
    };

    click (1);
    EXPECT_EQ (panel->getPartBox().getText(), "B");
    click (1);
    EXPECT_EQ (panel->getPartBox().getText(), "Whole song");
    EXPECT_EQ (panel->getCurrentPartRow(), nullptr);
}

TEST_F (SectionRowTest, ADroppedGrooveBecomesAUserPatternAndTheSectionsDrums)
{
    show ({sectionOf ("Verse", {1})});
    const auto folder = riffmill::modelDataFolder();
    const auto groove = folder.getChildFile ("Groove.mid");
    const auto quiet = folder.getChildFile ("Keys.mid");
    // The script below writes 480 ticks a beat, so a 4/4 bar is 1920 ticks. MIDI messages carry
    // the time since the previous one, which is why the events are sorted and their ticks
    // subtracted. Channel 9, counted from 0, is the General MIDI drum channel.
    juce::String output;

    // Kick on 1 and 3, snare (38) on 2 and 4, eighth hats, a conga, a note of no drum and a kick in bar 2.
    ASSERT_EQ (engine::test::runPython (R"(
import sys, mido
def write(path, notes):
    f = mido.MidiFile(ticks_per_beat=480)
    t = mido.MidiTrack(); f.tracks.append(t)
    events = sorted([(tick, 'note_on', n, 100) for tick, n in notes] + [(tick + 60, 'note_off', n, 0) for tick, n in notes])
    now = 0
    for tick, kind, n, v in events:
        t.append(mido.Message(kind, note=n, velocity=v, channel=9, time=tick - now)); now = tick
    f.save(path)
write(sys.argv[1], [(0, 36), (960, 36), (480, 38), (1440, 38), (1920, 36), (720, 63)] + [(i * 240, 42) for i in range(8)])
write(sys.argv[2], [(0, 90), (480, 95)])
)",
                                        {groove.getFullPathName(), quiet.getFullPathName()}, output),
               0)
        << output;

    // Notes 90 and 95 lie outside the GM drum notes, so the import must raise one alert and change
    // neither the user library nor the section.
    row (0).filesDropped ({quiet.getFullPathName()}, 0, 0);
    EXPECT_EQ (alerts,
               juce::StringArray (
                   "Import drum groove: No drums found in that MIDI file (its first bar has no GM drum notes)."));
    EXPECT_TRUE (panel->getLibraryState().user.drums.isEmpty());
    EXPECT_TRUE (row (0).section.lanePatterns.drums.isEmpty());

    // A file of another type is ignored without an alert, as the count of 1 further down confirms.
    // One MIDI file among those dragged is enough to show interest, whatever the case of its
    // extension.
    row (0).filesDropped ({"/nowhere/notes.txt"}, 0, 0);
    EXPECT_FALSE (row (0).isInterestedInFileDrag ({"/a/b.wav"}));
    EXPECT_TRUE (row (0).isInterestedInFileDrag ({"/a/b.wav", "/a/B.MIDI"}));

    // The second import of the same file must not replace the first pattern: it is saved as
    // "Groove 2", and the section uses that newest one.
    row (0).filesDropped ({groove.getFullPathName()}, 0, 0);
    row (0).filesDropped ({groove.getFullPathName()}, 0, 0);
    EXPECT_EQ (alerts.size(), 1);
    EXPECT_EQ (row (0).section.lanePatterns.drums, "Groove 2");
    EXPECT_EQ (row (0).patternsButton.getButtonText(), "Patterns *");

    // Pattern names count case: a file named apart only by case keeps its own name.
    const auto shouted = folder.getChildFile ("GROOVE.mid");
    ASSERT_TRUE (groove.copyFileTo (shouted));
    row (0).filesDropped ({shouted.getFullPathName()}, 0, 0);
    EXPECT_EQ (row (0).section.lanePatterns.drums, "GROOVE");

    ASSERT_EQ (engine::test::runPython (R"(
import sys, json
patterns = json.load(open(sys.argv[1], encoding='utf-8'))
print(json.dumps([[p['name'], p['kick'], p['snare'], p['hat'], p['openHat'], p.get('perc')] for p in patterns]))
)",
                                        {folder.getChildFile ("drum_patterns.json").getFullPathName()}, output),
               0)
        << output;

    // A step is a sixteenth, 120 ticks: kicks at 0 and 960 become 0 and 8, snares at 480 and 1440
    // become 4 and 12, and the conga (63) at 720 becomes 6. The kick at 1920 starts bar 2 and is
    // left out.
    const auto expected = juce::String (R"(["Groove", [0, 8], [4, 12], [0, 2, 4, 6, 8, 10, 12, 14], [], {"63": [6]}])");
    EXPECT_EQ (output.trim(), "[" + expected + ", " + expected.replace ("\"Groove\"", "\"Groove 2\"") + ", " +
                                  expected.replace ("\"Groove\"", "\"GROOVE\"") + "]");
}
