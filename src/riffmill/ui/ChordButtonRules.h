#pragma once

#include "riffmill/model/Song.h"
#include "riffmill/model/UserPatterns.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

/*  The rules of a section row's chord buttons that need no window: the button text and its marks, the tooltip, the
    drop place of a chord drag, the chord menu's items and the reading of a dropped fill. Message thread only. */

namespace riffmill
{
/** The fraction sign that marks a chord shorter than a bar (" ¾" ... " ¼", with its blank), or empty. */
juce::String chordLengthMark (const Chord& chord);

/** The button text: the chord's label with its length, fill, lead-in and band-hit marks. A section's fill choice
    counts as chosen unless it is empty or "none"; its fill marks the last chord, its lead-in fill the first. */
juce::String chordButtonText (const Chord& chord, bool firstInSection, bool lastInSection,
                              const LanePatterns& sectionPatterns);

/** The corner letters of a chord's own piano, guitar and drum patterns ("P", "G", "D"), and the tooltip. */
struct ChordPatternMarks
{
    juce::String letters;
    juce::String tooltip;
};

ChordPatternMarks chordPatternMarks (const Chord& chord);

/** Where a dragged chord lands among buttons with these centres: beside the nearest centre (the first on a tie),
    after it when the mouse is at or right of it; 0 with no buttons. */
int chordDropIndexFor (const std::vector<juce::Point<int>>& centres, juce::Point<int> mouse);

/** The chord menu's item ids. */
enum ChordMenuId
{
    chordMenuCopy = 1,
    chordMenuCopyToEnd = 2,
    chordMenuCopyAll = 3,
    chordMenuPaste = 4,
    chordMenuCut = 5,
    chordMenuDelete = 6,
    chordMenuDeleteToEnd = 7
};

/** One entry of the chord menu; id 0 is a separator. */
struct ChordMenuItem
{
    int id = 0;
    juce::String text;
    bool enabled = true;
};

/** The chord menu for a clipboard of so many chords, on a chord that is or is not its section's last. */
std::vector<ChordMenuItem> chordMenuItems (int clipboardCount, bool lastInSection);

/** The fill in the first four quarter notes of a Standard MIDI File: every note-on above velocity 0 on the nearest
    sixteenth, sorted into the fill's rows by its General MIDI note. None when the file cannot be read, uses SMPTE
    time or holds no fill drum there. The name is left empty. When the file could not be read at all (no regular
    file, too large, no MIDI), unreadable, when given, receives a sentence that names it and says why. */
std::optional<UserFillPattern> readFillFromMidi (const juce::File& file, juce::String* unreadable = nullptr);
} // namespace riffmill
