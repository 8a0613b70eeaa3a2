/*
 * Builds one table from plugin type to its list of presets and hands out read-only access to it.
 * buildTable fills it through byColumns where a type's presets all set the same names, and through
 * small lambdas where a name or a text value differs from preset to preset. getTable creates the
 * table on first use, and both public functions go through it. The type and value names are plain
 * strings that nothing here checks, so a misspelt one goes unnoticed in this code.
 */
#include "mixer/FactoryPresets.h"

#include <cmath>
#include <map>

namespace zell
{

namespace
{
using Table = std::map<juce::String, std::vector<FactoryPreset>>;

/** Presets whose values all follow one list of names. */
std::vector<FactoryPreset> byColumns (const juce::StringArray& names,
                                      std::initializer_list<std::pair<const char*, std::vector<double>>> rows,
                                      const std::vector<PresetValue>& trailing = {})
{
    // Filled in the order of the rows, which becomes the menu order.
    std::vector<FactoryPreset> presets;

    for (const auto& [presetName, values] : rows)
    {
        // Each row needs exactly one value per name, because the loop below indexes the values by
        // the name's position. The assertion checks this in debug builds only.
        jassert ((int)values.size() == names.size());
        // The name goes through juce::String's plain char constructor, which expects ASCII, so
        // keep preset names to that.
        FactoryPreset preset{presetName, {}};

        for (int i = 0; i < names.size(); ++i)
            preset.values.push_back ({names[i], values[(size_t)i], std::nullopt});

        // The shared values come after the row's own and are the same for every preset of the
        // call.
        preset.values.insert (preset.values.end(), trailing.begin(), trailing.end());
        presets.push_back (std::move (preset));
    }

    return presets;
}

/** A threshold level in dB as the compressor's linear gain, computed in double and stored at single precision. */
double thresholdGain (double db)
{
    // -20 dB gives 0.1 and -30 dB about 0.032. The trip through float drops the digits a
    // single-precision parameter could not hold, so the preset's value can equal the stored one
    // exactly.
    return (double)(float)std::pow (10.0, db / 20.0);
}

// Types are keyed by string, and assigning the same key twice would replace the earlier list. A
// new type needs only another entry here to show up in both public functions.
Table buildTable()
{
    Table table;
    // Appended to the presets of the three airwindows types, so that loading one also resets a dry
    // and wet balance changed earlier.
    const std::vector<PresetValue> dryWet{{"dry level", 0.0, std::nullopt}, {"wet level", 1.0, std::nullopt}};

    // Four bands of frequency, gain and Q. Going by the values, the columns named "Low-pass" hold
    // the lowest band (60 to 400 Hz) and those named "High-pass" the highest (3.5 to 17 kHz).
    // "Flat" has every gain at 0 but still sets frequencies and Q, so it clears all twelve values.
    table["4bandEq"] =
        byColumns ({"Low-pass freq", "Low-pass gain", "Low-pass Q", "Mid freq 1", "Mid gain 1", "Mid Q 1", "Mid freq 2",
                    "Mid gain 2", "Mid Q 2", "High-pass freq", "High-pass gain", "High-pass Q"},
                   {
                       {"Flat (start here)", {80, 0, 0.5, 3000, 0, 0.5, 5000, 0, 0.5, 17000, 0, 0.5}},
                       {"Vocal presence", {100, -3, 0.7, 300, -2, 1, 3500, 3, 1, 12000, 2, 0.7}},
                       {"Acoustic guitar sparkle", {100, -4, 0.7, 250, -2, 1, 5000, 2, 0.8, 12000, 3, 0.7}},
                       {"Kick drum punch", {60, 4, 0.7, 350, -4, 1.2, 3500, 3, 1.5, 10000, -2, 0.7}},
                       {"Bass definition", {60, 2, 0.7, 250, -2, 1, 800, 2, 1, 5000, -3, 0.7}},
                       {"Warm mix", {120, 2, 0.6, 400, -1, 0.7, 3000, -1, 0.7, 10000, 1, 0.6}},
                       {"Telephone / lo-fi", {400, -15, 0.7, 1500, 6, 0.8, 3000, 3, 1, 3500, -15, 0.7}},
                   });

    // The ratio is the reciprocal of n:1, as compressorRatio reads it: 0.25 is 4:1 and 0.1 is
    // 10:1. The threshold is a linear gain, hence thresholdGain. Input gain is 0 throughout but
    // listed, so that a value set earlier does not linger.
    table["compressor"] = byColumns ({"threshold", "ratio", "attack", "release", "output gain", "input gain"},
                                     {
                                         {"Gentle vocal", {thresholdGain (-18), 1.0 / 3.0, 10, 120, 4, 0}},
                                         {"Vocal up front", {thresholdGain (-24), 0.25, 5, 80, 7, 0}},
                                         {"Acoustic guitar smooth", {thresholdGain (-16), 0.4, 15, 150, 3, 0}},
                                         {"Punchy drums", {thresholdGain (-20), 0.25, 25, 60, 5, 0}},
                                         {"Bass even-out", {thresholdGain (-22), 0.2, 15, 150, 6, 0}},
                                         {"Mix glue (gentle)", {thresholdGain (-10), 0.5, 30, 200, 2, 0}},
                                         {"Squash (effect)", {thresholdGain (-30), 0.1, 1, 50, 10, 0}},
                                     });

    // Every ceiling stays below 0: -1 for three of them and -3 for "Bus control". "Safety" adds no
    // gain.
    table["zellLimiter"] = byColumns ({"gain", "ceiling", "release"}, {
                                                                          {"Safety (catch the peaks)", {0, -1, 100}},
                                                                          {"Gentle loudness", {3, -1, 150}},
                                                                          {"Loud master", {6, -1, 80}},
                                                                          {"Bus control", {2, -3, 120}},
                                                                      });

    // The last preset has a dry level of 0, because on an FX channel the direct sound already
    // reaches the mix by its own path and would otherwise be doubled. The others keep the dry
    // level at 0.4 or 0.5.
    table["reverb"] = byColumns ({"room size", "damping", "wet level", "dry level", "width", "mode"},
                                 {
                                     {"Subtle space (barely there)", {0.4, 0.6, 0.05, 0.5, 0.8, 0}},
                                     {"Slap room (short)", {0.15, 0.6, 0.1, 0.5, 0.7, 0}},
                                     {"Small room", {0.3, 0.5, 0.1, 0.5, 0.8, 0}},
                                     {"Drum room", {0.25, 0.7, 0.12, 0.5, 0.9, 0}},
                                     {"Vocal plate", {0.55, 0.35, 0.12, 0.5, 1, 0}},
                                     {"Big hall", {0.85, 0.45, 0.15, 0.5, 1, 0}},
                                     {"Ambient wash", {0.97, 0.3, 0.25, 0.4, 1, 0}},
                                     {"100% wet (for an FX channel)", {0.6, 0.4, 0.333, 0, 1, 0}},
                                 });

    // lengthName picks the unit: "length" for a fixed time or "lengthBeats" for one that follows
    // the tempo. A preset carries one of the two, never both.
    auto delay = [] (const char* name, const char* lengthName, double length, double feedback, double mix)
    {
        return FactoryPreset{name,
                             {{lengthName, length, std::nullopt},
                              {"feedback", feedback, std::nullopt},
                              {"mix proportion", mix, std::nullopt}}};
    };

    // At 120 beats a minute 0.75 beats last 375 ms. Feedback is in dB, and by the rule in
    // audibleRepeats the "Rockabilly slap" gives two repeats: 0.3, then about 0.06, while the
    // third at about 0.012 falls under 0.02.
    table["delay"] = {
        delay ("50s slapback", "length", 110, -30, 0.3),
        delay ("Rockabilly slap (a couple of repeats)", "length", 130, -14, 0.3),
        delay ("Doubler (short)", "length", 30, -30, 0.25),
        delay ("Quarter-note echo (song tempo)", "lengthBeats", 1, -10, 0.22),
        delay ("Eighth-note echo (song tempo)", "lengthBeats", 0.5, -12, 0.2),
        delay ("Dotted-eighth (song tempo)", "lengthBeats", 0.75, -8, 0.25),
        delay ("Dub echo (long feedback)", "lengthBeats", 0.75, -3, 0.35),
    };

    // "Vibrato" has the fastest speed and a mix of 0.9, since a pitch wobble is heard when the
    // moving copy dominates; nearer an even mix it blends with the dry sound into a chorus.
    table["chorus"] =
        byColumns ({"depthMs", "speedHz", "width", "mixProportion"}, {
                                                                         {"Subtle widen", {2, 0.5, 0.8, 0.25}},
                                                                         {"Classic 80s chorus", {4, 0.8, 0.7, 0.5}},
                                                                         {"Clean guitar shimmer", {3, 1.2, 0.9, 0.4}},
                                                                         {"Lush pad", {6, 0.3, 1, 0.5}},
                                                                         {"Vibrato (fast)", {3, 5, 0.5, 0.9}},
                                                                     });

    // "Jet" pairs the slowest rate with the strongest feedback. Feedback stays below 1 in every
    // row.
    table["phaser"] = byColumns ({"depth", "rate", "feedback"}, {
                                                                    {"Subtle movement", {3, 0.15, 0.3}},
                                                                    {"Slow sweep", {5, 0.2, 0.5}},
                                                                    {"70s guitar phase", {7, 0.5, 0.7}},
                                                                    {"Fast swirl", {6, 3, 0.6}},
                                                                    {"Jet (strong)", {9, 0.1, 0.9}},
                                                                });

    // The mode is a text value, so the 0.0 beside it is ignored; the frequency is a plain number
    // in Hz.
    auto filter = [] (const char* name, const char* mode, double hz) {
        return FactoryPreset{name, {{"mode", 0.0, juce::String (mode)}, {"frequency", hz, std::nullopt}}};
    };

    // One plugin type serves both directions, whatever its key says. Each preset therefore sets
    // the mode as well as the frequency; without it, a high-pass preset loaded after a low-pass
    // one would keep the old mode.
    table["lowpass"] = {
        filter ("Rumble cut (high-pass 80 Hz)", "highpass", 80),
        filter ("Vocal clean-up (high-pass 120 Hz)", "highpass", 120),
        filter ("Thin out (high-pass 300 Hz)", "highpass", 300),
        filter ("Soften the highs (low-pass 8 kHz)", "lowpass", 8000),
        filter ("Warm and dark (low-pass 3 kHz)", "lowpass", 3000),
        filter ("Next room / muffled (low-pass 800 Hz)", "lowpass", 800),
    };

    // From "Subtle warmth" to "Heavy distortion" the output level drops from 0.9 to 0.5 as the
    // drive rises, which offsets the added loudness. "Fuzz bass" leaves highpass at 0 to keep the
    // lows.
    table["airwindows_drive"] = byColumns ({"drive", "highpass", "outlevel"},
                                           {
                                               {"Subtle warmth", {0.15, 0, 0.9}},
                                               {"Crunch", {0.4, 0.1, 0.7}},
                                               {"Overdrive", {0.6, 0.15, 0.6}},
                                               {"Heavy distortion", {0.9, 0.2, 0.5}},
                                               {"Fuzz bass (keeps lows)", {0.5, 0, 0.6}},
                                           },
                                           dryWet);

    // Flutter is 0 in "Gentle tape warmth" and "Fat bass tape" and highest, at 0.6, in "Lo-fi
    // wobble". The lowest output, 0.75, goes with the highest "louder" value.
    table["airwindows_totape5"] = byColumns ({"louder", "softer", "fatter", "flutter", "output"},
                                             {
                                                 {"Gentle tape warmth", {0.25, 0.2, 0.1, 0, 1}},
                                                 {"Vintage tape", {0.35, 0.4, 0.3, 0.15, 0.9}},
                                                 {"Fat bass tape", {0.3, 0.2, 0.6, 0, 0.9}},
                                                 {"Hot tape (saturated)", {0.6, 0.3, 0.3, 0.05, 0.75}},
                                                 {"Lo-fi wobble", {0.3, 0.6, 0.2, 0.6, 0.9}},
                                             },
                                             dryWet);

    // The first three differ in strength at the same freq: intense rises while maxds falls. The
    // two voice presets share their strength and move only freq, to either side of 0.5.
    table["airwindows_deess"] = byColumns ({"intense", "maxds", "freq"},
                                           {
                                               {"Gentle (most voices)", {0.25, 0.6, 0.5}},
                                               {"Medium", {0.45, 0.5, 0.5}},
                                               {"Strong (harsh S's)", {0.7, 0.35, 0.5}},
                                               {"Higher voice", {0.4, 0.5, 0.65}},
                                               {"Lower voice", {0.4, 0.5, 0.35}},
                                           },
                                           dryWet);

    // All thresholds lie well above the editor's "Off" limit, so each preset leaves the gate
    // active unless it is bypassed.
    table["zellGate"] =
        byColumns ({"threshold", "range", "release"}, {
                                                          {"Gentle noise reduction", {-55, -12, 250}},
                                                          {"Vocal (quiet between phrases)", {-45, -20, 200}},
                                                          {"Guitar amp hum", {-50, -30, 150}},
                                                          {"Drums tight", {-30, -40, 80}},
                                                          {"Hard gate (full cut)", {-35, -80, 100}},
                                                      });

    return table;
}

const Table& getTable()
{
    // A local static is initialised once even if several threads arrive together, and the table is
    // const afterwards, so references into it stay valid and can be read without a lock.
    static const Table table = buildTable();
    return table;
}
} // namespace

const std::vector<FactoryPreset>& factoryPresetsFor (const juce::String& pluginType)
{
    // Static because the function returns a reference; an ordinary local would be gone by the time
    // the caller read it.
    static const std::vector<FactoryPreset> none;
    const auto& table = getTable();
    // The lookup is case-sensitive and, unlike operator[], adds no entry for an unknown type.
    const auto found = table.find (pluginType);
    return found != table.end() ? found->second : none;
}

juce::StringArray typesWithFactoryPresets()
{
    juce::StringArray types;

    // The order is the map's sorted key order, not the order in buildTable: "4bandEq" comes first
    // because digits sort before letters. The caller gets its own list and may change it.
    for (const auto& entry : getTable())
        types.add (entry.first);

    return types;
}

} // namespace zell
