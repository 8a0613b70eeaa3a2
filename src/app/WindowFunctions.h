#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Window functions for the program's tool windows. Each works on the native window of the component's top-level
    window and does nothing while a component has none. Message thread only. */
namespace zell
{
/** Makes owner's window the owner of window's: the tool window stays above the owner, is minimised with it and
    has no taskbar entry of its own. */
void setOwnerWindow (juce::Component& window, juce::Component& owner);

/** Activates the owner of window, unless it has none or it is minimised; called when an owned tool window
    closes, so the focus goes back to the window it belongs to. */
void activateOwnerWindow (juce::Component& window);

/** Switches the window's minimise and restore animations off (false) or on; Linux offers no such switch, so this
    does nothing there. */
void setWindowTransitionsEnabled (juce::Component& window, bool enabled);
} // namespace zell
