#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editing keys the timeline takes itself while it has the keyboard focus, as a plain rule: every other key
    goes on to the main window's shortcuts. Any thread. */
namespace zell
{
enum class TimelineKeyCommand
{
    none,
    deleteChords,
    deleteRegion,
    deleteClips,
    split,
    glue,
    addMarker,
    previousMarker,
    nextMarker,
    copyClips,
    copyChords,
    pasteClips,
    pasteChords,
    duplicate,
    transposeUp,
    transposeDown
};

/** What the timeline is showing when the key comes. */
struct TimelineKeyState
{
    bool chordsSelected = false, regionActive = false, chordClipboardEmpty = true;
};

/** The command of a key, the first row that matches winning: Delete or Backspace without modifiers (the selected
    chords, else the region, else the selected clips); S without Ctrl (split); G, M, "," and "." with any modifiers
    (glue, a marker, the previous and next marker); Ctrl alone with C (the chords when any are selected, else the
    clips), V (the chords when the chord clipboard holds any, else the clips) or D (duplicate); Shift alone with Up or
    Down (transpose a semitone). Only Shift, Ctrl and Alt count as modifiers. */
TimelineKeyCommand timelineKeyCommand (const juce::KeyPress&, TimelineKeyState);
} // namespace zell
