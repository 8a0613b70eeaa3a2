/*
 * Runs the panel's style and pattern exports and imports inside the test process and compares the
 * text the user would be shown. A test writes JSON libraries with seed(), then open() builds the
 * panel with its message boxes and folder window replaced by string lists. The prompt methods are
 * followed through their real modal windows by running the message loop, while the "chosen"
 * methods are handed a file directly, so no chooser is involved. Seeding comes before open(), so
 * the files are in place when the panel is built.
 */
#include "../../app/AlertWindowTestSupport.h"
#include "../../app/UiTestSupport.h"
#include "engine/EngineTestSupport.h"

#include "riffmill/ui/PatternPickComponent.h"
#include "riffmill/ui/RiffmillNativePanel.h"

#include "app/Toast.h"

#include "../../platform/X11TestDisplay.h"
#undef KeyPress // Xlib's, which hides the framework's
#include "../model/ModelTestHost.h"
#include "../patterns/EngineLibraries.h"

namespace
{
/** A panel over a data folder of its own, shown, with its boxes and the file manager caught. */
class ExchangeDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
        x11test::ignoreXErrorsLikeTheApplication();
        share.createDirectory();
    }

    // Also runs after a failed ASSERT, when a dialog may still be up. Three rounds at most, so a
    // component that stays modal cannot hang the run.
    void TearDown() override
    {
        for (int i = 0; i < 3 && modal() != nullptr; ++i)
        {
            // The result reaches the modal callbacks through the message loop, hence the pump
            // after it.
            modal()->exitModalState (0);
            pump();
        }

        // The panel goes first, while the GUI framework and the libraries it was showing still
        // exist.
        panel.reset();
        zell::Toast::deleteAllLiveToasts();
        librarytest::clearEngineLibraries();
        share.deleteRecursively();
    }

    // A failed write ends only this helper, not the calling test, though the test is marked as
    // failed.
    void seed (const juce::String& name, const char* text)
    {
        ASSERT_TRUE (host.dataFolder().getChildFile (name).replaceWithText (text));
    }

    // The returned reference is good until panel.reset(). A test may then call this again for a
    // second panel in the same host window.
    RiffmillNativePanel& open()
    {
        panel = std::make_unique<RiffmillNativePanel>();
        // Each box becomes one string, "info Title: text" or "warning Title: text", so a single
        // comparison covers kind, title and wording.
        panel->showInfoAlert = [this] (const juce::String& title, const juce::String& text)
        { boxes.add ("info " + title + ": " + text); };
        panel->showWarningAlert = [this] (const juce::String& title, const juce::String& text)
        { boxes.add ("warning " + title + ": " + text); };
        panel->revealExportedFile = [this] (const juce::File& f) { revealed.add (f.getFullPathName()); };
        hostWindow.setSize (panel->getWidth(), panel->getHeight());
        hostWindow.addAndMakeVisible (*panel);
        hostWindow.addToDesktop (0);
        hostWindow.setVisible (true);
        return *panel;
    }

    // The frontmost modal component, or null when there is none. Being static, it can be called
    // from the captureless lambdas the tests wait with.
    static juce::Component* modal() { return juce::ModalComponentManager::getInstance()->getModalComponent (0); }

    // Runs messages for about 25 ms. It suits checks that nothing appears, where there is no
    // condition to wait for.
    static void pump()
    {
        for (int i = 0; i < 5; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    juce::String status() { return panel->getStatusLabel().getText(); }

    riffmill::test::ModelTestHost host;
    // Declared before the host window and the panel, so it is initialised before them and shut
    // down after them.
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component hostWindow;
    std::unique_ptr<RiffmillNativePanel> panel;
    juce::StringArray boxes, revealed;
    // Only picks a name that is free; SetUp creates the folder and TearDown deletes it.
    juce::File share = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getNonexistentChildFile ("zellbox-exchange-dialogs", {}, false);
};

const char* const shownInFolder =
    "\n\nA folder window shows it - attach that file to an email or post it on the forum.";
} // namespace

// With nothing of the user's own, both exports say so in a box and open nothing.
TEST_F (ExchangeDialogsTest, ExportsWithNothingToShareSaySo)
{
    auto& shown = open();
    shown.promptExportStyle();
    shown.promptExportPatterns();
    pump();
    EXPECT_EQ (modal(), nullptr);
    ASSERT_EQ (boxes.size(), 2);
    EXPECT_TRUE (boxes[0].startsWith ("info Export a Style: A Style is a whole band sound")) << boxes[0];
    EXPECT_TRUE (boxes[0].endsWith ("use Patterns > Export patterns (drums, bass, guitar, piano...) to share."));
    EXPECT_EQ (boxes[1], "info Export patterns: You haven't saved any patterns of your own yet - make one in a "
                         "pattern editor (the Patterns menu) and Save it.");
}

// The style export asks which style, then its chooser; the pattern export shows the picker of every named pattern,
// whose Export... opens the save chooser.
TEST_F (ExchangeDialogsTest, ExportsOpenTheirDialogs)
{
    seed ("styles.json", R"([{"genre": "50s", "variation": "Mine"}, {"genre": "surf", "variation": "Wall"}])");
    // Two drum patterns share a name and one has none. The picker below shows three toggles: both
    // Beats, then Roll, with the nameless one left out.
    seed ("drum_patterns.json", R"([{"name": "Beat"}, {"name": ""}, {"name": "Beat"}])");
    seed ("fill_patterns.json", R"([{"name": "Roll"}])");
    auto& shown = open();

    shown.promptExportStyle();
    auto* dialog = alerttest::shownDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Export a Style");
    EXPECT_EQ (alerttest::buttonTexts (*dialog), juce::StringArray ("Export...", "Cancel"));
    ASSERT_NE (dialog->getComboBoxComponent ("which"), nullptr);
    EXPECT_EQ (dialog->getComboBoxComponent ("which")->getItemText (1), "surf / Wall");
    alerttest::click (*dialog, "Export...");
    // The chooser opens from the message loop, and the alert may still be modal for a while, so
    // the wait checks the name too.
    ASSERT_TRUE (engine::test::runMessagesUntil (
        [] { return modal() != nullptr && modal()->getName().contains ("Export the style"); }, 5000))
        << (modal() != nullptr ? modal()->getName() : "nothing");
    modal()->exitModalState (0);
    // Without this wait the old chooser could satisfy the next "something is modal" check in place
    // of the picker.
    ASSERT_TRUE (engine::test::runMessagesUntil ([] { return modal() == nullptr; }, 3000));

    shown.promptExportPatterns();
    ASSERT_TRUE (engine::test::runMessagesUntil ([] { return modal() != nullptr; }, 3000));
    auto* window = dynamic_cast<juce::DialogWindow*> (modal());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Export patterns to share");
    auto* picker = dynamic_cast<PatternPickComponent*> (window->getContentComponent());
    ASSERT_NE (picker, nullptr);
    // The height is 270: 28 + 52 fits the two Beats at 26 each, 28 + 26 fits Roll, and 130 and 6
    // make up the rest.
    EXPECT_EQ (picker->getBounds(), juce::Rectangle<int> (0, 0, 440, 130 + 28 + 2 * 26 + 28 + 26 + 6));
    ASSERT_EQ (picker->numToggles(), 3);
    EXPECT_EQ (picker->toggle (2).getButtonText(), "Roll");
    picker->toggle (2).setToggleState (true, juce::dontSendNotification);
    // The click is posted as a message, so it takes effect during the wait below.
    picker->exportButton.triggerClick();
    ASSERT_TRUE (engine::test::runMessagesUntil (
        []
        {
            // The picker's own title, "Export patterns to share", also contains "Export patterns".
            // Ruling out a DialogWindow tells the chooser from the picker.
            return modal() != nullptr && modal()->getName().contains ("Export patterns") &&
                   dynamic_cast<juce::DialogWindow*> (modal()) == nullptr;
        },
        5000))
        << (modal() != nullptr ? modal()->getName() : "nothing");
}

// The chooser answers: an export to a name without the extension gets it, shows where it went and opens the folder;
// a failure warns with the reason; imports show their message (a pattern import's first line only in the status
// line) and the libraries are read again, so the Drums box lists the import.
TEST_F (ExchangeDialogsTest, ChooserAnswersExportAndImportAndTell)
{
    seed ("drum_patterns.json", R"([{"name": "Beat", "kick": [0, 8]}])");
    seed ("bass_patterns.json", R"([{"name": "Walk", "steps": [0], "degs": [0]}])");
    seed ("styles.json", R"([{"genre": "50s", "variation": "Mine", "drums": "Beat"}])");
    auto& shown = open();
    const std::vector<riffmill::PatternPickItem> both{{"drums", "Drums", "Beat"}, {"bass", "Bass", "Walk"}};

    shown.exportChosenPatterns (both, share.getChildFile ("beats.txt"));
    // The extension is replaced, not appended: beats.txt becomes beats.rmpatterns.
    const auto beats = share.getChildFile ("beats.rmpatterns");
    EXPECT_TRUE (beats.existsAsFile());
    EXPECT_FALSE (share.getChildFile ("beats.txt").exists());
    // Joining the whole list means an unexpected extra box would fail the comparison as well.
    EXPECT_EQ (boxes.joinIntoString ("#"),
               "info Export patterns: Saved 2 patterns to:\n\n" + beats.getFullPathName() + shownInFolder);
    EXPECT_EQ (revealed, juce::StringArray (beats.getFullPathName()));

    boxes.clear();
    // The folder "gone" is never created, so this export has to fail.
    const auto nowhere = share.getChildFile ("gone/x.rmstyle");
    shown.exportChosenStyle ("50s", "Mine", nowhere);
    EXPECT_EQ (status(), "Couldn't export the style.");
    EXPECT_EQ (boxes.joinIntoString ("#"), "warning Export a Style: Couldn't export 50s / Mine:\n\nthe folder " +
                                               nowhere.getParentDirectory().getFullPathName() + " doesn't exist.\n\n(" +
                                               nowhere.getFullPathName() + ")");

    boxes.clear();
    // The style names Beat as its drums, so that one pattern travels with it; Walk does not.
    const auto style = share.getChildFile ("Mine.rmstyle");
    shown.exportChosenStyle ("50s", "Mine", style);
    EXPECT_EQ (status(), "Exported 50s / Mine to Mine.rmstyle");
    EXPECT_EQ (boxes.joinIntoString ("#"), "info Export a Style: Saved 50s / Mine with 1 of your patterns to:\n\n" +
                                               style.getFullPathName() + shownInFolder);

    // Into another data folder: a pattern file, then the style.
    panel.reset();
    // Empties the data folder but not the share folder, so both exported files survive for the
    // imports.
    host.dataFolder().deleteRecursively();
    host.dataFolder().createDirectory();
    // Same name as the exported Beat but a different kick, [2] against [0, 8], which forces a
    // rename. Walk has no rival here and keeps its name.
    seed ("drum_patterns.json", R"([{"name": "Beat", "kick": [2]}])");
    auto& other = open();
    boxes.clear();
    other.importChosenPatterns (beats);
    EXPECT_EQ (status(), "2 patterns were added to your libraries - 1 renamed, as you had a different one with the "
                         "same name:");
    ASSERT_EQ (boxes.size(), 1);
    EXPECT_TRUE (boxes[0].startsWith ("info Import patterns: 2 patterns were added to your libraries - 1 renamed, "
                                      "as you had a different one with the same name:\n   Drums: Beat  ->  Beat 2"))
        << boxes[0];
    ASSERT_EQ (other.getLibraryState().user.drums.size(), 2);
    EXPECT_EQ (other.getLibraryState().user.drums[1].name, "Beat 2");
    EXPECT_EQ (other.getLibraryState().user.basses[0].name, "Walk");

    boxes.clear();
    other.importChosenStyle (style);
    // Its Beat clashes with the first Beat, not the same: a third one, which the style then names.
    const auto message = juce::String ("Imported the style 50s / Mine - pick it from the Genre and Variation menus.  "
                                       "1 of its patterns were added to your libraries (1 renamed, as you had a "
                                       "different one with the same name).");
    EXPECT_EQ (status(), message);
    EXPECT_EQ (boxes.joinIntoString ("#"), "info Import a Style: " + message);
    ASSERT_EQ (other.getLibraryState().user.styles.size(), 1);
    // Beat and Beat 2 are both taken by now, so the style's copy becomes Beat 3 and the style's
    // own reference is changed from Beat to match.
    EXPECT_EQ (other.getLibraryState().user.styles[0].patterns.drums, "Beat 3");

    // A file gone by the time it is chosen does nothing.
    boxes.clear();
    other.importChosenPatterns (share.getChildFile ("none.rmpatterns"));
    EXPECT_TRUE (boxes.isEmpty());
}
