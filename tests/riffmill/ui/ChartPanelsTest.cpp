/*
 * Drives the two chord-entry panels, the windows around them and the question about lyrics without
 * chords. The panel tests open no window: they set text and callbacks, start an import and read
 * the status the callback returned, or paint into an image and look at its pixels. The window
 * tests ask for an X display first. Triggered clicks and modal answers arrive through JUCE's
 * message loop, so a test has to run that loop before it reads the result.
 */
#include "../../app/UiTestSupport.h"

#include "riffmill/ui/ChartEditWindow.h"
#include "riffmill/model/ChartImport.h"
#include "riffmill/ui/PasteChordsWindow.h"

#include "../../platform/X11TestDisplay.h"

#undef KeyPress // an X11 event name; the tests press JUCE's keys

namespace
{
/** Whether the panel paints its background in one fill and draws text where the label is. */
void expectPaintsBackgroundAndText (juce::Component& panel, juce::Label& label)
{
    auto image = uitest::blankImage (panel.getWidth(), panel.getHeight());
    {
        juce::Graphics g (image);
        panel.paintEntireComponent (g, false);
    }

    const auto background = panel.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    // Both points lie 3 pixels in from a corner, within the 14-pixel margin that the layout tests
    // below show to be free of children, so the plain background is what must appear there.
    EXPECT_EQ (image.getPixelAt (3, 3), background);
    EXPECT_EQ (image.getPixelAt (panel.getWidth() - 3, panel.getHeight() - 3), background);

    const auto area = label.getBounds();
    // Text counts as drawn once at least one pixel of the label differs from the background by
    // more than the tolerance of 8.
    EXPECT_LT (uitest::countPixelsNear (image, area, background, 8), area.getWidth() * area.getHeight())
        << "no text drawn in " << label.getText();
}

juce::TextButton* findButton (juce::Component& parent, const juce::String& text)
{
    // Looks at direct children alone, which is where AlertWindow keeps its buttons.
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == text)
            return button;

    return nullptr;
}

TEST (ChartEditPanel, ImportShowsWhatTheCallbackReturnsAndClearEmptiesTheEditor)
{
    // Declared before the panel so that it is destroyed after it; JUCE components need the message
    // manager until they are gone.
    juce::ScopedJuceInitialiser_GUI gui;
    ChartEditPanel panel;
    EXPECT_EQ (panel.getWidth(), 620);

    panel.setChartText ("Verse\nC G\nwords");
    panel.setStatus ("old");
    // With onImport unset the old status is cleared, not kept.
    panel.importChart();
    EXPECT_EQ (panel.getStatus(), ""); // no callback

    juce::String received;
    panel.onImport = [&received] (const juce::String& text)
    {
        received = text;
        return juce::String ("Imported 1 section");
    };
    panel.getImportButton().triggerClick();
    // triggerClick posts a message, so the callback runs while this loop does and not inside the
    // call above.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (received, "Verse\nC G\nwords");
    EXPECT_EQ (panel.getStatus(), "Imported 1 section");

    // The inserted text leaves an undo step, so the failing undo below shows that clearChart drops
    // the history along with the text.
    panel.getEditor().insertTextAtCaret (" more");
    panel.clearChart();
    EXPECT_EQ (panel.getChartText(), "");
    EXPECT_FALSE (panel.getEditor().undo()); // nothing left to undo
    EXPECT_EQ (panel.getChartText(), "");

    EXPECT_TRUE (panel.getEditor().isMultiLine());
    EXPECT_TRUE (panel.getEditor().getReturnKeyStartsNewLine());
    EXPECT_EQ (panel.getEditor().getTextToShowWhenEmpty(), ChartEditPanel::placeholderText);
    EXPECT_FLOAT_EQ (panel.getEditor().getFont().getHeight(), 14.0f);
    EXPECT_EQ (panel.getEditor().getFont().getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
}

TEST (ChartEditPanel, LaysOutAndPaintsAsDescribed)
{
    juce::ScopedJuceInitialiser_GUI gui;
    ChartEditPanel panel;
    panel.setSize (620, 640);

    EXPECT_EQ (panel.getInstructionLabel().getBounds(), juce::Rectangle<int> (14, 14, 592, 58));
    // Heights add up from the top: 14 + 58 + 6 = 78 for the editor, 78 + 510 + 8 = 596 for the
    // buttons, and 596 + 30 = 626 leaves a 14-pixel margin below.
    EXPECT_EQ (panel.getEditor().getBounds(), juce::Rectangle<int> (14, 78, 592, 510));
    EXPECT_EQ (panel.getImportButton().getBounds(), juce::Rectangle<int> (14, 596, 120, 30));
    EXPECT_EQ (panel.getClearButton().getBounds(), juce::Rectangle<int> (142, 596, 90, 30));
    EXPECT_EQ (panel.getStatusLabel().getBounds(), juce::Rectangle<int> (244, 596, 362, 30));
    EXPECT_EQ (panel.getInstructionLabel().getText(), ChartEditPanel::instructionText);

    expectPaintsBackgroundAndText (panel, panel.getInstructionLabel());
}

TEST (PasteChordsPanel, SectionsRefreshAndTheToggleChoosesTheImport)
{
    juce::ScopedJuceInitialiser_GUI gui;
    PasteChordsPanel panel;
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 470, 414));

    juce::StringArray names{"Verse", "", "Chorus"};
    // Captured by reference, so a change to names shows up at the next refreshSections.
    panel.getSectionNames = [&names] { return names; };
    panel.refreshSections();

    auto& chooser = panel.getSectionChooser();
    ASSERT_EQ (chooser.getNumItems(), 3);
    // An empty name is replaced by its place counted from 1. The ids are index + 1 too, because
    // ComboBox keeps id 0 for no selection.
    EXPECT_EQ (chooser.getItemText (1), "Section 2");
    EXPECT_EQ (chooser.getItemId (2), 3);
    EXPECT_EQ (chooser.getSelectedItemIndex(), 0);

    chooser.setSelectedItemIndex (2, juce::dontSendNotification);
    names = {"Intro", "Verse"};
    panel.refreshSections();
    EXPECT_EQ (chooser.getSelectedItemIndex(), 1); // held within the new items

    juce::String route;
    // Starts at -2 because -1 is a value the panel can pass, for no section chosen.
    int index = -2;
    // The two callbacks put different prefixes into route, which shows which import ran.
    panel.onImportIntoSection = [&] (const juce::String& text, int sectionIndex)
    {
        route = "section:" + text;
        index = sectionIndex;
        return juce::String ("into section");
    };
    panel.onImportWholeSong = [&] (const juce::String& text)
    {
        route = "whole:" + text;
        return juce::String ("whole song");
    };

    panel.setChordText ("C G");
    panel.importChords();
    EXPECT_EQ (route, "section:C G");
    EXPECT_EQ (index, 1);
    EXPECT_EQ (panel.getStatus(), "into section");

    // A whole-song import passes no section index, so the chooser is switched off and its label
    // darkened until the toggle is off again.
    panel.setWholeSong (true);
    EXPECT_FALSE (chooser.isEnabled());
    EXPECT_EQ (panel.getSectionLabel().findColour (juce::Label::textColourId), juce::Colour (0xff121317));
    panel.importChords();
    EXPECT_EQ (route, "whole:C G");
    EXPECT_EQ (panel.getStatus(), "whole song");

    panel.setWholeSong (false);
    EXPECT_TRUE (chooser.isEnabled());
    EXPECT_EQ (panel.getSectionLabel().findColour (juce::Label::textColourId), juce::Colour (0xff97a0ab));

    // Nothing chosen gives -1; no names leave the chooser empty; a missing callback gives an empty status.
    names.clear();
    panel.refreshSections();
    EXPECT_EQ (chooser.getNumItems(), 0);
    panel.importChords();
    EXPECT_EQ (index, -1);
    panel.onImportIntoSection = nullptr;
    panel.importChords();
    EXPECT_EQ (panel.getStatus(), "");
}

TEST (PasteChordsPanel, LaysOutAndPaintsAsDescribed)
{
    juce::ScopedJuceInitialiser_GUI gui;
    PasteChordsPanel panel;

    EXPECT_EQ (panel.getSectionLabel().getBounds(), juce::Rectangle<int> (14, 14, 140, 26));
    EXPECT_EQ (panel.getSectionChooser().getBounds(), juce::Rectangle<int> (162, 14, 190, 26));
    EXPECT_EQ (panel.getWholeSongToggle().getBounds(), juce::Rectangle<int> (14, 48, 442, 24));
    EXPECT_EQ (panel.getEditor().getBounds(), juce::Rectangle<int> (14, 82, 442, 256));
    EXPECT_EQ (panel.getImportButton().getBounds(), juce::Rectangle<int> (14, 346, 120, 30));
    EXPECT_EQ (panel.getStatusLabel().getBounds(), juce::Rectangle<int> (146, 346, 310, 30));
    // The margin is 14 pixels here too: 470 - 28 = 442 wide, and the help line ends at 382 + 18 =
    // 400, 14 above the bottom of 414.
    EXPECT_EQ (panel.getHelpLabel().getBounds(), juce::Rectangle<int> (14, 382, 442, 18));
    EXPECT_EQ (panel.getEditor().getTextToShowWhenEmpty(), PasteChordsPanel::placeholderText);
    EXPECT_FLOAT_EQ (panel.getEditor().getFont().getHeight(), 14.5f);

    expectPaintsBackgroundAndText (panel, panel.getSectionLabel());
}

TEST (ChartWindows, TitlesSizesAndCloseActions)
{
    UITEST_REQUIRE_DISPLAY();
    x11test::ignoreXErrorsLikeTheApplication();
    juce::ScopedJuceInitialiser_GUI gui;

    {
        ChartEditWindow window;
        EXPECT_EQ (window.getName(), "Song Chart");
        EXPECT_TRUE (window.isVisible());
        EXPECT_EQ (window.getContentComponent(), &window.getPanel());
        EXPECT_EQ (window.getPanel().getWidth(), 620);
        EXPECT_EQ (window.getPanel().getHeight(), 640);

        int closes = 0;
        window.onClose = [&closes] { ++closes; };
        // Calls the handler directly, so the action has run when it returns and no message loop is
        // needed.
        window.closeButtonPressed();
        EXPECT_EQ (closes, 1);
    }

    PasteChordsWindow window;
    EXPECT_EQ (window.getName(), "Paste Chords");
    // The window widens the panel from its own 470 to 500 and keeps its height of 414.
    EXPECT_EQ (window.getPanel().getWidth(), 500);
    EXPECT_EQ (window.getPanel().getHeight(), 414);
    window.closeButtonPressed(); // without an action it only hides
    EXPECT_FALSE (window.isVisible());
}

TEST (ChartWindows, TheLyricsQuestionAnswersWithItsButtons)
{
    UITEST_REQUIRE_DISPLAY();
    x11test::ignoreXErrorsLikeTheApplication();
    juce::ScopedJuceInitialiser_GUI gui;
    ChartEditWindow over;

    struct Case
    {
        const char* button;
        int answer;
    };

    for (const auto& c : {Case{"Add to my sections", 1}, Case{"Replace the song", 2}, Case{"Cancel", 0}})
    {
        SCOPED_TRACE (c.button);
        // No button answers -1, so the wait below can tell that nothing has arrived yet.
        int answer = -1;
        // Returns with the question still open; the answer comes later through the callback.
        showLyricsWithoutChordsQuestion (&over, [&answer] (int result) { answer = result; });

        auto* alert =
            dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getName(), riffmill::importText::lyricsWithoutChordsTitle);
        EXPECT_EQ (alert->getNumButtons(), 3);

        auto* button = findButton (*alert, c.button);
        ASSERT_NE (button, nullptr);
        button->triggerClick();

        // Waits up to about a second in steps of 10 ms and stops at the first answer. If none
        // comes, the -1 left over fails the comparison.
        for (int i = 0; i < 100 && answer < 0; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        EXPECT_EQ (answer, c.answer);
    }

    // Return answers "Add to my sections", Escape cancels.
    struct KeyCase
    {
        int key;
        int answer;
    };

    for (const auto& c : {KeyCase{juce::KeyPress::returnKey, 1}, KeyCase{juce::KeyPress::escapeKey, 0}})
    {
        int answer = -1;
        showLyricsWithoutChordsQuestion (&over, [&answer] (int result) { answer = result; });
        auto* alert = juce::ModalComponentManager::getInstance()->getModalComponent (0);
        ASSERT_NE (alert, nullptr);
        // Handing the key straight to the alert keeps the test independent of keyboard focus on
        // the display.
        alert->keyPressed (juce::KeyPress (c.key));

        for (int i = 0; i < 100 && answer < 0; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        EXPECT_EQ (answer, c.answer);
    }
}
} // namespace
