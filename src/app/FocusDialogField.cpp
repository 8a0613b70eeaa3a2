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
} // namespace

void zell_focusDialogField (juce::Component& dialog, const juce::String& fieldName)
{
    auto* editor = findTextEditor (dialog, fieldName);

    if (editor == nullptr)
        return;

    editor->setSelectAllWhenFocused (true);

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
