#include "app/FocusDialogField.h"

namespace
{
juce::TextEditor* findTextEditor (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* editor = dynamic_cast<juce::TextEditor*> (child); editor != nullptr && editor->getName() == name)
            return editor;

        if (auto* found = findTextEditor (*child, name))
            return found;
    }

    return nullptr;
}

/** Puts every other control that takes keys after the field in the focus order, keeping their own order. */
void orderAfter (juce::Component& parent, const juce::TextEditor& field)
{
    for (auto* child : parent.getChildren())
    {
        if (child != &field && child->getWantsKeyboardFocus())
            child->setExplicitFocusOrder (2);

        orderAfter (*child, field);
    }
}
} // namespace

void zell_focusDialogField (juce::Component& dialog, const juce::String& fieldName)
{
    auto* editor = findTextEditor (dialog, fieldName);

    if (editor == nullptr)
        return;

    editor->setSelectAllWhenFocused (true);

    // The window manager may focus the window only after the grab below; the window then hands the focus to the
    // first control in its focus order, which is to be the field and not a button (alert windows put theirs first).
    editor->setExplicitFocusOrder (1);
    orderAfter (dialog, *editor);

    juce::MessageManager::callAsync ([safeEditor = juce::Component::SafePointer<juce::TextEditor> (editor)]
                                     {
                                         if (auto* e = safeEditor.getComponent())
                                         {
                                             e->grabKeyboardFocus();
                                             e->selectAll();
                                         }
                                     });
}

void zell_focusDialogField (juce::Component* dialog, const juce::String& fieldName)
{
    if (dialog != nullptr)
        zell_focusDialogField (*dialog, fieldName);
}
