#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace riffmill
{
/** One hand-percussion row of the drum pattern editor: its first sound, an optional second sound with the letter
    the grid shows for it, and the row colour. */
struct PercussionInstrument
{
    const char* name = "";
    int note = 0;
    int altNote = 0;         ///< 0 when the row has no second sound
    char altLetter = 0;      ///< 0 when the row has no second sound
    juce::uint32 colour = 0; ///< ARGB
};

/** The 128 General MIDI program names in program order (index 0 is program 1 of the standard). */
juce::StringArray gmProgramNames();

/** The 16 General MIDI family names; family f holds programs 8f to 8f + 7. */
juce::StringArray gmFamilyNames();

/** The hand-percussion rows of the drum editor, built once; callers index them by row number. */
const std::vector<PercussionInstrument>& percussionInstruments();

/** The twelve note names "C" to "B" with sharps, as a new list for key choosers. */
juce::StringArray noteNameList();

} // namespace riffmill
