/*
 * Looks up a melody pattern by name, first among the user's patterns and then in a constant map of
 * built-in motifs. A motif is stored as rows of four numbers, which addMotifRows spreads over the
 * pattern's four parallel lists.
 */
#include "riffmill/engine/MelodyPatterns.h"

#include "riffmill/engine/UserPatternRegistry.h"

#include <map>

namespace riffmill
{
namespace
{
// The built-in starting shapes of the melody editor, (step, degree, octave, length) in eighth-note steps.
const std::map<juce::String, std::vector<MotifRow>>& motifs()
{
    // clang-format off
    static const std::map<juce::String, std::vector<MotifRow>> table {
        { "riseAndFall", { { 0, 1, 0, 2 }, { 2, 3, 0, 2 }, { 4, 5, 0, 2 }, { 6, 6, 0, 2 }, { 8, 5, 0, 4 },
                           { 12, 3, 0, 4 }, { 16, 2, 0, 2 }, { 18, 3, 0, 2 }, { 20, 5, 0, 4 }, { 24, 1, 0, 8 } } },
        { "call",        { { 0, 5, 0, 2 }, { 2, 5, 0, 1 }, { 3, 4, 0, 1 }, { 4, 3, 0, 4 }, { 8, 2, 0, 2 },
                           { 10, 3, 0, 2 }, { 12, 1, 0, 4 }, { 16, 5, 0, 2 }, { 18, 6, 0, 2 }, { 20, 5, 0, 8 } } },
        { "answer",      { { 0, 3, 0, 2 }, { 2, 2, 0, 2 }, { 4, 1, 0, 4 }, { 8, 2, 0, 2 }, { 10, 4, 0, 2 },
                           { 12, 3, 0, 4 }, { 16, 2, 0, 2 }, { 18, 1, 0, 2 }, { 20, 1, 0, 8 } } },
        { "stepUp",      { { 0, 1, 0, 2 }, { 2, 2, 0, 2 }, { 4, 3, 0, 2 }, { 6, 4, 0, 2 }, { 8, 5, 0, 4 },
                           { 12, 4, 0, 4 }, { 16, 3, 0, 2 }, { 18, 4, 0, 2 }, { 20, 5, 0, 4 }, { 24, 6, 0, 8 } } },
        { "hook",        { { 0, 5, 0, 3 }, { 3, 1, 1, 1 }, { 4, 7, 0, 4 }, { 8, 5, 0, 3 }, { 11, 1, 1, 1 },
                           { 12, 6, 0, 4 }, { 16, 5, 0, 2 }, { 18, 3, 0, 2 }, { 20, 2, 0, 4 }, { 24, 1, 0, 8 } } },
    };
    // clang-format on
    return table;
}
} // namespace

juce::StringArray melodyMotifIds()
{
    // Written out by hand because the map sorts its keys and would give "answer" first; a motif
    // added to the table needs its id here too.
    return {"riseAndFall", "call", "answer", "stepUp", "hook"};
}

void addMotifRows (UserMelodyPattern& pattern, const std::vector<MotifRow>& rows)
{
    // The four lists are parallel: entry i of each describes the same note, so they must grow
    // together.
    for (const auto& row : rows)
    {
        pattern.steps.add (row.step);
        pattern.degs.add (row.degree);
        pattern.octs.add (row.octave);
        pattern.lens.add (row.length);
    }
}

bool melodyPatternByName (const juce::String& name, UserMelodyPattern& pattern)
{
    // The reset drops whatever the caller's pattern held, so a failed lookup leaves no old steps
    // behind.
    pattern = UserMelodyPattern();
    pattern.name = name;

    if (const auto* user = detail::findByName (userMelodyPatterns(), name))
    {
        // A user pattern hides a built-in motif of the same name and brings its own bars and
        // spBeat.
        pattern = *user;
        return true;
    }

    const auto& table = motifs();
    const auto it = table.find (name);
    if (it == table.end())
        return false;

    // The rows count eighth notes, hence 2 steps per beat. In 4/4 four bars make 32 steps, which
    // is where the last note of "riseAndFall" ends (24 + 8).
    pattern.bars = 4;
    pattern.spBeat = 2;
    addMotifRows (pattern, it->second);
    return true;
}
} // namespace riffmill
