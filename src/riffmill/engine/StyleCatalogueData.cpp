/*
 * Holds the genre tables as function-local statics, each filled on the first call and handed out
 * by const reference. The small builders at the top turn table rows into StyleParts and
 * StyleVariation values. A variation states only what differs from its genre: an empty lane text
 * survives the merge as the genre's own choice, while "off" is a real value that replaces it.
 */
#include "riffmill/engine/StyleCatalogue.h"

// The built-in genres: their default parts, their feel and their variations, as they ship.

namespace riffmill
{
namespace
{
// The lane arguments follow the column order of the tables below: pad, bass, piano, guitar, drums,
// then an optional voicing. Fills, patches and melody are never filled in here, so they stay empty
// and override nothing in a merge.
StyleParts lanes (const char* pad, const char* bass, const char* piano, const char* guitar, const char* drums,
                  const char* voicing = "")
{
    StyleParts p;
    p.pad = pad;
    p.bass = bass;
    p.piano = piano;
    p.guitar = guitar;
    p.drums = drums;
    p.voicing = voicing;
    return p;
}

// With hasSwing false the 0.0 is only a filler and must not be read as a request for straight
// time.
StyleVariation variation (const char* name, StyleParts parts)
{
    return {name, std::move (parts), false, 0.0};
}

// The flag is what makes the swing count, so even a small value can replace a larger genre swing:
// Bossa Nova's 0.12 stands in for jazz's 0.62.
StyleVariation swungVariation (const char* name, StyleParts parts, double swing)
{
    return {name, std::move (parts), true, swing};
}
} // namespace

const StyleParts& defaultStyleParts()
{
    // The same five choices as the "pop" entry below, but kept separately, so editing one does not
    // change the other.
    static const StyleParts parts = lanes ("sustain", "rootFifth", "arpUp", "strum", "backbeat");
    return parts;
}

// Keys are matched exactly, including case. The decade genres of the preset table, such as "50s",
// have no entry here. Only jazz and blues name a voicing; for the other genres it stays unset.
const std::map<juce::String, StyleParts>& genreDefaults()
{
    // clang-format off
    static const std::map<juce::String, StyleParts> defaults {
        { "pop",        lanes ("sustain", "rootFifth", "arpUp",     "strum",   "backbeat") },
        { "rock",       lanes ("off",     "driving",   "off",       "eighths", "rock") },
        { "jazz",       lanes ("sustain", "walk",      "comp",      "off",     "swing",    "rootless") },
        { "blues",      lanes ("off",     "walk",      "comp",      "strum",   "backbeat", "rootless") },
        { "country",    lanes ("off",     "boomChick", "off",       "chick",   "trainBeat") },
        { "rnb",        lanes ("sustain", "synco",     "arpUpSlow", "off",     "halfTime") },
        { "folk",       lanes ("off",     "boomChick", "arpUp",     "travis",  "off") },
        { "orchestral", lanes ("sustain", "rootHold",  "arpUpSlow", "off",     "off") },
    };
    // clang-format on
    return defaults;
}

// Each row fills GenreFeel in declaration order: swing, looseness, velocityLooseness. Jazz, for
// example, gets swing 0.62, looseness 7 and velocity looseness 9. Reordering the struct's fields
// would silently change what these numbers mean.
const std::map<juce::String, GenreFeel>& genreFeel()
{
    // clang-format off
    static const std::map<juce::String, GenreFeel> feel {
        { "pop",        { 0.0,  5.0, 7.0 } },
        { "rock",       { 0.0,  4.0, 9.0 } },
        { "jazz",       { 0.62, 7.0, 9.0 } },
        { "blues",      { 0.5,  6.0, 8.0 } },
        { "country",    { 0.0,  5.0, 6.0 } },
        { "rnb",        { 0.22, 6.0, 7.0 } },
        { "folk",       { 0.0,  6.0, 6.0 } },
        { "orchestral", { 0.0,  9.0, 5.0 } },
    };
    // clang-format on
    return feel;
}

// The vectors keep the order written here, while the map sorts the genres by key. The first
// variation of each genre has no texts at all and so names the plain defaults. For a partial one,
// pop "Driving" merged over pop gives pad "sustain", bass "driving", piano "arpUp", guitar
// "eighths" and drums "backbeat". Jazz "Block chords" also replaces the voicing, "rootless"
// becoming "shell".
const std::map<juce::String, std::vector<StyleVariation>>& styleCatalogue()
{
    // clang-format off
    static const std::map<juce::String, std::vector<StyleVariation>> catalogue {
        { "pop", {
            variation ("Strummed",     lanes ("", "", "", "", "")),
            variation ("Fingerpicked", lanes ("", "", "", "fingerpick", "")),
            variation ("Syncopated",   lanes ("", "", "", "syncopated", "")),
            variation ("Driving",      lanes ("", "driving", "", "eighths", "")),
            variation ("Ballad",       lanes ("", "", "rolledChord", "fingerpick", "halfTime")),
            variation ("Dance-Pop",    lanes ("sustain", "rootPulse", "arpUp", "off", "fourOnFloor")),
            variation ("Pop-Rock",     lanes ("", "driving", "off", "eighths", "rock")),
            variation ("Reggae",       lanes ("off", "reggae", "off", "offbeat", "oneDrop")),
        } },
        { "rock", {
            variation ("Driving",   lanes ("", "", "", "", "")),
            variation ("Half-time", lanes ("", "", "", "", "halfTime")),
        } },
        { "jazz", {
            variation ("Comping",          lanes ("", "", "", "", "")),
            variation ("Block chords",     lanes ("", "", "block", "", "", "shell")),
            swungVariation ("Bossa Nova",  lanes ("", "bossaBass", "comp", "syncopated", "bossa"), 0.12),
        } },
        { "blues", {
            variation ("Shuffle",  lanes ("", "", "", "", "")),
            variation ("Straight", lanes ("", "", "", "", "rock")),
        } },
        { "country", {
            variation ("Train Beat",       lanes ("", "", "", "", "")),
            variation ("Two-Step",         lanes ("", "twoStep", "", "", "twoStep")),
            variation ("Ballad",           lanes ("", "", "", "fingerpick", "off")),
            variation ("Country Rock",     lanes ("", "driving", "", "eighths", "rock")),
            swungVariation ("Honky-Tonk",  lanes ("", "boomChick", "stride", "chick", "swing"), 0.5),
        } },
        { "rnb", {
            variation ("Smooth",      lanes ("", "", "ballad", "", "")),
            variation ("Rolled keys", lanes ("", "", "rolledChord", "", "")),
            variation ("Driving",     lanes ("", "driving", "", "", "backbeat")),
            swungVariation ("Funk",   lanes ("off", "funkSynco", "comp", "funkChank", "funk"), 0.06),
        } },
        { "folk", {
            variation ("Travis",       lanes ("", "", "", "", "")),
            variation ("Fingerpicked", lanes ("", "", "", "fingerpick", "")),
            variation ("Strummed",     lanes ("", "", "", "strum", "")),
        } },
        { "orchestral", {
            variation ("Sustained",   lanes ("", "", "", "", "")),
            variation ("Flowing",     lanes ("", "", "flow", "", "")),
            variation ("Arpeggiated", lanes ("", "", "arpUp", "", "")),
        } },
    };
    // clang-format on
    return catalogue;
}
} // namespace riffmill
