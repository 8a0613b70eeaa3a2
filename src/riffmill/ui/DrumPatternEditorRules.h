#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/*  The drum pattern editor's rules, apart from its window: which grid row a General MIDI note reaches, which
    built-in grooves suit a meter and how they are shown, where a recorded hit lands, and the names it offers and
    refuses. Message thread (they keep no state). */

namespace riffmill
{
/** What the editor says of a MIDI file that gives no drum bar. */
constexpr const char* unreadableDrumBarText = "Couldn't read a drum bar from that MIDI file.";

/** A grid cell a note reaches: the main grid (Kick, Snare, Hi-hat, Ride) or the percussion grid, its row and
    state. */
struct DrumCellForNote
{
    bool percussion = false;
    int row = 0, state = 1;
};

/** The row and state a pad or file note reaches; none for a note with no row here (toms, cymbals). */
std::optional<DrumCellForNote> drumCellForNote (int note);

/** Whether a built-in groove id belongs in the Start from menu of a meter. */
bool grooveSuitsMeter (const juce::String& grooveId, int beatsPerBar, bool compound);

/** A groove id as the menu shows it: "fourOnFloor" as "Four On Floor". */
juce::String grooveDisplayName (const juce::String& grooveId);

/** The step of a bar of n steps that a hit at hitMs lands on, the loop having started at loopStartMs: the nearest
    sixteenth since the start at the tempo, every later pass folded onto the bar. */
int recordedHitStep (double hitMs, double loopStartMs, double bpm, int n);

/** The name itself when no taken name equals it, else the name, a blank and 2, 3 ... (the first free one). */
juce::String freeNameFrom (const juce::String& name, const juce::StringArray& taken);

/** Whether a name belongs to a built-in groove or is "off" (compared exactly). */
bool isReservedDrumPatternName (const juce::String& name);

/** A file's name less its extension (cut at the last dot unless it is the first character), trimmed. */
juce::String importedPatternBaseName (const juce::File& file);

/** The name an imported file's pattern takes: its name less the extension, trimmed; "Imported beat" when empty. */
juce::String importedDrumPatternName (const juce::File& file);
} // namespace riffmill
