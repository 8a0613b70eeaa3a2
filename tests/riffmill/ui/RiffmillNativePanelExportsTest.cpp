#include "app/DataFolder.h"
#include "app/Settings.h"
#include "app/Toast.h"
#include "riffmill/engine/SongRenderer.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/model/SongJson.h"
#include "riffmill/ui/ChordExportRules.h"
#include "riffmill/ui/RiffmillMenuBarModel.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/SectionRow.h"

#include "../../engine/EngineTestSupport.h"
#include "PanelMenuFixture.h"

#include <unistd.h>

namespace
{
/** The panel with its menu bar; its alerts, file drags, replace questions and project ties are caught. */
class PanelExportsTest : public paneltest::PanelWithMenuTest
{
protected:
    void SetUp() override
    {
        PanelWithMenuTest::SetUp();

        if (IsSkipped())
            return;

        panel->showWarningAlert = [this] (const juce::String& title, const juce::String& message)
        { warnings.add (title + ": " + message); };
        panel->startFileDrag = [this] (const juce::File& file) { dragged.add (file); };
        panel->askReplaceFile = [this] (const juce::File& target, std::function<void()> replace)
        {
            asked.add (target);
            pendingReplace = std::move (replace);
        };
        panel->onSketchJoinsProject = [this] { ++joins; };

        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("zellbox-panel-exports", {}, false);
        folder.createDirectory();
    }

    void TearDown() override
    {
        PanelWithMenuTest::TearDown();
        folder.deleteRecursively();
    }

    juce::StringArray rowNames() const { return panel->sectionRowNames(); }

    juce::String songJson() { return juce::JSON::toString (riffmill::songToVar (panel->currentSong())); }

    /** The text of the ticked item among ids from..to of a menu and its submenus ("" when none is ticked). */
    juce::String tickedIn (int menuIndex, int from, int to)
    {
        const auto built = menu->getMenuForIndex (menuIndex, {});

        for (juce::PopupMenu::MenuItemIterator items (built, true); items.next();)
            if (const auto& item = items.getItem(); item.isTicked && item.itemID >= from && item.itemID <= to)
                return item.text;

        return {};
    }

    static juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }

    juce::File folder;
    juce::StringArray warnings;
    juce::Array<juce::File> dragged, asked;
    std::function<void()> pendingReplace;
    int joins = 0;
};
} // namespace

// A click on "Chords to BiaB" puts the song text on the clipboard and confirms it in the status line and a toast; a
// drag writes the chord-marker file into the temp folder's "Zellbox" and drags that file out.
TEST_F (PanelExportsTest, TheBiabButtonCopiesTheTextAndDragsTheChordMarkerFile)
{
    const auto song = panel->currentSong();
    const auto expected = riffmill::biabSongText (song, {}, riffmill::renderSong (song));
    ASSERT_TRUE (expected.text.isNotEmpty());

    zell::Toast::deleteAllLiveToasts();
    juce::SystemClipboard::copyTextToClipboard ("before");
    panel->getBiabButton().onClick();
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), expected.text);
    EXPECT_EQ (panel->getStatusLabel().getText(), expected.confirmation);
    EXPECT_TRUE (expected.confirmation.startsWith ("Copied \"Riffmill song\": C, 4/4, 100 BPM, 4 bars."))
        << expected.confirmation;
    ASSERT_EQ (zell::Toast::liveToasts().size(), 1);

    panel->getBiabButton().onDragOut();
    ASSERT_EQ (dragged.size(), 1);
    const auto file = zell::tempFolder().getChildFile ("Zellbox").getChildFile ("song-ChordMarkers.mid");
    EXPECT_EQ (dragged[0], file);
    EXPECT_EQ (bytesOf (file), panel->buildChordMarkerMidi());
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories |
                                                                juce::File::ignoreHiddenFiles),
               1);

    // Without chords the status line says so and nothing is copied or dragged.
    auto* row = panel->getSectionRows()[0];
    row->section.chords.clear();
    row->section.muted = true;
    panel->getBiabButton().onClick();
    EXPECT_EQ (panel->getStatusLabel().getText(), "No chords to copy yet (or every lane is off).");
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), expected.text);
    panel->getBiabButton().onDragOut();
    EXPECT_EQ (panel->getStatusLabel().getText(), "No chords to send yet (or every lane is off).");
    EXPECT_EQ (dragged.size(), 1);
}

// The chooser's answer: ".txt" becomes ".mid"; a ".mid" file that the chooser did not warn about is replaced only
// after the question; a file that cannot be written says so and leaves what stood there.
TEST_F (PanelExportsTest, TheChosenFileGetsMidAsksBeforeReplacingAndReportsAFailedWrite)
{
    const auto bytes = panel->buildChordMarkerMidi();
    ASSERT_FALSE (bytes.isEmpty());

    panel->saveChosenMidiFile (folder.getChildFile ("song.txt"), bytes);
    EXPECT_FALSE (folder.getChildFile ("song.txt").exists());
    EXPECT_EQ (bytesOf (folder.getChildFile ("song.mid")), bytes);
    EXPECT_TRUE (asked.isEmpty());
    EXPECT_EQ (zell::settings::lastBrowseFolder(), folder);

    const auto old = folder.getChildFile ("old.mid");
    ASSERT_TRUE (old.replaceWithText ("old"));
    panel->saveChosenMidiFile (folder.getChildFile ("old.txt"), bytes);
    ASSERT_EQ (asked.size(), 1);
    EXPECT_EQ (asked[0], old);
    EXPECT_EQ (old.loadFileAsString(), "old") << "nothing is written before the answer";
    pendingReplace();
    EXPECT_EQ (bytesOf (old), bytes);

    // The name chosen as it stands: the chooser asked already.
    panel->saveChosenMidiFile (old, juce::MemoryBlock ("new", 3));
    EXPECT_EQ (asked.size(), 1);
    EXPECT_EQ (old.loadFileAsString(), "new");

    // A folder standing at the target cannot be written over.
    const auto blocked = folder.getChildFile ("blocked.mid");
    ASSERT_TRUE (blocked.getChildFile ("inside.txt").create());
    panel->saveChosenMidiFile (blocked, bytes);
    EXPECT_TRUE (panel->getStatusLabel().getText().startsWith ("Couldn't write " + blocked.getFullPathName()))
        << panel->getStatusLabel().getText();
    EXPECT_TRUE (blocked.getChildFile ("inside.txt").existsAsFile());

    // A read-only folder keeps its old file (root writes anywhere, so only another user sees this).
    if (geteuid() != 0)
    {
        const auto locked = folder.getChildFile ("locked");
        ASSERT_TRUE (locked.getChildFile ("kept.mid").replaceWithText ("kept"));
        ASSERT_TRUE (locked.setReadOnly (true, false));
        panel->getStatusLabel().setText ({}, juce::dontSendNotification);
        panel->saveChosenMidiFile (locked.getChildFile ("kept.mid"), bytes);
        EXPECT_TRUE (panel->getStatusLabel().getText().startsWith ("Couldn't write"))
            << panel->getStatusLabel().getText();
        EXPECT_EQ (locked.getChildFile ("kept.mid").loadFileAsString(), "kept");
        locked.setReadOnly (false, false);
    }
}

// The project's chords: the song the band plays, the notice about the project's meter (the guard's toast stays
// away), cut time for 2/2, and the sketch joining the project.
TEST_F (PanelExportsTest, ProjectChordsBecomeTheScratchSketchWithTheMeterNotice)
{
    struct Case
    {
        int beats;
        bool compound;
        int numerator, denominator, later;
        int beatsAfter;
        bool cutTime;
        const char* notice; ///< "" none, else a text the notice starts with
    };

    const Case cases[] = {
        {5, false, 5, 4, 0, 4, false, "Riffmill - time signature: Your project is in 5/4."},
        {3, true, 6, 8, 0, 3, false, ""},
        {6, true, 12, 8, 0, 6, false, ""},
        {3, true, 3, 8, 0, 3, false, "Riffmill - time signature: Your project is in 3/8."},
        {4, false, 2, 2, 0, 4, true, ""},
        {4, false, 4, 4, 2, 4, false,
         "Riffmill - time signature: Your project also changes meter 2 times - Riffmill follows only the first one "
         "(4/4)."},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.numerator) + "/" + juce::String (c.denominator));
        warnings.clear();
        zell::Toast::deleteAllLiveToasts();
        const auto joinsBefore = joins;

        panel->importChordsFromDaw ({"Verse"}, {"Am7 D", "G C"}, 96, c.beats, c.compound, c.numerator, c.denominator,
                                    c.later);

        // The sketch holds work now, so the next import asks first.
        if (auto* ask = question())
        {
            EXPECT_EQ (ask->getName(), "Unsaved sketch");
            ask->exitModalState (2);
            settle();
        }

        const auto& song = panel->getState().song;
        EXPECT_EQ (rowNames(), juce::StringArray ({"Verse", "Section 2"}));
        EXPECT_EQ (song.key, "A");
        EXPECT_EQ (song.mode, "minor");
        EXPECT_EQ (song.bpm, 96);
        EXPECT_EQ (song.player, 1);
        EXPECT_EQ (song.beatsPerBar, c.beatsAfter);
        EXPECT_EQ (song.cutTime, c.cutTime);
        EXPECT_EQ (panel->getState().sketchName, "");
        EXPECT_TRUE (panel->getState().scratchHasWork);
        EXPECT_FALSE (panel->getSongState().history.canUndo());
        EXPECT_FALSE (panel->getSongState().meterNoticeMuted);
        EXPECT_EQ (joins, joinsBefore + 1);
        EXPECT_TRUE (zell::Toast::liveToasts().isEmpty());

        if (*c.notice == 0)
            EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("\n");
        else
            EXPECT_TRUE (warnings.size() == 1 && warnings[0].startsWith (c.notice)) << warnings.joinIntoString ("\n");

        // What was imported is on disk as the scratch sketch.
        EXPECT_TRUE (riffmill::scratchSketchFile().loadFileAsString().contains ("Section 2"));
    }
}

// Cancel in the keep-or-discard question drops the import with its notice; chord lines without a chord leave the
// shown sketch as it was (no cut time, no save, not tied to the project), though the notice still shows.
TEST_F (PanelExportsTest, CancelAndUnusableLinesLeaveTheSketchAsItWas)
{
    panel->addSection ("Bridge");
    panel->saveSketch();
    joins = 0;
    const auto scratch = riffmill::scratchSketchFile();
    const auto fileBefore = bytesOf (scratch);
    const auto songBefore = songJson();

    panel->importChordsFromDaw ({"Verse"}, {"C G"}, 120, 4, false, 5, 4, 0);
    auto* ask = question();
    ASSERT_NE (ask, nullptr);
    ask->exitModalState (0);
    settle();
    EXPECT_EQ (songJson(), songBefore);
    EXPECT_EQ (bytesOf (scratch), fileBefore);
    EXPECT_TRUE (warnings.isEmpty());
    EXPECT_EQ (joins, 0);

    panel->getState().scratchHasWork = false;
    panel->importChordsFromDaw ({"Verse"}, {"", "  "}, 120, 4, false, 2, 2, 1);
    ASSERT_EQ (question(), nullptr);
    EXPECT_EQ (songJson(), songBefore);
    EXPECT_FALSE (panel->getState().song.cutTime);
    EXPECT_EQ (bytesOf (scratch), fileBefore);
    EXPECT_EQ (joins, 0);
    EXPECT_EQ (warnings.size(), 1);
    EXPECT_FALSE (panel->getSongState().meterNoticeMuted);
}

// "aaba" beside an A appends A 2, A 3, B, A 4 after the last row, and one Undo takes all four away.
TEST_F (PanelExportsTest, ASongStructureIsAppendedAsOneUndoStep)
{
    panel->addSection ("A");
    panel->setCurrentPartRow (panel->getSectionRows()[0]);
    const auto steps = panel->getSongState().history.undoCount();

    menu->menuItemSelected (RiffmillMenuBarModel::firstSongStructure + 2, 1);
    EXPECT_EQ (rowNames(), juce::StringArray ({"Verse", "A", "A 2", "A 3", "B", "A 4"}));
    EXPECT_EQ (panel->getSongState().history.undoCount(), steps + 1);
    EXPECT_EQ (panel->getSectionRows()[4]->section.chords[0].note, "A");
    EXPECT_EQ (panel->getSectionRows()[4]->section.chords[0].quality, "min");
    EXPECT_EQ (panel->getPartBox().getNumItems(), 7);

    panel->undo();
    EXPECT_EQ (rowNames(), juce::StringArray ({"Verse", "A"}));

    panel->addSongStructure ("rondo");
    EXPECT_EQ (rowNames(), juce::StringArray ({"Verse", "A"}));

    menu->menuItemSelected (RiffmillMenuBarModel::addSection, 1);
    EXPECT_EQ (rowNames().size(), 3);
    EXPECT_TRUE (rowNames().contains ("Section"));
}

// The Song menu ticks the effective ending, the intro and the count-in level; its choices set them without an undo
// step or the scratch sketch's mark, and the count-in level is stored as a number in the settings file.
TEST_F (PanelExportsTest, TheSongOptionsAreTickedAndSetWithoutUndo)
{
    auto& song = panel->getState().song;
    song.endingStyle = {};
    song.addEnding = true;
    EXPECT_EQ (tickedIn (2, 20, 24), "Hold (ring out)");
    song.addEnding = false;
    EXPECT_EQ (tickedIn (2, 20, 24), "None");

    for (const auto& [level, text] :
         {std::pair{85, "Medium"}, {86, "Full"}, {55, "Soft"}, {21, "Soft"}, {20, "Very soft"}, {50, "Soft"}})
    {
        panel->getSongState().countInLevel = level;
        EXPECT_EQ (tickedIn (2, 40, 43), text) << level;
    }

    EXPECT_EQ (tickedIn (2, 30, 35), "Stick count (1-2-3-4)");
    const auto steps = panel->getSongState().history.undoCount();
    panel->getState().scratchHasWork = false;

    // As a style's sound sets it: the user's mark stays clear.
    panel->setEndingStyle ("button", false);
    EXPECT_EQ (tickedIn (2, 20, 24), "Button (short stinger)");
    EXPECT_FALSE (song.endingChosen);

    menu->menuItemSelected (23, 2);
    EXPECT_EQ (song.endingStyle, "fade");
    EXPECT_TRUE (song.endingChosen);
    EXPECT_EQ (tickedIn (2, 20, 24), "Fade out");

    menu->menuItemSelected (34, 2);
    EXPECT_EQ (panel->getSongState().introStyle, "swell");
    EXPECT_TRUE (panel->getSongState().introChosen);
    EXPECT_EQ (tickedIn (2, 30, 35), "Cymbal swell");

    menu->menuItemSelected (RiffmillMenuBarModel::fullVoicings, 2);
    EXPECT_TRUE (song.arranger);
    EXPECT_TRUE (panel->getFullVoicingsToggle().getToggleState());
    EXPECT_EQ (tickedIn (2, 1, 1), "Full chord voicings");

    menu->menuItemSelected (42, 2);
    EXPECT_EQ (panel->getSongState().countInLevel, 45);
    panel->setCountInLevel (150);
    EXPECT_EQ (panel->getSongState().countInLevel, 100);
    panel->setCountInLevel (50);

    EXPECT_EQ (panel->getSongState().history.undoCount(), steps);
    EXPECT_FALSE (panel->getState().scratchHasWork);

    juce::String stored;
    ASSERT_EQ (engine::test::runPython (R"(
import sys, xml.etree.ElementTree as t
print([float(e.get('val')) for e in t.parse(sys.argv[1]).getroot() if e.get('name') == 'rmCountInLevel'])
)",
                                        {zell::settings::settingsFile().getFullPathName()}, stored),
               0)
        << stored;
    EXPECT_EQ (stored.trim(), "[50.0]");
}
