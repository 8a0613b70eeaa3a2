/*
 * Opens each sketch dialog over a real host window, presses its buttons by their text and checks
 * what the callback receives. The dialogs do not block: a call returns with the window shown, and
 * the answer arrives while the message loop runs. Each test therefore follows the same path of
 * ask, find the shown dialog, click, then runUntil() the answer is there. A start value that no
 * button can give tells a missing answer from a real one.
 */
#include "../../app/AlertWindowTestSupport.h"
#include "../../app/UiTestSupport.h"

#include "riffmill/ui/SketchDialogs.h"

#include "../../platform/X11TestDisplay.h"

namespace
{
/** The dialogs over a panel-sized host window. */
class SketchDialogsTest : public ::testing::Test
{
protected:
    // The display check comes first, because addToDesktop() needs a display to open the window on.
    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();
        x11test::ignoreXErrorsLikeTheApplication();
        host.setSize (800, 600);
        host.addToDesktop (0);
        host.setVisible (true);
    }

    static juce::AlertWindow* shownDialog() { return alerttest::shownDialog(); }
    static juce::StringArray buttonTexts (juce::Component& dialog) { return alerttest::buttonTexts (dialog); }
    static void click (juce::Component& dialog, const juce::String& text) { alerttest::click (dialog, text); }

    // Runs the message loop in slices of 10 ms, at most 200 of them, so about two seconds. Running
    // out of time is not reported here; the expectation after the call has to catch it.
    template <typename Done>
    static void runUntil (Done done)
    {
        for (int i = 0; i < 200 && !done(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    // JUCE has to be running before host is made, and dialogs refers to host, so this order also
    // makes them go away in a valid one.
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component host;
    riffmill::SketchDialogs dialogs{host};
};

TEST_F (SketchDialogsTest, TheNameDialogGivesTheTypedTextOnOk)
{
    juce::String received = "<none>";
    dialogs.askForName ("Save Sketch As", "Old name", [&received] (const juce::String& text) { received = text; });

    auto* dialog = shownDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Save Sketch As");
    EXPECT_EQ (buttonTexts (*dialog), juce::StringArray ("OK", "Cancel"));
    ASSERT_NE (dialog->getTextEditor ("name"), nullptr);
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Old name");

    // The spaces around the name must come through unchanged: the dialog hands over the text as
    // typed.
    dialog->getTextEditor ("name")->setText ("  New name ");
    click (*dialog, "OK");
    runUntil ([&] { return received != "<none>"; });
    EXPECT_EQ (received, "  New name ");

    received = "<none>";
    dialogs.askForName ("Rename Sketch", "", [&received] (const juce::String& text) { received = text; });
    dialog = shownDialog();
    ASSERT_NE (dialog, nullptr);
    click (*dialog, "Cancel");
    // Cancel never runs the callback, so there is no answer to wait for; the test waits for the
    // dialog to disappear instead.
    runUntil ([] { return shownDialog() == nullptr; });
    EXPECT_EQ (received, "<none>");
}

TEST_F (SketchDialogsTest, TheKeepAndYesNoQuestionsAnswerWithTheirButtons)
{
    struct Case
    {
        const char* button;
        int answer;
    };

    for (const auto& c : {Case{"Save...", 1}, Case{"Discard", 2}, Case{"Cancel", 0}})
    {
        SCOPED_TRACE (c.button);
        // Starts at -1 because Cancel answers 0, which must count as an answer. The callback
        // writes to this local by reference, so the wait below has to finish before the loop turn
        // ends.
        int answer = -1;
        dialogs.askKeepScratch ("Keep this sketch?", [&answer] (int result) { answer = result; });
        auto* dialog = shownDialog();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getName(), "Unsaved sketch");
        EXPECT_EQ (buttonTexts (*dialog), juce::StringArray ("Save...", "Discard", "Cancel"));
        click (*dialog, c.button);
        runUntil ([&] { return answer >= 0; });
        EXPECT_EQ (answer, c.answer);
    }

    for (const bool yes : {true, false})
    {
        int answer = -1;
        // The bool becomes 1 or 0 so that "No" can still be told from no answer yet.
        dialogs.askOverwrite ("Chorus Idea", [&answer] (bool result) { answer = result ? 1 : 0; });
        auto* dialog = shownDialog();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getName(), "Overwrite song");
        click (*dialog, yes ? "Yes" : "No");
        runUntil ([&] { return answer >= 0; });
        EXPECT_EQ (answer, yes ? 1 : 0);
    }

    bool deleted = false;
    dialogs.askDelete ("Blue", [&deleted] (bool result) { deleted = result; });
    auto* dialog = shownDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Delete sketch");
    click (*dialog, "Yes");
    runUntil ([&] { return deleted; });
    EXPECT_TRUE (deleted);
}
} // namespace
