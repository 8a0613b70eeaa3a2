/*
 * Asks the user through two kinds of window: JUCE alert windows for the name and the unsaved
 * sketch, and native yes/no boxes for overwriting and deleting. Each method returns at once and
 * the answer arrives later through the callback it was given, so a caller must put what depends on
 * the answer into that callback. All of them take their parent from the safe pointer, which turns
 * null if the component is deleted.
 */
#include "riffmill/ui/SketchDialogs.h"

#include "app/FocusDialogField.h"

namespace riffmill
{
SketchDialogs::SketchDialogs (juce::Component& overComponent)
    : over (&overComponent)
{
}

// Passes on the text as typed, even when it is empty, so checking the name is left to onName.
// Cancel and Escape call nothing.
void SketchDialogs::askForName (const juce::String& title, const juce::String& initialText,
                                std::function<void (const juce::String&)> onName)
{
    // Nothing here keeps the pointer for deletion: the last argument of enterModalState makes the
    // window delete itself when dismissed.
    auto* window = new juce::AlertWindow (title, "Name:", juce::MessageBoxIconType::NoIcon, over.getComponent());
    window->addTextEditor ("name", initialText);
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The callback runs before the dismissed window is deleted, so the field can still be read there.
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [window, onName = std::move (onName)] (int result)
                                 {
                                     if (result == 1 && onName)
                                         onName (window->getTextEditorContents ("name"));
                                 }),
                             true);

    zell_focusDialogField (*window, "name");
}

// The button numbers go straight to onAnswer: 1 for Save, 2 for Discard and 0 for Cancel or
// Escape. Changing them here changes what the caller receives.
void SketchDialogs::askKeepScratch (const juce::String& message, std::function<void (int)> onAnswer)
{
    auto* window =
        new juce::AlertWindow ("Unsaved sketch", message, juce::MessageBoxIconType::QuestionIcon, over.getComponent());
    window->addButton ("Save...", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Discard", 2);
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    window->enterModalState (true, juce::ModalCallbackFunction::create (std::move (onAnswer)), true);
}

// The box reports 1 for Yes and 0 for No, and onAnswer gets that as a bool. It is called without a
// test, so it must be set.
void SketchDialogs::askOverwrite (const juce::String& name, std::function<void (bool)> onAnswer)
{
    juce::NativeMessageBox::showYesNoBox (
        juce::MessageBoxIconType::WarningIcon, "Overwrite song", SketchSession::overwriteMessage (name),
        over.getComponent(),
        juce::ModalCallbackFunction::create ([onAnswer = std::move (onAnswer)] (int result)
                                             { onAnswer (result == 1); }));
}

// Works as askOverwrite does, with an answer for No as well, so the caller hears about a refusal.
void SketchDialogs::askDelete (const juce::String& name, std::function<void (bool)> onAnswer)
{
    juce::NativeMessageBox::showYesNoBox (
        juce::MessageBoxIconType::WarningIcon, "Delete sketch", SketchSession::deleteMessage (name),
        over.getComponent(),
        juce::ModalCallbackFunction::create ([onAnswer = std::move (onAnswer)] (int result)
                                             { onAnswer (result == 1); }));
}
} // namespace riffmill
