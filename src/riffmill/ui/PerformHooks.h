#pragma once

#include "riffmill/band/PerformTeleprompter.h"
#include "riffmill/model/Song.h"

#include <juce_core/juce_core.h>

#include <vector>

/*  The rules behind the panel operations that Perform, the teleprompter and the set list call: stepping through the
    parts, the record mode, the chart and the capo of a sketch file. Pure; message thread. */

namespace riffmill
{
/** The part after (delta >= 0) or before (delta < 0) the current one, as a row index, -1 for the whole song: forward
    runs whole song, first row ... last row, whole song; back runs whole song, last row ... first row. current is -1
    for the whole song; with no rows the answer is always -1. */
int nextPerformPart (int current, int rowCount, int delta);

/** The stored Perform record mode: its whole part clamped to 0..2. */
int performRecordModeFrom (double stored);

/** One chart block per section: its name, chord labels, lyric lines (blank ones left out) and mute. */
std::vector<PerformTeleprompter::SectionBlock> chartSectionsOf (const juce::Array<Section>& sections);

/** The capo a sketch file's JSON holds: its "capo" as an integer clamped to 0..7, 0 when it is no JSON object. */
int capoOfSketchText (const juce::String& jsonText);
} // namespace riffmill
