#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace zell
{
/** Reads a chord name from the chord track as a root (0..11, C = 0) and its tones in semitones above the root
    (ascending, the root as 0). The first character is the root letter (either case), one "#" or lower-case "b"
    may follow; the rest is matched, lower-cased, against an ordered list of spellings where the first match
    decides, so an upper-case "M" is no major sign ("CM7" reads as a minor seventh) and a slash bass is not read.
    Returns false, touching neither output, for a blank text or one that starts with no note letter. Pure; any
    thread. */
bool parseChordSymbol (const juce::String& text, int& root, std::vector<int>& tones);
} // namespace zell
