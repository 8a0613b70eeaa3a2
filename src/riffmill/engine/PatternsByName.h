#pragma once

#include "riffmill/model/UserPatterns.h"

#include <map>

namespace riffmill
{
/*  Patterns by name in the pattern editors' grid form: the user's pattern of that exact name first (the first in
    registry order), else the built-in pattern converted into editor rows. Each function clears its outputs first
    and returns false, with the outputs left empty, when the name is found nowhere. Message thread only. */

/** A fill's seven rows. */
bool fillPatternByName (const juce::String& name, StepList& snare, StepList& tomHi, StepList& tomMid, StepList& tomLo,
                        StepList& crash, StepList& sideStick, StepList& crashBell);

/** A drum groove's seven rows (note the order: openHat before ride). A built-in 12/8 groove, which covers half a
    bar, gets its second half appended (steps plus 12) from its "B" groove when there is one, else from itself. */
bool drumGrooveByName (const juce::String& name, StepList& kick, StepList& snare, StepList& hat, StepList& openHat,
                       StepList& ride, StepList& sideStick, StepList& rideBell);

/** A drum groove's percussion rows (General MIDI note to steps); built-in grooves have none but are found. */
bool drumGroovePercussion (const juce::String& name, std::map<int, StepList>& percussion);

/** A guitar pattern's steps with one voice code per step (1 R, 2 5, 3..5 T1..T3, 6 strum, 7 palm mute). */
bool guitarPatternByName (const juce::String& name, StepList& steps, juce::Array<int>& voices);

/** A bass pattern's steps with one semitone offset above the chord root per step. */
bool bassPatternByName (const juce::String& name, StepList& steps, juce::Array<int>& degs);
} // namespace riffmill
