/*
 * Answers which pattern id replaces a 4/4 id in a given meter and lane. A request goes through
 * meterCounterparts to the function for the meter, which picks the lane's map. The tables are
 * written with the replacement first and the ids it covers after it; build turns them round into a
 * lookup by 4/4 id. An id that is not listed has no entry, which the caller takes as "keep it".
 */
#include "riffmill/engine/StyleMeterTable.h"

// Which pattern a lane plays instead of a 4/4 one in another meter.

namespace riffmill
{
namespace
{
using MeterMap = std::map<juce::String, juce::String>;

// One replacement id and the 4/4 ids that lead to it. It only borrows its texts and list, which is
// enough because build copies them into strings before it returns.
struct Line
{
    const char* target;
    std::initializer_list<const char*> sources;
};

// Inverts the lines: { "twelveEightSoft", { "halfTime", "oneDrop" } } becomes two entries,
// halfTime and oneDrop, both giving twelveEightSoft. emplace does not overwrite, so an id listed
// under two targets would keep the first one.
MeterMap build (std::initializer_list<Line> lines)
{
    MeterMap map;
    for (const auto& line : lines)
        for (const auto* source : line.sources)
            map.emplace (juce::String (source), juce::String (line.target));
    return map;
}

// clang-format off
const MeterMap& twelveEight (MeterLane lane)
{
    // The braces around each case give it a static map of its own, so asking for one lane does not
    // build the others.
    switch (lane)
    {
        case MeterLane::drums:
        {
            // Ids such as "surf", "boomBap" and "off" are in none of the lines, so they pass
            // through unchanged.
            static const MeterMap map = build ({
                { "twelveEight", { "backbeat", "rock", "swing", "trainBeat", "funk", "bossa", "fourOnFloor",
                                   "discoOpenHat" } },
                { "twelveEightSoft", { "halfTime", "oneDrop" } },
                { "twelveEightRide", { "backbeatRide", "rockRide", "swingRide", "halfTimeRide" } },
            });
            return map;
        }
        case MeterLane::bass:
        {
            // "rootHold" is left out here but listed for 6/8, so in 12/8 it ends up as
            // "sixEightRoot" through the second pass of StyleParts::applyMeter.
            static const MeterMap map = build ({
                { "twelveEightWalk", { "rootFifth", "boomChick", "bossaBass" } },
                { "twelveEightBass", { "rootPulse", "driving", "boogie", "octave", "synco", "walk", "reggae",
                                       "funkSynco" } },
            });
            return map;
        }
        case MeterLane::guitar:
        {
            // "chick", "offbeat" and "funkChank" have no 12/8 form and likewise fall through to
            // "sixEightChick".
            static const MeterMap map = build ({
                { "twelveEightStrum", { "strum", "eighths", "syncopated", "popStrum", "palmMute" } },
            });
            return map;
        }
        case MeterLane::piano:
        // Sharing the piano branch with default means a reference is returned for every value of
        // the enum.
        default:
        {
            // Broken chords, rolled chords and arpeggios are absent and take their 6/8 ids.
            // "ballad" is listed, so in 12/8 it becomes "twelveEightTriplets" and not
            // "sixEightArp".
            static const MeterMap map = build ({
                { "twelveEightTriplets", { "comp", "block", "stride", "pulseStab", "ballad" } },
            });
            return map;
        }
    }
}

// These maps also serve as the fallback for 12/8, running over ids that may already have been
// replaced. No 12/8 target may therefore appear as a source here, or the second pass would undo
// the first.
const MeterMap& sixEight (MeterLane lane)
{
    switch (lane)
    {
        case MeterLane::drums:
        {
            static const MeterMap map = build ({
                { "sixEight", { "backbeat", "rock", "swing", "trainBeat", "funk", "bossa", "fourOnFloor",
                                "discoOpenHat" } },
                { "sixEightSoft", { "halfTime", "oneDrop" } },
                { "sixEightRide", { "backbeatRide", "rockRide", "swingRide", "halfTimeRide" } },
            });
            return map;
        }
        case MeterLane::bass:
        {
            // The grouping differs from 12/8: "walk" gives "sixEightWalk" here but
            // "twelveEightBass" there, and "rootFifth" gives "sixEightBass" here but
            // "twelveEightWalk" there.
            static const MeterMap map = build ({
                { "sixEightBass", { "rootFifth", "boomChick", "bossaBass" } },
                { "sixEightDrive", { "rootPulse", "driving", "boogie", "octave" } },
                { "sixEightWalk", { "synco", "walk", "reggae", "funkSynco" } },
                { "sixEightRoot", { "rootHold" } },
            });
            return map;
        }
        case MeterLane::guitar:
        {
            static const MeterMap map = build ({
                { "sixEightStrum", { "strum", "eighths", "syncopated", "popStrum", "palmMute" } },
                { "sixEightChick", { "chick", "offbeat", "funkChank" } },
            });
            return map;
        }
        case MeterLane::piano:
        default:
        {
            // Covers more ids than the 12/8 piano map, since it also has to catch what that one
            // leaves out.
            static const MeterMap map = build ({
                { "sixEightStab", { "comp", "block", "stride", "pulseStab" } },
                { "sixEightBroken", { "broken" } },
                { "sixEightRoll", { "rolledChord" } },
                { "sixEightArp", { "ballad", "arpUp", "arpUpSlow", "arpUpDown", "arpTriplet", "arp16", "flow" } },
            });
            return map;
        }
    }
}

const MeterMap& twoFour (MeterLane lane)
{
    // No second meter backs up these maps, so an id missing here keeps its 4/4 pattern. For bass
    // that includes "walk", "boogie" and "octave".
    switch (lane)
    {
        case MeterLane::drums:
        {
            // "trainBeat" has a target to itself, "polka"; in 3/4 it shares "countryWaltz" with
            // "rock".
            static const MeterMap map = build ({
                { "march", { "backbeat", "swing", "bossa" } },
                { "marchDrive", { "rock", "funk", "fourOnFloor", "discoOpenHat" } },
                { "marchSimple", { "halfTime", "oneDrop" } },
                { "polka", { "trainBeat" } },
                { "marchRide", { "backbeatRide", "rockRide", "swingRide", "halfTimeRide" } },
            });
            return map;
        }
        case MeterLane::bass:
        {
            static const MeterMap map = build ({
                { "marchBass", { "rootFifth", "rootPulse", "boomChick", "driving", "synco", "reggae", "funkSynco",
                                 "bossaBass" } },
                { "marchRoot", { "rootHold" } },
            });
            return map;
        }
        case MeterLane::guitar:
        {
            static const MeterMap map = build ({
                { "marchStrum", { "strum", "eighths", "syncopated", "popStrum" } },
                { "marchChick", { "chick", "offbeat", "funkChank" } },
            });
            return map;
        }
        case MeterLane::piano:
        default:
        {
            static const MeterMap map = build ({
                { "marchPiano", { "comp", "block", "stride" } },
                { "marchPianoLine", { "ballad", "handsBallad", "handsPopLine", "handsAlberti" } },
            });
            return map;
        }
    }
}

const MeterMap& threeFour (MeterLane lane)
{
    // Like 2/4, this has no fallback: "palmMute" on guitar and the arpeggio ids on piano come out
    // unchanged.
    switch (lane)
    {
        case MeterLane::drums:
        {
            // "swingRide" goes with "swing" to "jazzWaltz", apart from the other ride patterns,
            // which share "waltzRide".
            static const MeterMap map = build ({
                { "waltz", { "backbeat", "funk", "bossa", "fourOnFloor", "discoOpenHat" } },
                { "countryWaltz", { "rock", "trainBeat" } },
                { "jazzWaltz", { "swing", "swingRide" } },
                { "waltzSimple", { "halfTime", "oneDrop" } },
                { "waltzRide", { "backbeatRide", "rockRide", "halfTimeRide" } },
            });
            return map;
        }
        case MeterLane::bass:
        {
            static const MeterMap map = build ({
                { "waltzBass", { "rootFifth", "rootPulse", "boomChick", "driving", "synco", "reggae", "funkSynco",
                                 "bossaBass" } },
                { "waltzRoot", { "rootHold" } },
            });
            return map;
        }
        case MeterLane::guitar:
        {
            static const MeterMap map = build ({
                { "waltzStrum", { "strum", "eighths", "syncopated", "popStrum" } },
                { "waltzChick", { "chick", "offbeat", "funkChank" } },
            });
            return map;
        }
        case MeterLane::piano:
        default:
        {
            static const MeterMap map = build ({
                { "waltzPiano", { "comp", "block", "stride" } },
                { "waltzPianoLine", { "ballad", "handsBallad", "handsPopLine", "handsAlberti" } },
            });
            return map;
        }
    }
}
// clang-format on
} // namespace

// StyleMeter has no value for 4/4, so callers must decide beforehand that a swap is wanted; any
// value outside the named ones would land on the 3/4 maps. The returned reference stays valid for
// the rest of the program because the maps are static.
const std::map<juce::String, juce::String>& meterCounterparts (StyleMeter meter, MeterLane lane)
{
    switch (meter)
    {
    case StyleMeter::twelveEight:
        return twelveEight (lane);
    case StyleMeter::sixEight:
        return sixEight (lane);
    case StyleMeter::twoFour:
        return twoFour (lane);
    case StyleMeter::threeFour:
    default:
        return threeFour (lane);
    }
}
} // namespace riffmill
