#include "../../app/UiTestSupport.h"

#include "app/Toast.h"
#include "riffmill/model/ChartImport.h"
#include "riffmill/model/SketchFiles.h"
#include "riffmill/ui/ChartEditWindow.h"
#include "riffmill/ui/LyricsPromptWindow.h"
#include "riffmill/ui/PasteChordsWindow.h"
#include "riffmill/ui/RiffmillMenuBarModel.h"
#include "riffmill/ui/RiffmillNativePanel.h"
#include "riffmill/ui/SectionRow.h"

#include "../../engine/EngineTestSupport.h"
#include "../../platform/X11TestDisplay.h"
#include "../model/ModelTestHost.h"
#include "PanelMenuFixture.h"

namespace
{
/** The panel with its menu bar, and its rows read back. */
class TextWindowsTest : public paneltest::PanelWithMenuTest
{
protected:
    /** Each row's section as "name:chords:lyrics", chords by their roots. */
    juce::StringArray rows() const
    {
        juce::StringArray out;

        for (auto* row : panel->getSectionRows())
        {
            juce::String roots;

            for (const auto& chord : row->section.chords)
                roots << chord.note;

            out.add (row->section.id + ":" + roots + ":" + row->section.lyrics);
        }

        return out;
    }
};

const char* const lyricsOnlyChart = "Verse\nnew words here\n\nChorus\nsing it loud";
} // namespace

// "Paste Chords..." twice keeps one window whose chooser follows the rows; with the toggle on the chooser is off,
// its label is drawn in the dark outline colour and Import sends the whole text to the whole-song import, whose new
// sections the chooser then offers; with it off the chords go into the chosen row.
TEST_F (TextWindowsTest, PasteChordsKeepsOneWindowAndImportsIntoARowOrTheWholeSong)
{
    menu->menuItemSelected (RiffmillMenuBarModel::pasteChords, 1);
    auto* window = panel->getPasteChordsWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Paste Chords");
    EXPECT_TRUE (window->isVisible());
    auto& paste = window->getPanel();
    EXPECT_EQ (paste.getSectionChooser().getNumItems(), 1);

    panel->addSection ("Bridge");
    menu->menuItemSelected (RiffmillMenuBarModel::pasteChords, 1);
    EXPECT_EQ (panel->getPasteChordsWindow(), window);
    ASSERT_EQ (paste.getSectionChooser().getNumItems(), 2);
    EXPECT_EQ (paste.getSectionChooser().getItemText (1), "Bridge");

    paste.getSectionChooser().setSelectedItemIndex (1, juce::dontSendNotification);
    paste.setChordText ("C Am F G");
    paste.getImportButton().triggerClick();
    settle();
    EXPECT_TRUE (paste.getStatus().startsWith ("Imported 4 chords into Bridge")) << paste.getStatus();
    EXPECT_EQ (rows()[1], "Bridge:CAFG:");

    const auto labelPixels = [&paste] (juce::Colour colour)
    {
        auto image = uitest::blankImage (paste.getWidth(), paste.getHeight());
        {
            juce::Graphics g (image);
            paste.paintEntireComponent (g, false);
        }
        return uitest::countPixelsNear (image, paste.getSectionLabel().getBounds(), colour, 0);
    };
    const juce::Colour darkOutline (0xff121317), dimText (0xff97a0ab);
    EXPECT_GT (labelPixels (dimText), 0);

    paste.getWholeSongToggle().setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE (paste.getSectionChooser().isEnabled());
    EXPECT_GT (labelPixels (darkOutline), 0);
    EXPECT_EQ (labelPixels (dimText), 0);

    paste.setChordText ("Intro\n| D | A |\nChorus\nG D");
    paste.getImportButton().triggerClick();
    settle();
    EXPECT_TRUE (paste.getStatus().startsWith ("Imported 2 sections, 4 chords.")) << paste.getStatus();
    EXPECT_EQ (rows(), juce::StringArray ({"Intro:DA:", "Chorus:GD:"}));
    EXPECT_EQ (paste.getSectionChooser().getItemText (0), "Intro");
    panel->undo();
    EXPECT_EQ (rows().size(), 2) << "one undo step takes the whole song back";
    EXPECT_EQ (rows()[1], "Bridge:CAFG:");

    // Closing deletes the window after its callback, without writing the sketch.
    const auto scratch = riffmill::scratchSketchFile();
    const auto before = scratch.loadFileAsString();
    window->closeButtonPressed();
    EXPECT_EQ (panel->getPasteChordsWindow(), nullptr);
    settle();
    EXPECT_EQ (scratch.loadFileAsString(), before);
}

// The chart window shows the song's chart at every opening, except over text typed there and not yet imported.
TEST_F (TextWindowsTest, ReopeningTheChartShowsTheSongsChartButKeepsTypedText)
{
    panel->getState().song.chart = "Verse\nC G\nfirst";
    menu->menuItemSelected (RiffmillMenuBarModel::importChart, 2);
    auto* window = panel->getChartWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Song Chart");
    auto& chart = window->getPanel();
    EXPECT_EQ (chart.getChartText(), "Verse\nC G\nfirst");

    panel->getState().song.chart = "Verse\nF C\nsecond";
    panel->openSongChart();
    EXPECT_EQ (panel->getChartWindow(), window);
    EXPECT_EQ (chart.getChartText(), "Verse\nF C\nsecond");

    chart.getEditor().moveCaretToEnd();
    chart.getEditor().insertTextAtCaret (" typed");
    panel->getState().song.chart = "Verse\nG\nthird";
    menu->menuItemSelected (RiffmillMenuBarModel::importChart, 2);
    EXPECT_EQ (chart.getChartText(), "Verse\nF C\nsecond typed");

    // Once imported the text is the song's; a later chart replaces it again.
    chart.getImportButton().triggerClick();
    settle();
    EXPECT_TRUE (chart.getStatus().startsWith ("Imported 1 section, 2 chords, with lyrics.")) << chart.getStatus();
    EXPECT_EQ (rows(), juce::StringArray ({"Verse:FC:[F]se[C]cond typed"}));
    panel->getState().song.chart = "Chorus\nA\nfourth";
    panel->openSongChart();
    EXPECT_EQ (chart.getChartText(), "Chorus\nA\nfourth");

    // A cleared editor loses nothing either.
    chart.clearChart();
    panel->getState().song.chart = "Chorus\nE\nfifth";
    panel->openSongChart();
    EXPECT_EQ (chart.getChartText(), "Chorus\nE\nfifth");
}

// A new title and applied lyrics, then Close: the sketch file holds both (read by python3's json); an index past
// the rows changes nothing, and applying records no undo step.
TEST_F (TextWindowsTest, ClosingTheLyricWindowWritesTheTitleAndTheLyrics)
{
    panel->getState().lyricTitle = "Old title";
    panel->addSection ("Chorus");
    panel->clearUndoHistory();

    menu->menuItemSelected (RiffmillMenuBarModel::lyricsPrompt, 1);
    auto* window = panel->getLyricsPromptWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Lyrics Prompt");
    auto& lyrics = window->getPanel();
    EXPECT_EQ (lyrics.getPromptTab().getTitleField().getText(), "Old title");
    EXPECT_EQ (lyrics.getExportTab().getLyricsBox().getText().trim(), "[Verse]\n\n[Chorus]");

    menu->menuItemSelected (RiffmillMenuBarModel::lyricsPrompt, 1);
    EXPECT_EQ (panel->getLyricsPromptWindow(), window);

    lyrics.getPromptTab().getTitleField().setText ("Night Drive", true);
    settle();
    EXPECT_EQ (panel->getState().lyricTitle, "Night Drive");

    const auto shown = panel->sketchToJson();
    zell::callSlot (lyrics.applySectionLyrics, 2, juce::String ("lost"));
    zell::callSlot (lyrics.applySectionLyrics, -1, juce::String ("lost"));
    EXPECT_EQ (panel->sketchToJson(), shown);

    lyrics.getExportTab().getLyricsBox().setText ("[Verse]\nroad at night\n[Chorus]\ndrive on");
    lyrics.getExportTab().getApplyButton().triggerClick();
    settle();
    EXPECT_EQ (rows(), juce::StringArray ({"Verse:CGAF:road at night", "Chorus:C:drive on"}));
    EXPECT_FALSE (panel->getSongState().history.canUndo());

    window->closeButtonPressed();
    EXPECT_EQ (panel->getLyricsPromptWindow(), nullptr);
    settle();

    juce::String output;
    ASSERT_EQ (engine::test::runPython (R"(
import sys, json
sketch = json.load(open(sys.argv[1]))
print(sketch['lyricTitle'] + '|' + '|'.join(s['lyrics'] for s in sketch['sections']))
)",
                                        {riffmill::scratchSketchFile().getFullPathName()}, output),
               0)
        << output;
    EXPECT_EQ (output.trim(), "Night Drive|road at night|drive on");

    // A new window starts with the stored fields.
    panel->openLyricsPrompt();
    ASSERT_NE (panel->getLyricsPromptWindow(), nullptr);
    EXPECT_EQ (panel->getLyricsPromptWindow()->getPanel().getPromptTab().getTitleField().getText(), "Night Drive");
}

// A chart of lyrics only over a song with chords asks first, over the chart window: answer 1 keeps the chords and
// adds the lyrics, 2 replaces the sections, 0 changes nothing; over a chordless song it replaces at once.
TEST_F (TextWindowsTest, LyricsWithoutChordsAskHowToBringThemIn)
{
    panel->openSongChart();
    auto& chart = panel->getChartWindow()->getPanel();

    struct Case
    {
        int answer;
        juce::StringArray rowsAfter;
        const char* statusStart;
    };

    const Case cases[] = {
        {0, {"Verse:CGAF:"}, riffmill::importText::lyricsWithoutChordsWaiting},
        {1, {"Verse:CGAF:new words here"}, "Added lyrics to 1 section; your chords are unchanged. No section called: Chorus"},
        {2, {"Verse::new words here", "Chorus::sing it loud"}, "Imported 2 sections, 0 chords, with lyrics."},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.answer);
        chart.setChartText (lyricsOnlyChart);
        chart.getImportButton().triggerClick();
        settle();

        auto* asked = question();
        ASSERT_NE (asked, nullptr);
        EXPECT_EQ (asked->getName(), riffmill::importText::lyricsWithoutChordsTitle);
        EXPECT_EQ (chart.getStatus(), riffmill::importText::lyricsWithoutChordsWaiting);
        EXPECT_EQ (rows(), juce::StringArray ({"Verse:CGAF:"})) << "nothing changes before the answer";

        asked->exitModalState (c.answer);
        settle();
        EXPECT_EQ (question(), nullptr);
        EXPECT_EQ (rows(), c.rowsAfter);
        EXPECT_TRUE (chart.getStatus().startsWith (c.statusStart)) << chart.getStatus();

        if (c.answer == 1)
            panel->undo();
    }

    // The song now has no chord: the next lyrics-only chart replaces it without a question.
    chart.setChartText ("Bridge\nonly words");
    chart.getImportButton().triggerClick();
    settle();
    EXPECT_EQ (question(), nullptr);
    EXPECT_EQ (rows(), juce::StringArray ({"Bridge::only words"}));
}

// Asked over the panel when no chart window is open; an answer after the panel is gone does nothing.
TEST_F (TextWindowsTest, AnAnswerAfterThePanelIsGoneDoesNothing)
{
    EXPECT_EQ (panel->getChartImporter().importChart (lyricsOnlyChart), riffmill::importText::lyricsWithoutChordsWaiting);
    ASSERT_NE (question(), nullptr);
    question()->exitModalState (0);
    settle();

    panel->openSongChart();
    panel->getChartWindow()->getPanel().setChartText (lyricsOnlyChart);
    panel->getChartWindow()->getPanel().importChart();
    auto* asked = question();
    ASSERT_NE (asked, nullptr);

    menu.reset();
    panel.reset();
    const auto scratch = riffmill::scratchSketchFile();
    const auto saved = scratch.loadFileAsString();
    EXPECT_TRUE (saved.contains ("\"Verse\""));

    asked->exitModalState (2);
    settle();
    EXPECT_EQ (scratch.loadFileAsString(), saved);
}
