#pragma once

#include "riffmill/model/UserPatterns.h"

#include <vector>

namespace riffmill
{
/** One note of a built-in melody motif: step in eighth notes, scale degree 1..7, octave offset and length in
    steps. */
struct MotifRow
{
    int step = 0;
    int degree = 1;
    int octave = 0;
    int length = 1;
};

/** The built-in melody motif ids in order: "riseAndFall", "call", "answer", "stepUp", "hook". */
juce::StringArray melodyMotifIds();

/** Appends each motif row to the steps, degs, octs and lens lists of the pattern. */
void addMotifRows (UserMelodyPattern& pattern, const std::vector<MotifRow>& rows);

/** Fills the pattern with the first user melody pattern of that exact name (copied whole), else with the built-in
    motif of that id (4 bars at 2 steps per beat), and says whether either was found. Otherwise the pattern holds
    just the name, bars 4, spBeat 2 and empty lists. Message thread (reads the user registry). */
bool melodyPatternByName (const juce::String& name, UserMelodyPattern& pattern);
} // namespace riffmill
