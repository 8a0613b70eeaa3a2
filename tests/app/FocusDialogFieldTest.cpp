#include "UiTestSupport.h"

#include "app/FocusDialogField.h"

#include "../platform/X11TestDisplay.h"

namespace
{
class FocusDialogFieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UITEST_REQUIRE_DISPLAY();

        // The dialog is on the desktop from its construction.
        x11test::ignoreXErrorsLikeTheApplication();
        dialog = std::make_unique<juce::AlertWindow> ("Rename Track", "Give the track a name.",
                                                      juce::MessageBoxIconType::NoIcon);
        dialog->addTextEditor ("name", "Old name");
        dialog->addTextEditor ("comment", "Note");
        dialog->addButton ("OK", 1);
    }

    /** Shows the dialog and gives the server a moment to put it on screen. */
    void showDialog()
    {
        dialog->setVisible (true);
        dialog->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        dialog->toFront (false);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    /** Runs the message loop until the editor has the focus, for at most two seconds. */
    static bool waitForFocus (juce::TextEditor& editor)
    {
        for (int i = 0; i < 400 && ! editor.hasKeyboardFocus (false); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        return editor.hasKeyboardFocus (false);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<juce::AlertWindow> dialog;
};

TEST_F (FocusDialogFieldTest, FocusesTheFieldOnceShownWithItsTextSelected)
{
    showDialog();
    auto* name = dialog->getTextEditor ("name");
    ASSERT_NE (name, nullptr);

    zell_focusDialogField (*dialog, "name");

    // Nothing happens until the message loop runs: the dialog may not be on screen yet.
    EXPECT_FALSE (name->hasKeyboardFocus (false));

    // Other processes on the same display may take the focus away at any moment; try again when they did.
    bool focused = waitForFocus (*name);
    for (int attempt = 0; attempt < 4 && ! focused; ++attempt)
    {
        zell_focusDialogField (*dialog, "name");
        focused = waitForFocus (*name);
    }

    ASSERT_TRUE (focused);
    EXPECT_EQ (name->getHighlightedRegion(), juce::Range<int> (0, name->getTotalNumChars()));

    // Typing replaces the old text.
    name->insertTextAtCaret ("Lead vocal");
    EXPECT_EQ (name->getText(), "Lead vocal");
}

// A window manager that focuses the window only later makes the window hand the focus to the first control in its
// order: that is the named field, not the button an alert window puts first, and Tab then goes on to the other field
// before the button.
TEST_F (FocusDialogFieldTest, TheFieldComesFirstWhenTheWindowIsFocusedLater)
{
    showDialog();
    auto* name = dialog->getTextEditor ("name");
    auto* comment = dialog->getTextEditor ("comment");
    zell_focusDialogField (*dialog, "comment");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    // The focus went elsewhere meanwhile; the window is given it again as a whole.
    juce::Component::unfocusAllComponents();
    dialog->grabKeyboardFocus();
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), comment);
    EXPECT_EQ (comment->getHighlightedRegion(), juce::Range<int> (0, comment->getTotalNumChars()));

    const auto traverser = dialog->createKeyboardFocusTraverser();
    EXPECT_EQ (traverser->getNextComponent (comment), name);
    auto* afterName = traverser->getNextComponent (name);
    ASSERT_NE (dynamic_cast<juce::Button*> (afterName), nullptr);
    EXPECT_EQ (dynamic_cast<juce::Button*> (afterName)->getButtonText(), "OK");
}

TEST_F (FocusDialogFieldTest, UnknownFieldsAndVanishedEditorsAreIgnored)
{
    showDialog();

    zell_focusDialogField (*dialog, "no such field");
    zell_focusDialogField (nullptr, "name");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_FALSE (dialog->getTextEditor ("name")->hasKeyboardFocus (false));
    EXPECT_FALSE (dialog->getTextEditor ("comment")->hasKeyboardFocus (false));

    // The dialog goes before the posted call runs.
    zell_focusDialogField (dialog.get(), "comment");
    dialog.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);
}
} // namespace
