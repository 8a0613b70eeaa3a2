#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Puts the caret into the dialog's text field named fieldName once the dialog shows, with its text selected so
    that typing replaces it. The focus is given from a posted call because the dialog is shown asynchronously and
    focus given before it is on screen is lost. The field comes first in the dialog's focus order, so that it also
    gets the focus when the window manager focuses the window later; the dialog's other fields and buttons follow
    in their own order. Does nothing when the dialog has no such field, or when the field is gone before the call
    runs. Message thread only.
*/
void zell_focusDialogField (juce::Component& dialog, const juce::String& fieldName);

/** As above; does nothing for a null dialog. */
void zell_focusDialogField (juce::Component* dialog, const juce::String& fieldName);
