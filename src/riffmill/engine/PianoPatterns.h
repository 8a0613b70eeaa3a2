#pragma once

#include "riffmill/model/UserPatterns.h"

#include <map>

namespace riffmill
{
/** A built-in piano pattern in grid form: which steps each hand plays and what. Left-hand codes: 1 root, 2 root
    and fifth, 3 whole chord; right-hand codes: 1 root, 2 third, 3 fifth, 4 seventh, 5 octave. */
struct PianoHandPattern
{
    StepList lhSteps;
    juce::Array<int> lhVoices;
    StepList rhSteps;
    juce::Array<int> rhTones;
};

/** The 26 built-in piano patterns that have a two-hand grid form, by id. Built on first use, read-only after. */
const std::map<juce::String, PianoHandPattern>& pianoHandPatterns();

/** The five built-in piano step patterns (whole-chord hits) by id: "compStabs", "everyBeat", "offBeatStabs",
    "steadyEighths", "sparse". */
const std::map<juce::String, StepList>& pianoStepPatterns();

/** Fills the pattern with the grid form of a piano pattern name and says whether the name was found. The pattern
    is reset first and given the name. A user pattern wins (its empty voicing becomes "close" when it has any hand
    step, else "blockClose"); else a built-in hand pattern (voicing "close", rollLh for "rolledChord" only); else a
    built-in step pattern, played by the whole left hand. Message thread (reads the user registry). */
bool pianoPatternByName (const juce::String& name, UserPianoPattern& pattern);

/** What the piano editor tells the user when a built-in pattern's grid form sounds different from the built-in
    itself; empty for ids without such a note. */
juce::String pianoGridNote (const juce::String& id);

/** The left-hand voicing names in order: "close", "rootless", "shell", "open". */
juce::StringArray pianoVoicingNames();
} // namespace riffmill
