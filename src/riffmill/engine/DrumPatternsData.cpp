/*
 * Spells the built-in grooves and fills out as literal step numbers and turns them into maps keyed
 * by id. Groove rows go from a compact table through toSteps into DrumGroove records, while fills
 * go through a small local helper into DrumFill records. Each map is a function-local static
 * filled by a lambda that runs once, so the references handed out stay valid until the program
 * shuts down.
 */
#include "riffmill/engine/DrumPatterns.h"

// The program's built-in drum vocabulary: every row as it ships.

namespace riffmill
{
namespace
{
// One line of the groove table. Columns are matched by position, so a row that needs a late column
// must fill the ones before it with none: "twoStep" passes none for ride and openHat so that { 4,
// 12 } lands in sideStick. An initializer_list only refers to its numbers, which is why the rows
// are converted and not kept.
struct GrooveRow
{
    const char* id;
    std::initializer_list<int> kick, snare, hat, ride = {}, openHat = {}, sideStick = {}, rideBell = {};
};

// Copies the numbers into a list of its own, so the finished maps do not depend on the table after
// the lambda returns.
StepList toSteps (std::initializer_list<int> steps)
{
    StepList list;
    for (auto s : steps)
        list.add (s);
    return list;
}

// Named lists for rows that recur in the table. With four sixteenths to a beat, step 4 is the
// second beat and step 14 the last eighth of a 4/4 bar.
const std::initializer_list<int> none{};
const std::initializer_list<int> eighths{0, 2, 4, 6, 8, 10, 12, 14};
const std::initializer_list<int> quarters{0, 4, 8, 12};
// These are the steps with remainder 2 when divided by 4, the same ones that the swing functions
// delay.
const std::initializer_list<int> offEighths{2, 6, 10, 14};
// Six eighths span 12 sixteenths, which is a whole 3/4 or 6/8 bar or one half of a 12/8 bar; the
// waltz and the twelveEight rows share it for that reason.
const std::initializer_list<int> sixEighths{0, 2, 4, 6, 8, 10};
} // namespace

const std::map<juce::String, DrumGroove>& drumGrooves()
{
    // The lambda lets the map be filled step by step and still be const afterwards. C++ runs the
    // initialiser of a local static once, even if several threads arrive together.
    static const std::map<juce::String, DrumGroove> grooves = []
    {
        // clang-format off
        const GrooveRow rows[] = {
            // id, kick, snare, hat, ride, openHat, sideStick, rideBell; rows left out are empty
            { "backbeat",         { 0, 8 },     { 4, 12 },        eighths },
            { "twoStep",          { 0, 8 },     none,             quarters,       none, none, { 4, 12 } },
            { "rock",             { 0, 8, 14 }, { 4, 12 },        eighths },
            { "swing",            { 0 },        { 4, 12 },        eighths },
            { "halfTime",         { 0 },        { 8 },            quarters },
            { "trainBeat",        quarters,     offEighths,       eighths },
            { "oneDrop",          { 8 },        { 8 },            offEighths },
            { "funk",             { 0, 6, 10 }, { 4, 12 },        eighths },
            { "boomBap",          { 0, 10 },    { 4, 12 },        eighths },
            { "surf",             { 4, 12 },    { 0, 8, 10 },     eighths },
            { "bossa",            { 0, 8 },     { 3, 6, 10, 13 }, eighths },
            { "fourOnFloor",      quarters,     { 4, 12 },        offEighths },
            { "backbeatRide",     { 0, 8 },     { 4, 12 },        none,           eighths },
            { "rockRide",         { 0, 8, 14 }, { 4, 12 },        none,           eighths },
            { "swingRide",        { 0 },        { 4, 12 },        none,           eighths },
            { "halfTimeRide",     { 0 },        { 8 },            none,           quarters },
            { "discoOpenHat",     quarters,     { 4, 12 },        quarters,       none, offEighths },
            { "waltz",            { 0 },        { 4, 8 },         sixEighths },
            { "waltzSimple",      { 0 },        { 4, 8 },         { 0, 4, 8 } },
            { "countryWaltz",     { 0, 8 },     { 4, 8 },         sixEighths },
            { "jazzWaltz",        { 0 },        { 8 },            none,           { 0, 4, 6, 8, 10 } },
            { "waltzRide",        { 0 },        { 4, 8 },         none,           sixEighths },
            { "march",            { 0 },        { 4 },            { 0, 2, 4, 6 } },
            { "marchSimple",      { 0 },        { 4 },            { 0, 4 } },
            { "polka",            { 0, 4 },     { 2, 6 },         { 0, 2, 4, 6 } },
            { "marchDrive",       { 0, 4 },     { 4 },            { 0, 2, 4, 6 } },
            { "marchRide",        { 0 },        { 4 },            none,           { 0, 2, 4, 6 } },
            { "sixEight",         { 0, 6 },     { 6 },            sixEighths },
            { "sixEightSoft",     { 0 },        { 6 },            sixEighths },
            { "sixEightRide",     { 0, 6 },     { 6 },            none,           sixEighths },
            { "twelveEight",      { 0, 10 },    { 6 },            sixEighths },
            { "twelveEightB",     { 0 },        { 6 },            sixEighths },
            { "twelveEightRide",  { 0, 10 },    { 6 },            none,           sixEighths },
            { "twelveEightRideB", { 0 },        { 6 },            none,           sixEighths },
            { "twelveEightSoft",  { 0 },        none,             sixEighths,     none, none, { 6 } },
        };
        // clang-format on

        std::map<juce::String, DrumGroove> map;
        // A column added to GrooveRow needs its own line in this loop, or its steps never reach
        // the map.
        for (const auto& row : rows)
        {
            DrumGroove g;
            g.kick = toSteps (row.kick);
            g.snare = toSteps (row.snare);
            g.hat = toSteps (row.hat);
            g.ride = toSteps (row.ride);
            g.openHat = toSteps (row.openHat);
            g.sideStick = toSteps (row.sideStick);
            g.rideBell = toSteps (row.rideBell);
            // emplace keeps the first entry for a key, so a second row with an id already used
            // would be dropped silently. The map sorts by id, so iterating over it does not follow
            // the table's order.
            map.emplace (juce::String (row.id), std::move (g));
        }
        return map;
    }();
    return grooves;
}

const std::map<juce::String, DrumFill>& drumFills()
{
    static const std::map<juce::String, DrumFill> fills = []
    {
        std::map<juce::String, DrumFill> map;
        // Takes the snare first and then the toms from high to low. The crash, sideStick and
        // crashBell rows are not parameters and stay empty in the built-in fills.
        auto add = [&map] (const char* id, std::initializer_list<int> snare, std::initializer_list<int> tomHi,
                           std::initializer_list<int> tomMid, std::initializer_list<int> tomLo)
        {
            DrumFill f;
            f.snare = toSteps (snare);
            f.tomHi = toSteps (tomHi);
            f.tomMid = toSteps (tomMid);
            f.tomLo = toSteps (tomLo);
            map.emplace (juce::String (id), std::move (f));
        };
        // The built-in fills use steps 12 to 15, the last beat of a 16-step bar. Here each step
        // has its own drum: snare, high, middle, then low tom.
        add ("tomRoll", {12}, {13}, {14}, {15});
        add ("snareCrescendo", {12, 13, 14, 15}, {}, {}, {});
        // The snare argument comes first but sounds last: high tom at 12, middle at 13, low at 14,
        // snare at 15.
        add ("tomsToSnare", {15}, {12}, {13}, {14});
        return map;
    }();
    return fills;
}
} // namespace riffmill
