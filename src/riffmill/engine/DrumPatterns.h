#pragma once

#include "riffmill/model/UserPatterns.h"

#include <map>

namespace riffmill
{
/** One bar of a drum groove as step rows (sixteenths from the bar's start), one row per drum. Built-in grooves
    and user grooves (UserDrumPattern) share this shape. */
struct DrumGroove
{
    StepList kick;                ///< note 36
    StepList snare;               ///< note 38
    StepList hat;                 ///< note 42
    StepList ride;                ///< note 51
    StepList openHat;             ///< note 46
    StepList sideStick;           ///< note 37
    StepList rideBell;            ///< note 53
    std::map<int, StepList> perc; ///< General MIDI note to its steps; empty in every built-in groove

    bool operator== (const DrumGroove&) const = default;
};

/** The seven step rows of a drum fill. Built-in fills and user fills (UserFillPattern) share this shape. */
struct DrumFill
{
    StepList snare;     ///< note 38
    StepList tomHi;     ///< note 50
    StepList tomMid;    ///< note 47
    StepList tomLo;     ///< note 41
    StepList crash;     ///< note 49
    StepList sideStick; ///< note 37
    StepList crashBell; ///< note 53

    bool operator== (const DrumFill&) const = default;
};

/** The step lists of a fill as the fill lookup hands them out. */
using FillSteps = DrumFill;

/** The built-in drum grooves by id (35 entries, the 12/8 second halves "twelveEightB" and "twelveEightRideB"
    among them). Built on first use, read-only afterwards; message thread or any thread after that. */
const std::map<juce::String, DrumGroove>& drumGrooves();

/** The built-in drum fills by id: "tomRoll", "snareCrescendo", "tomsToSnare". */
const std::map<juce::String, DrumFill>& drumFills();

/** The groove a drum lane plays for an id: the first user groove of that exact name, else the built-in groove,
    else the built-in "backbeat". Message thread (reads the user registry). */
DrumGroove drumGrooveByName (const juce::String& id);

/** Copies a user groove's rows into the groove record. */
DrumGroove drumGrooveFromUser (const UserDrumPattern& pattern);

/** Copies a user fill's rows into the fill record. */
DrumFill drumFillFromUser (const UserFillPattern& pattern);
} // namespace riffmill
