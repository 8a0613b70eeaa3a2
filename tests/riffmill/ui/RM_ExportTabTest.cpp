/*
 * Drives an RM_ExportTab directly, with its callbacks bound to the fixture's members instead of
 * the panel around it. The song and title callbacks feed generateChordPro, whose sheet then goes
 * to the sheet box, a file or the clipboard, so the save and copy tests generate first. Edited
 * lyrics travel the other way, out through applySectionLyrics. Results are read back from the
 * tab's status line, its boxes and the files written.
 */
#include "../../app/UiTestSupport.h"
#include "../model/ChordProTestSongs.h"

#include "app/Settings.h"
#include "riffmill/ui/RM_ExportTab.h"

namespace
{
using namespace riffmill;
using chordprotest::workedExample;

/** The tab over a song of the test's own, with a folder to save into. */
class ExportTabTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.deleteRecursively();
        folder.createDirectory();
        // The lambdas read the members when called, so a test can swap song or title between two
        // calls on the same tab.
        tab.getSong = [this] { return song; };
        tab.getTitle = [this] { return title; };
        tab.applySectionLyrics = [this] (int index, const juce::String& lyrics) { applied.add ({index, lyrics}); };
        // The answer is kept, not called, so a test can look at the file before it replies yes or
        // no.
        tab.askToReplaceFile = [this] (const juce::File& file, std::function<void (bool)> answer)
        {
            askedAbout = file;
            replaceAnswer = std::move (answer);
        };
    }

    void TearDown() override { folder.deleteRecursively(); }

    // Declared before the tab: members are built in order and destroyed in reverse, so JUCE is
    // running for the component's whole life.
    juce::ScopedJuceInitialiser_GUI gui;
    RM_ExportTab tab;
    Song song = workedExample();
    juce::String title = "Run";
    juce::Array<std::pair<int, juce::String>> applied;
    // Stays an empty File until the tab asks, which is how a test tells that no question came.
    juce::File askedAbout;
    std::function<void (bool)> replaceAnswer;
    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                            .getNonexistentChildFile ("zellbox-export-tab", {}, false);
};

TEST_F (ExportTabTest, GenerateEnablesTheOutputsAndAFailureKeepsTheLastSheet)
{
    EXPECT_FALSE (tab.getDownloadButton().isEnabled());
    EXPECT_FALSE (tab.getCopyButton().isEnabled());
    EXPECT_TRUE (tab.getChordProText().isEmpty());

    tab.generateChordPro();
    EXPECT_TRUE (tab.getChordProText().startsWith ("{title: Run}\n"));
    EXPECT_EQ (tab.getSheetBox().getText(), tab.getChordProText());
    EXPECT_TRUE (tab.getDownloadButton().isEnabled());
    EXPECT_TRUE (tab.getCopyButton().isEnabled());
    EXPECT_EQ (tab.getStatusLine().getText(), "ChordPro ready - Download .cho and import into ChordBook Pro / OnSong.");

    const auto generated = tab.getChordProText();
    // An empty song has no chords, so this generation fails. The message takes the sheet's place
    // in the box, while getChordProText still returns the earlier sheet.
    song = Song();
    tab.generateChordPro();
    EXPECT_EQ (tab.getSheetBox().getText(), "Add chords (and ideally lyrics) to at least one section first.");
    EXPECT_FALSE (tab.getDownloadButton().isEnabled());
    EXPECT_FALSE (tab.getCopyButton().isEnabled());
    EXPECT_EQ (tab.getChordProText(), generated);

    // Without a song callback the buttons do nothing.
    RM_ExportTab lonely;
    lonely.generateChordPro();
    lonely.loadLyricsFromSong();
    EXPECT_TRUE (lonely.getSheetBox().getText().isEmpty());
}

TEST_F (ExportTabTest, LoadAndApplyLyrics)
{
    tab.loadLyricsFromSong();
    EXPECT_EQ (tab.getLyricsBox().getText(), "[Verse]\nMorning light spills across the floor\nAnd we run\n\n");

    // Blank lines and outer spaces around the lyrics are dropped, and a heading that matches no
    // section is skipped: two headings go in, one change for section 0 comes out.
    tab.getLyricsBox().setText ("[Verse]\n\n  New words  \n\n[Chorus]\nNo such section\n");
    tab.applyLyrics();
    ASSERT_EQ (applied.size(), 1);
    EXPECT_EQ (applied[0].first, 0);
    EXPECT_EQ (applied[0].second, "New words");
    EXPECT_EQ (tab.getStatusLine().getText(), "1 section updated - now Generate ChordPro.");
}

TEST_F (ExportTabTest, SavingAddsTheEndingWithoutReplacingAFileUnasked)
{
    tab.generateChordPro();

    tab.saveChordProTo (folder.getChildFile ("Run"));
    const auto target = folder.getChildFile ("Run.cho");
    EXPECT_TRUE (target.existsAsFile());
    // The sheet in memory ends its lines with \n, the saved file with \r\n.
    EXPECT_TRUE (target.loadFileAsString().startsWith ("{title: Run}\r\n"));
    EXPECT_EQ (tab.getStatusLine().getText(), "Saved Run.cho");
    EXPECT_EQ (zell::settings::lastBrowseFolder(), folder);

    // The picked name had no ending; the file ".cho" makes of it already exists, so the tab asks.
    target.replaceWithText ("keep me");
    tab.saveChordProTo (folder.getChildFile ("Run"));
    EXPECT_EQ (askedAbout, target);
    ASSERT_TRUE (replaceAnswer != nullptr);
    replaceAnswer (false);
    EXPECT_EQ (target.loadFileAsString(), "keep me");

    // The refusal wrote nothing, so the file still exists and the tab has to ask again.
    tab.saveChordProTo (folder.getChildFile ("Run"));
    replaceAnswer (true);
    EXPECT_TRUE (target.loadFileAsString().startsWith ("{title: Run}"));

    // A name picked with its ending was already confirmed by the chooser.
    askedAbout = juce::File();
    tab.saveChordProTo (target);
    EXPECT_EQ (askedAbout, juce::File());
}

TEST_F (ExportTabTest, AWriteThatFailedSaysSo)
{
    tab.generateChordPro();
    // A folder holding the target's name makes the write fail even for root, whom file permissions
    // would not stop.
    folder.getChildFile ("Taken.cho").createDirectory();

    tab.saveChordProTo (folder.getChildFile ("Taken.cho"));
    EXPECT_TRUE (tab.getStatusLine().getText().startsWith ("Couldn't save Taken.cho - "));

    tab.saveChordProTo (folder.getChildFile ("missing/Sheet.cho"));
    EXPECT_TRUE (tab.getStatusLine().getText().startsWith ("Couldn't save Sheet.cho - "));
}

TEST_F (ExportTabTest, CopyPutsTheSheetOnTheClipboard)
{
    // On Linux the clipboard belongs to the display server, so this test needs one.
    UITEST_REQUIRE_DISPLAY();

    tab.generateChordPro();
    tab.copyChordPro();
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), tab.getChordProText());
    EXPECT_EQ (tab.getStatusLine().getText(), "Copied .cho to the clipboard.");
}
} // namespace
