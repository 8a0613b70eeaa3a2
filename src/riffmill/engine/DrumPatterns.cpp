/*
 * Looks grooves up by id and converts user patterns into the records that built-in patterns use,
 * so callers handle one shape. Both converters copy field by field: a row added to DrumGroove or
 * DrumFill stays empty for user patterns until it is copied here too.
 */
#include "riffmill/engine/DrumPatterns.h"

#include "riffmill/engine/UserPatternRegistry.h"

namespace riffmill
{
DrumGroove drumGrooveFromUser (const UserDrumPattern& pattern)
{
    DrumGroove groove;
    groove.kick = pattern.kick;
    groove.snare = pattern.snare;
    groove.hat = pattern.hat;
    groove.ride = pattern.ride;
    groove.openHat = pattern.openHat;
    groove.sideStick = pattern.sideStick;
    groove.rideBell = pattern.rideBell;
    groove.perc = pattern.perc;
    return groove;
}

DrumFill drumFillFromUser (const UserFillPattern& pattern)
{
    DrumFill fill;
    fill.snare = pattern.snare;
    fill.tomHi = pattern.tomHi;
    fill.tomMid = pattern.tomMid;
    fill.tomLo = pattern.tomLo;
    fill.crash = pattern.crash;
    fill.sideStick = pattern.sideStick;
    fill.crashBell = pattern.crashBell;
    return fill;
}

DrumGroove drumGrooveByName (const juce::String& id)
{
    // Asking the user registry first lets a user groove called "rock" replace the built-in "rock".
    if (const auto* user = detail::findByName (userDrumPatterns(), id))
        return drumGrooveFromUser (*user);

    const auto& builtIn = drumGrooves();
    if (const auto it = builtIn.find (id); it != builtIn.end())
        return it->second;

    // at() throws if "backbeat" ever leaves the built-in table.
    return builtIn.at ("backbeat");
}
} // namespace riffmill
