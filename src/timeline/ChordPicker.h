#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zell
{
/** The chord names the picker offers: 12 roots from "C" to "B", each with 19 kinds from major to "7sus4", in menu
    order; the menu item with id n picks entry n - 1. */
const juce::StringArray& chordPickerNames();

/** One submenu per root, titled with it; each item reads the chord and its kind ("Am (minor)"). */
juce::PopupMenu chordPickerMenu();

/** The chord a menu result picks; empty for 0 (dismissed) or any id outside 1..228. */
juce::String chordPickerAnswer (int menuResult);

/** Shows the picker at a point on screen and calls back with the chord picked; a dismissed picker calls nothing.
    Message thread. */
void showChordPicker (juce::Point<int> screenPosition, std::function<void (juce::String)> onPicked);
} // namespace zell
