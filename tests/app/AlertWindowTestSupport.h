#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace alerttest
{
/** The alert window on top of the modal stack, or nullptr. */
inline juce::AlertWindow* shownDialog()
{
    return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
}

/** The texts of a dialog's buttons, in order. */
inline juce::StringArray buttonTexts (juce::Component& dialog)
{
    juce::StringArray texts;

    for (auto* child : dialog.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            texts.add (button->getButtonText());

    return texts;
}

/** Clicks the dialog's button of that text, as the user does. */
inline void click (juce::Component& dialog, const juce::String& text)
{
    for (auto* child : dialog.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
            button->triggerClick();
}
} // namespace alerttest
