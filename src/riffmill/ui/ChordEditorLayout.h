#pragma once

#include "riffmill/model/Song.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/*  Where the chord editor's controls go and which item each of its boxes shows: plain rules, without a window.
    Message thread only. */

namespace riffmill
{
/** The chord editor's places for a width and the sizes of the key's three chord families. */
struct ChordEditorBounds
{
    juce::Rectangle<int> familyHeadings[3];
    std::vector<juce::Rectangle<int>> familyButtons[3];
    juce::Rectangle<int> customHeading, root, quality;
    juce::Rectangle<int> slashHeading, slash, lengthHeading, length, fillHeading, fill, hitHeading, hit;
    juce::Rectangle<int> voicingHeading, voicing, inversion, patternsHeading;
    juce::Rectangle<int> laneLabels[3], laneBoxes[3];
    juce::Rectangle<int> useToEnd, previous, next, startSection, deleteChord;
    int height = 0;
};

/** Lays the editor out: the family blocks under their headings (58 x 28 buttons every 64 pixels, wrapping 34 lower
    at the right margin), then the rest at fixed offsets below the last row of the tension block. */
ChordEditorBounds layoutChordEditor (int width, const int familySizes[3]);

/** The length box's item ids and the bar fraction each stores. */
struct ChordLengthItem
{
    int id;
    const char* text;
    double bars;
};

/** "Whole bar", "3/4 bar", "2/3 bar", "1/2 bar", "1/3 bar", "1/4 bar", in menu order. */
const std::vector<ChordLengthItem>& chordLengthItems();

/** The item nearest the chord's length (the earlier one on a tie). */
int chordLengthItemFor (const Chord& chord);

/** The fill box's item: 1 no fill, 2 the section's fill (also for a fill name not among the ids), else the id's
    place plus 3. */
int chordFillItemFor (const Chord& chord, const juce::StringArray& fillIds);

/** The band-hit box's item for a punch value, 1..4. */
int chordHitItemFor (int punch);

/** The inversion box's item for an inversion value, 1..5; and the value an item stores (-1 for Auto). */
int chordInversionItemFor (int inversion);
int chordInversionForItem (int itemId);
} // namespace riffmill
