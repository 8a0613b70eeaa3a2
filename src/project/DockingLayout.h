#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

/** The rules of the main window's docking layout, as plain functions of its flags and sizes. */
namespace zell
{
/** What the layout depends on. */
struct DockingLayoutInput
{
    int width = 0;
    int height = 0;
    bool browserShown = false;
    bool keyboardShown = false;
    bool keyboardFloating = false;
    bool mixerShown = true;
    bool mixerFloating = false;
    bool pianoRollDocked = false;
    int mixerHeight = 220;
    int pianoRollHeight = 240;
};

/** Where each docked pane goes; a band that is not laid out here is empty. The transport bar and the timeline
    are always laid out. */
struct DockingBands
{
    juce::Rectangle<int> transport, timeline;
    std::optional<juce::Rectangle<int>> browser, pianoRollBar, pianoRoll, mixerBar, mixer, master, keyboard;
};

/** The bands from the bottom up: the keyboard, the mixer row with the master panel at its right and its bar
    above it, the docked piano roll with its bar above it, then the browser column and the timeline in what is
    left under the transport bar. */
DockingBands layOutDockingBands (const DockingLayoutInput&);

/** How much of the root's height a splitter leaves to the panes above it. */
enum class DockingSplitter
{
    mixer = 260,
    pianoRoll = 320
};

/** The height of the pane below a splitter dragged by distance (positive downwards) from where it was pressed,
    when the pane was startHeight high: at least 120, and at most what the root leaves free above the splitter
    (never below 120, so the lower limit wins in a small root). */
int dragSplitter (DockingSplitter, int startHeight, int distance, int rootHeight);
} // namespace zell
