#pragma once

#include "riffmill/patterns/FillBarReader.h"

#include <juce_core/juce_core.h>

#include <optional>

/*  The drum fill editor's rules, apart from its window: what the Length box keeps, the names it offers and
    refuses, what it says of an import and how it logs drops. Message thread (they keep no state). */

namespace riffmill
{
/** What the fill editor says of a MIDI file that gives no fill. */
constexpr const char* noFillHitsText = "No snare, tom or crash hits found in that MIDI file.";

/** The first step the Length box keeps (earlier ones are cut): ids 1 "Whole fill", 2 "Last 3 beats",
    3 "Last 2 beats", 4 "Last beat"; a beat is four steps. */
int fillLengthFirstStep (int lengthId, int stepCount);

/** Whether a name belongs to a built-in fill or is "off" or "none" (compared exactly). */
bool isReservedFillName (const juce::String& name);

/** Why a fill cannot be saved under a name (already trimmed), or none when it can. */
std::optional<juce::String> fillSaveRefusal (const juce::String& name, const std::array<StepList, fillRowCount>& rows);

/** The name an imported file's fill takes: its name less the extension, trimmed, "Imported fill" when empty; a
    user fill's name or a built-in id gets a blank and 2, 3 ... until no user fill has it. */
juce::String importedFillName (const juce::File& file, const juce::StringArray& userFills);

/** The status line after an import of the named file. */
juce::String fillImportStatus (const FillBar& fill, const juce::String& fileName);

/** A drop-log line of the fill editor, stamped like "[7 Mar 2025 3:04:09pm] fill editor: ", with its line break. */
juce::String fillDropLogLine (const juce::String& text, juce::Time when);

/** Appends fillDropLogLine of now to the drop log. */
void logFillDrop (const juce::String& text);
} // namespace riffmill
