#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The chord lane's own clipboard and the texts of its commands, as plain rules. Any thread. */
namespace zell
{
/** A copied chord: its name, where it starts after the earliest copied chord and how long it lasts, in beats, so
    a paste keeps the spacing across tempo changes. */
struct ChordClipboardEntry
{
    juce::String name;
    double beatOffset = 0.0;
    double lengthBeats = 0.25;

    bool operator== (const ChordClipboardEntry&) const = default;
};

/** A selected chord as copying reads it, in beats. */
struct CopiedChord
{
    juce::String name;
    double startBeat = 0.0, endBeat = 0.0;
};

/** The shortest chord a copy or a paste makes, in beats. */
inline constexpr double shortestChordBeats = 0.25;

/** The clipboard for the chords given (in the chord track's order): sorted by start, offsets from the first,
    lengths of at least a quarter beat. Empty for none. */
std::vector<ChordClipboardEntry> chordClipboardOf (std::vector<CopiedChord>);

/** "Copied 1 chord." or "Copied 3 chords.". */
juce::String copiedChordsMessage (int count);

/** "Pasted 2 chords at the playhead." (also for one chord). */
juce::String pastedChordsMessage (int count);

inline constexpr const char* selectChordsFirstMessage = "Select one or more chords first.";
inline constexpr const char* copyChordsFirstMessage = "Copy some chords first.";
} // namespace zell
