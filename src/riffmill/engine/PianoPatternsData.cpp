/*
 * Holds the built-in piano patterns as plain tables, with the texts that go with them. Three
 * static maps, each built on the first call, are handed out or searched by id: two-hand grids,
 * whole-chord step lists and the editor's notes. pianoPatternByName reads the first two. The ids
 * tie the tables together: each note's id is also a hand pattern's id, so renaming a grid means
 * renaming its note.
 */
#include "riffmill/engine/PianoPatterns.h"

// The program's built-in piano patterns in grid form, and the editor's notes on how they differ from the
// built-in figures.

namespace riffmill
{
// Steps are sixteenths, so triplets are rounded: in arpTriplet a triplet lasts 4/3 of a step,
// which puts the second at 1.33, written 1, and the third at 2.67, written 3.
const std::map<juce::String, PianoHandPattern>& pianoHandPatterns()
{
    // In each row the code lists run parallel to the step lists, one code per step. The waltzPiano
    // steps 0, 4, 8 with codes 1, 3, 3 mean root, chord, chord. The two lists must change
    // together, for codes are matched to steps by position.
    static const std::map<juce::String, PianoHandPattern> patterns = []
    {
        struct Row
        {
            // An initializer_list only views its numbers, so the rows serve as a readable table
            // and the loop below copies them into arrays that own theirs before the lambda
            // returns.
            const char* id;
            std::initializer_list<int> lhSteps, lhVoices, rhSteps, rhTones;
        };

        // clang-format off
        const Row rows[] = {
            { "handsBallad",     { 0, 8 },     { 3, 3 },    { 2, 6, 10, 14 },             { 1, 2, 3, 5 } },
            { "handsAlberti",    { 0 },        { 1 },       { 0, 2, 4, 6, 8, 10, 12, 14 }, { 1, 3, 2, 3, 1, 3, 2, 3 } },
            { "handsPopLine",    { 0, 8 },     { 2, 2 },    { 0, 6, 10, 12 },             { 2, 3, 2, 5 } },
            { "arpUp",           { 0 },        { 1 },       { 0, 2, 4, 6, 8, 10, 12, 14 }, { 1, 2, 3, 5, 1, 2, 3, 5 } },
            { "arpUpDown",       { 0 },        { 1 },       { 0, 2, 4, 6, 8, 10, 12, 14 }, { 1, 2, 3, 5, 5, 3, 2, 1 } },
            { "broken",          { 0, 8 },     { 3, 3 },    { 0, 4, 8, 12 },              { 1, 3, 2, 3 } },
            { "sixEightArp",     { 0 },        { 1 },       { 0, 2, 4, 6, 8, 10 },        { 1, 2, 3, 1, 2, 3 } },
            { "sixEightStab",    { 0, 6 },     { 3, 3 },    {},                           {} },
            { "sixEightBroken",  { 0, 6 },     { 3, 3 },    { 0, 2, 4, 6, 8, 10 },        { 1, 3, 2, 1, 3, 2 } },
            { "comp",            { 0, 6, 10 }, { 3, 3, 3 }, {},                           {} },
            { "pulseStab",       { 0, 3, 6, 10, 11, 14 }, { 3, 3, 3, 3, 3, 3 }, {},       {} },
            { "block",           { 0 },        { 3 },       {},                           {} },
            { "rolledChord",     { 0 },        { 3 },       {},                           {} },
            { "stride",          { 0, 4, 8, 12 }, { 1, 3, 1, 3 }, {},                     {} },
            { "ballad",          { 0 },        { 1 },       { 4, 8, 12 },                 { 2, 3, 2 } },
            { "flow",            {},           {},          { 0, 4, 8, 12 },              { 1, 2, 3, 5 } },
            { "arpUpSlow",       {},           {},          { 0, 8 },                     { 1, 2 } },
            { "arpTriplet",      { 0 },        { 1 },       { 0, 1, 3, 4, 5, 7, 8, 9, 11, 12, 13, 15 },
                                                            { 1, 2, 3, 5, 3, 2, 1, 2, 3, 5, 3, 2 } },
            { "arp16",           { 0 },        { 1 },       { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 },
                                                            { 1, 2, 3, 5, 3, 2, 1, 2, 3, 5, 3, 2, 1, 2, 3, 5 } },
            { "sixEightRoll",    { 0 },        { 3 },       { 0, 2, 4, 6, 8, 10 },        { 1, 2, 3, 5, 3, 2 } },
            { "sixEightAlberti", { 0 },        { 1 },       { 0, 2, 4, 6, 8, 10 },        { 1, 3, 2, 3, 1, 3 } },
            { "twelveEightTriplets", { 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22 },
                                     { 1, 3, 3, 1, 3, 3, 1, 3, 3, 1, 3, 3 }, {},          {} },
            { "waltzPiano",      { 0, 4, 8 },  { 1, 3, 3 }, {},                           {} },
            { "waltzPianoLine",  { 0, 4, 8 },  { 1, 3, 3 }, { 0, 4, 8 },                  { 3, 5, 2 } },
            { "marchPiano",      { 0, 4 },     { 1, 3 },    {},                           {} },
            { "marchPianoLine",  { 0, 4 },     { 1, 3 },    { 0, 4 },                     { 3, 2 } },
        };
        // clang-format on

        std::map<juce::String, PianoHandPattern> map;
        // emplace keeps the first entry for an id, so a second row under the same id would be
        // ignored.
        for (const auto& row : rows)
            map.emplace (juce::String (row.id),
                         PianoHandPattern{juce::Array<int> (row.lhSteps), juce::Array<int> (row.lhVoices),
                                          juce::Array<int> (row.rhSteps), juce::Array<int> (row.rhTones)});
        return map;
    }();
    return patterns;
}

// These lists have no codes; pianoPatternByName gives each step code 3. With four steps to a beat,
// everyBeat falls on 0, 4, 8, 12 and offBeatStabs halfway between, on 2, 6, 10, 14.
const std::map<juce::String, StepList>& pianoStepPatterns()
{
    static const std::map<juce::String, StepList> patterns{
        {"compStabs", {0, 6, 10}},
        {"everyBeat", {0, 4, 8, 12}},
        {"offBeatStabs", {2, 6, 10, 14}},
        {"steadyEighths", {0, 2, 4, 6, 8, 10, 12, 14}},
        {"sparse", {0, 8}},
    };
    return patterns;
}

juce::String pianoGridNote (const juce::String& id)
{
    static const std::map<juce::String, juce::String> notes{
        {"comp",
         "The built-in Comp plays short stabs; in the grid each chord rings on to the next one, in the left hand an "
         "octave lower."},
        {"pulseStab",
         "The built-in Pulse Stab plays short stabs; in the grid each chord rings on to the next one, in the left "
         "hand an octave lower."},
        {"block", "The grid plays the chord in the left hand, an octave lower than the built-in."},
        {"rolledChord",
         "Opens with Roll chords on. The grid's chord sits in the left hand, an octave lower than the built-in."},
        {"stride", "The grid's chords sit in the left hand, an octave lower than the built-in's."},
        {"sixEightAlberti", "The grid's right hand plays an octave higher than the built-in."},
        {"flow",
         "The built-in lets each note ring to the end of the bar, building the chord; the grid's right hand moves "
         "from note to note, an octave higher."},
        {"arpUpSlow", "The grid's right hand plays an octave higher than the built-in."},
        {"arpTriplet",
         "The built-in plays triplets over a wider range (up to the 3rd and 5th an octave up); the grid puts each on "
         "the nearest 16th and stays within an octave."},
        {"arp16", "The built-in climbs to the 3rd and 5th an octave up; the grid stays within an octave."},
        {"sixEightRoll",
         "The built-in adds the 6th and 9th to the climb; the grid has root, 3rd, 5th, 7th and octave."},
        {"twelveEightTriplets",
         "The built-in plays the chord on every triplet with the bass note added on each beat; the grid plays the "
         "bass note alone on the beat, and its chords an octave lower."},
        {"ballad", "The grid's right hand plays an octave higher than the built-in."},
    };

    // Not finding an id is a normal case, as for waltzPiano, and gives an empty string; find is
    // used because the map is const and a lookup must not add entries.
    if (const auto it = notes.find (id); it != notes.end())
        return it->second;
    return {};
}

juce::StringArray pianoVoicingNames()
{
    // voiceIntervals compares against these exact spellings; close has no branch of its own and is
    // what an unknown name falls back to. A name changed here alone would therefore play as close.
    return {"close", "rootless", "shell", "open"};
}
} // namespace riffmill
