/*
 * Expands a compact table of literals into StylePreset values. makeBuiltInStylePresets copies the
 * rows in order and then passes over the result once more, letting deriveIntroAndEnding choose
 * intro and ending from the variation name and genre. Renaming a preset can therefore change how
 * it starts and ends, not just its label.
 */
#include "riffmill/engine/StyleCatalogue.h"

// The built-in decade presets as they ship. Intro and ending are derived from the names after the rows exist.

namespace riffmill
{
namespace
{
// The rows are filled by position, so the field order here is the column order of the table.
// Adding or moving a field means changing every row with it.
struct PresetRow
{
    const char* genre;
    const char* variation;
    int bpm;
    // Zero or more in every row, so a preset always sets its own swing; 0.0 asks for straight time
    // and does not mean "keep the style's swing", which needs a negative value.
    double swing;
    const char *pad, *bass, *piano, *guitar, *drums;
    // There is no melody column, so each built-in preset keeps StylePreset's default melody
    // program, 73.
    int pPad, pBass, pPiano, pGuitar;
};

// deriveIntroAndEnding compares the genre with its own literal of this text, so the two must be
// changed together.
const char* const songwriter = "Singer-Songwriter";

// clang-format off
const PresetRow presetRows[] = {
    { "50s", "Rock & Roll", 165, 0.6, "off", "boogie", "comp", "strum", "backbeat", 48, 33, 0, 27 },
    { "50s", "Doo-Wop", 70, 0.6, "off", "rootFifth", "rolledChord", "off", "halfTime", 48, 33, 0, 27 },
    { "50s", "Rockabilly", 152, 0.55, "off", "boogie", "off", "chick", "trainBeat", 48, 34, 0, 27 },
    { "50s", "Ballad", 72, 0.0, "sustain", "rootFifth", "arpTriplet", "fingerpick", "halfTime", 48, 33, 0, 25 },
    { "60s", "Motown", 128, 0.12, "off", "synco", "comp", "chick", "backbeat", 48, 33, 2, 27 },
    { "60s", "Surf Rock", 158, 0.0, "off", "driving", "off", "eighths", "surf", 48, 33, 0, 27 },
    { "60s", "Beat / R&B", 140, 0.0, "off", "driving", "block", "eighths", "rock", 48, 33, 18, 27 },
    { "60s", "Soul Ballad", 63, 0.0, "sustain", "rootFifth", "broken", "off", "halfTime", 48, 33, 4, 25 },
    { "70s", "Rock", 126, 0.0, "off", "driving", "comp", "palmMute", "rock", 48, 33, 18, 29 },
    { "70s", "Disco", 120, 0.0, "sustain", "rootPulse", "comp", "funkChank", "fourOnFloor", 48, 36, 7, 27 },
    { "70s", "Country", 96, 0.1, "off", "boomChick", "off", "travis", "trainBeat", 48, 33, 0, 25 },
    { "70s", "Ballad", 68, 0.0, "sustain", "rootFifth", "arp16", "fingerpick", "halfTime", 49, 33, 4, 25 },
    { "80s", "Pop Rock", 132, 0.0, "sustain", "driving", "arpUp", "palmMute", "rock", 89, 33, 0, 29 },
    { "80s", "New Wave", 140, 0.0, "sustain", "rootPulse", "arpUpDown", "offbeat", "fourOnFloor", 89, 38, 90, 27 },
    { "80s", "Power Ballad", 74, 0.0, "sustain", "rootFifth", "rolledChord", "strum", "halfTime", 49, 33, 0, 29 },
    { "80s", "Country", 112, 0.08, "off", "boomChick", "off", "chick", "backbeat", 48, 33, 0, 25 },
    { "90s", "Grunge", 108, 0.0, "off", "driving", "off", "palmMute", "rock", 48, 33, 0, 30 },
    { "90s", "Britpop", 126, 0.0, "off", "driving", "comp", "strum", "rock", 48, 33, 18, 29 },
    { "90s", "R&B Groove", 92, 0.18, "sustain", "octave", "arp16", "funkChank", "boomBap", 49, 33, 4, 27 },
    { "90s", "Ballad", 82, 0.0, "sustain", "rootFifth", "arpTriplet", "strum", "halfTime", 49, 33, 0, 25 },
    { "2000s", "Pop Punk", 172, 0.0, "off", "driving", "off", "palmMute", "rock", 48, 34, 0, 30 },
    { "2000s", "R&B Pop", 100, 0.16, "sustain", "octave", "pulseStab", "funkChank", "boomBap", 89, 38, 4, 27 },
    { "2000s", "Dance-Pop", 126, 0.0, "sustain", "octave", "pulseStab", "off", "fourOnFloor", 89, 38, 90, 27 },
    { "2000s", "Acoustic Pop", 94, 0.0, "off", "rootFifth", "arpUp", "fingerpick", "backbeat", 48, 33, 0, 25 },
    { songwriter, "Travis Picking", 98, 0.0, "off", "rootFifth", "off", "travis", "halfTime", 48, 32, 0, 25 },
    { songwriter, "Rolling Piano", 104, 0.0, "off", "rootFifth", "broken", "off", "backbeat", 48, 33, 0, 25 },
    { songwriter, "Open Fingerpick", 90, 0.0, "off", "rootFifth", "off", "fingerpick", "halfTime", 48, 32, 0, 24 },
    { songwriter, "Folk Strum + Organ", 118, 0.0, "off", "rootFifth", "comp", "strum", "halfTime", 48, 33, 18, 25 },
    { songwriter, "12-String Folk", 108, 0.08, "off", "rootFifth", "off", "strum", "backbeat", 48, 33, 0, 25 },
    { songwriter, "Roots-Pop Backbeat", 98, 0.08, "off", "rootFifth", "comp", "strum", "backbeat", 48, 33, 0, 27 },
    { songwriter, "Bluesy Rhodes", 88, 0.12, "off", "rootFifth", "comp", "fingerpick", "backbeat", 48, 33, 4, 27 },
    { songwriter, "Fingerpick Ballad", 92, 0.0, "off", "rootFifth", "off", "fingerpick", "halfTime", 48, 33, 0, 25 },
    { songwriter, "Laid-Back Strum", 100, 0.0, "off", "rootFifth", "off", "strum", "backbeat", 48, 33, 0, 25 },
};
// clang-format on

void deriveIntroAndEnding (StylePreset& preset)
{
    // The tests below are case-sensitive substring matches, so one word covers several names:
    // "Ballad" also catches "Soul Ballad", "Power Ballad" and "Fingerpick Ballad".
    const auto& name = preset.variation;
    const bool soft = name.contains ("Ballad") || name.contains ("Doo-Wop");
    // "R&B" matches "Beat / R&B", "R&B Groove" and "R&B Pop", but not "Rock & Roll".
    const bool dance =
        name.contains ("Disco") || name.contains ("Dance") || name.contains ("R&B") || name.contains ("Motown");

    // Soft names are settled first and leave early, so neither the dance words nor the genre can
    // alter them. "Fingerpick Ballad" gets "swell" and "hold" here although its genre is tested
    // further down.
    if (soft)
    {
        preset.intro = "swell";
        preset.ending = "hold";
        return;
    }

    // Only the intro looks for "Surf"; the ending of "Surf Rock" follows the general rule and
    // becomes "classic".
    preset.intro = name.contains ("Surf") ? "tomRoll" : dance ? "count" : "sticks";
    // The genre is tested before the dance flag. "Travis Picking" gets "sticks" and "hold",
    // "Disco" gets "count" and "fade", and "Grunge" gets "sticks" and "classic".
    preset.ending = preset.genre == "Singer-Songwriter" ? "hold" : dance ? "fade" : "classic";
}
} // namespace

// Builds a new array on every call; builtInStylePresets keeps one result for shared use. The first
// row, for example, comes out as "Rock & Roll" in genre "50s" at 165 bpm with swing 0.6, bass
// "boogie", intro "sticks" and ending "classic".
juce::Array<StylePreset> makeBuiltInStylePresets()
{
    juce::Array<StylePreset> presets;
    for (const auto& row : presetRows)
    {
        // A fresh preset for each row, so whatever the table does not carry, such as voicing,
        // fills and melody, keeps its default and nothing leaks from the row before.
        StylePreset preset;
        preset.genre = row.genre;
        preset.variation = row.variation;
        preset.bpm = row.bpm;
        preset.swing = row.swing;
        preset.patterns.pad = row.pad;
        preset.patterns.bass = row.bass;
        preset.patterns.piano = row.piano;
        preset.patterns.guitar = row.guitar;
        preset.patterns.drums = row.drums;
        preset.pPad = row.pPad;
        preset.pBass = row.pBass;
        preset.pPiano = row.pPiano;
        preset.pGuitar = row.pGuitar;
        // Moving is fine because the local preset is not used again.
        presets.add (std::move (preset));
    }

    // Needs the variation and genre already copied, and takes each element by reference so the
    // texts land in the array itself.
    for (auto& preset : presets)
        deriveIntroAndEnding (preset);

    return presets;
}
} // namespace riffmill
