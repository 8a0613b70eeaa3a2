#pragma once

#include "riffmill/model/UserPatterns.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

/*  The fill editor's MIDI reading: one bar of snare, tom and crash hits out of a drum file, pulled so that the
    file's bar ends on the grid's last step. Any thread. */

namespace riffmill
{
/** The fill editor's rows: snare, hi tom, mid tom, lo tom, crash. */
constexpr int fillRowCount = 5;

/** The note each fill row sounds in a preview: snare 38, toms 50, 47, 41, crash 49. */
constexpr std::array<int, fillRowCount> fillRowPreviewNotes{38, 50, 47, 41, 49};

/** The fill row a General MIDI note lands on from a file, or -1 for a note with no row. */
int fillRowForNote (int note);

/** What a drum file gives the fill editor. */
struct FillBar
{
    std::array<StepList, fillRowCount> rows; ///< ascending grid steps, each once
    int hits = 0;                            ///< cells placed
    int bar = 0;                             ///< the file's bar taken, from 0
    int bars = 0;                            ///< bars holding fill notes
    int firstFillStep = 0;                   ///< first grid step after the groove (0 for a whole bar)
};

/** Reads the bar of fill out of a Standard MIDI File (at most maxDrumMidiFileBytes; a larger one is refused
    unread) for a grid of gridSteps (4..16): the last bar with a snare or tom (the first crash's bar when there are
    only crashes), from the first fill hit after its hi-hats and rides when it holds two of those or more, each hit
    moved so that the file's bar ends where the grid ends. The bar length comes from the first time signature of
    the tracks (short or out-of-range ones are skipped). None when the file cannot be read, uses SMPTE time or
    no hit lands on the grid. */
std::optional<FillBar> readFillBarFromMidi (const juce::File& file, int gridSteps = 16);

/** A fill's preview loop: one bar of 4/4 as a type-1 Standard MIDI File (960 ticks per quarter note, channel 10),
    the tempo (at least 20 BPM) at its start, each hit 30 ticks long and louder by 2 per sixteenth from 92 at the
    fill's first hit, and all-notes-off at the end of the bar, where a looping player wraps. Steps outside 0..15
    are left out. Any thread. */
juce::MemoryBlock fillPatternToMidi (const std::array<StepList, fillRowCount>& rows, double bpm);
} // namespace riffmill
