/*
 * Turns selected chords into clipboard entries placed relative to the earliest one, and words the
 * messages for copying and pasting.
 */
#include "timeline/ChordClipboard.h"

#include <algorithm>

std::vector<zell::ChordClipboardEntry> zell::chordClipboardOf (std::vector<CopiedChord> chords)
{
    std::stable_sort (chords.begin(), chords.end(),
                      [] (const CopiedChord& a, const CopiedChord& b) { return a.startBeat < b.startBeat; });

    std::vector<ChordClipboardEntry> entries;
    entries.reserve (chords.size());

    // front() is the earliest chord because of the sort. Chords from 8 to 12 and 12 to 12.1 give
    // offsets 0 and 4, lengths 4 and 0.25.
    for (const auto& chord : chords)
        entries.push_back ({chord.name, chord.startBeat - chords.front().startBeat,
                            std::max (chord.endBeat - chord.startBeat, shortestChordBeats)});

    return entries;
}

juce::String zell::copiedChordsMessage (int count)
{
    return "Copied " + juce::String (count) + (count == 1 ? " chord." : " chords.");
}

juce::String zell::pastedChordsMessage (int count)
{
    return "Pasted " + juce::String (count) + " chords at the playhead.";
}
