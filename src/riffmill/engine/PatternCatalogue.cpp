#include "riffmill/engine/PatternCatalogue.h"

#include "riffmill/engine/MelodyPatterns.h"
#include "riffmill/engine/ResolvedStyle.h"
#include "riffmill/engine/StyleCatalogue.h"
#include "riffmill/engine/UserPatternRegistry.h"

namespace riffmill
{
namespace
{
// clang-format off
const char* const chooserBass[] = {
    "rootFifth", "rootPulse", "rootHold", "driving", "boogie", "octave", "boomChick", "sixEightBass", "sixEightDrive",
    "sixEightWalk", "sixEightRoot", "twelveEightBass", "twelveEightWalk", "waltzBass", "waltzRoot", "marchBass",
    "marchRoot", "synco", "walk", "reggae", "funkSynco", "bossaBass",
};

const char* const chooserPiano[] = {
    "arpUp", "arpUpSlow", "arpTriplet", "arp16", "sixEightArp", "sixEightBroken", "sixEightRoll", "sixEightStab",
    "sixEightAlberti", "twelveEightTriplets", "comp", "pulseStab", "block", "rolledChord", "broken", "flow", "stride",
    "arpUpDown", "ballad", "handsBallad", "handsAlberti", "handsPopLine", "waltzPiano", "waltzPianoLine",
    "marchPiano", "marchPianoLine",
};

const char* const chooserGuitar[] = {
    "strum", "eighths", "palmMute", "chick", "syncopated", "offbeat", "funkChank", "sixEightStrum",
    "twelveEightStrum", "waltzStrum", "waltzChick", "marchStrum", "marchChick", "fingerpick", "arpeggio", "travis",
    "popStrum",
};

const char* const chooserDrums[] = {
    "backbeat", "rock", "swing", "halfTime", "trainBeat", "funk", "boomBap", "surf", "sixEight", "sixEightSoft",
    "twelveEight", "twelveEightSoft", "twelveEightRide", "bossa", "oneDrop", "fourOnFloor", "backbeatRide",
    "rockRide", "swingRide", "halfTimeRide", "discoOpenHat", "waltz", "waltzSimple", "countryWaltz", "jazzWaltz",
    "waltzRide", "march", "marchSimple", "polka", "marchDrive", "marchRide",
};

const char* const startFromFills[] = { "tomRoll", "snareCrescendo", "tomsToSnare" };

const char* const startFromDrums[] = {
    "backbeat", "rock", "swing", "halfTime", "trainBeat", "funk", "boomBap", "surf", "bossa", "oneDrop",
    "fourOnFloor", "backbeatRide", "rockRide", "swingRide", "halfTimeRide", "discoOpenHat", "waltz", "waltzSimple",
    "countryWaltz", "jazzWaltz", "waltzRide", "march", "marchSimple", "polka", "marchDrive", "marchRide", "sixEight",
    "sixEightSoft", "sixEightRide", "twelveEight", "twelveEightSoft", "twelveEightRide",
};

const char* const startFromBass[] = {
    "rootFifth", "rootPulse", "rootHold", "driving", "boogie", "octave", "boomChick", "synco", "reggae", "funkSynco",
    "bossaBass", "waltzBass", "waltzRoot", "marchBass", "marchRoot", "sixEightBass", "sixEightRoot", "sixEightDrive",
    "sixEightWalk", "twelveEightBass", "twelveEightWalk", "walk",
};

const char* const startFromPiano[] = {
    "handsBallad", "handsAlberti", "handsPopLine", "arpUp", "arpUpDown", "broken", "compStabs", "everyBeat",
    "offBeatStabs", "steadyEighths", "sparse", "comp", "pulseStab", "block", "rolledChord", "flow", "stride",
    "ballad", "arpUpSlow", "arpTriplet", "arp16", "waltzPiano", "waltzPianoLine", "marchPiano", "marchPianoLine",
    "sixEightArp", "sixEightStab", "sixEightBroken", "sixEightRoll", "sixEightAlberti", "twelveEightTriplets",
};

const char* const startFromGuitar[] = {
    "strum", "eighths", "chick", "syncopated", "offbeat", "funkChank", "popStrum", "waltzStrum", "waltzChick",
    "marchStrum", "marchChick", "sixEightStrum", "sixEightChick", "twelveEightStrum", "fingerpick", "travis",
    "arpeggio", "palmMute",
};

const char* const builtInGenres[] = { "pop", "rock", "jazz", "blues", "country", "rnb", "folk", "orchestral" };
// clang-format on

template <size_t size>
juce::StringArray toStringArray (const char* const (&ids)[size])
{
    return juce::StringArray (ids, (int)size);
}

template <typename Record>
void addUserNames (juce::StringArray& list, const juce::Array<Record>& registry)
{
    for (const auto& record : registry)
        if (record.name.isNotEmpty())
            list.add (record.name);
}
} // namespace

juce::StringArray patternIdsForLane (const juce::String& lane)
{
    juce::StringArray ids;
    if (lane == "pad")
    {
        ids = {"sustain", "pulse", "swell"};
    }
    else if (lane == "melody")
    {
        addUserNames (ids, userMelodyPatterns());
        ids.addArray (melodyMotifIds());
    }
    else if (lane == "bass")
    {
        ids = toStringArray (chooserBass);
        addUserNames (ids, userBassPatterns());
    }
    else if (lane == "piano")
    {
        ids = toStringArray (chooserPiano);
        addUserNames (ids, userPianoPatterns());
    }
    else if (lane == "guitar")
    {
        ids = toStringArray (chooserGuitar);
        addUserNames (ids, userGuitarPatterns());
    }
    else if (lane == "drums")
    {
        ids = toStringArray (chooserDrums);
        addUserNames (ids, userDrumPatterns());
    }
    else if (lane == "fill")
    {
        ids = toStringArray (startFromFills);
        addUserNames (ids, userFillPatterns());
    }
    return ids;
}

juce::StringArray fillNames()
{
    return toStringArray (startFromFills);
}

juce::StringArray drumGrooveIds()
{
    return toStringArray (startFromDrums);
}

juce::StringArray bassPatternIds()
{
    return toStringArray (startFromBass);
}

juce::StringArray pianoPatternIds()
{
    return toStringArray (startFromPiano);
}

juce::StringArray guitarPatternIds()
{
    return toStringArray (startFromGuitar);
}

juce::StringArray genreNames()
{
    auto genres = toStringArray (builtInGenres);
    for (const auto& preset : builtInStylePresets())
        genres.addIfNotAlreadyThere (preset.genre);
    for (const auto& preset : userStylePresets())
        genres.addIfNotAlreadyThere (preset.genre);
    return genres;
}

juce::StringArray variationNamesForGenre (const juce::String& genre)
{
    juce::StringArray names;
    const auto& catalogue = styleCatalogue();
    if (const auto it = catalogue.find (genre); it != catalogue.end())
        for (const auto& variation : it->second)
            names.add (variation.name);

    for (const auto* preset : stylePresetsForGenre (genre))
        names.add (preset->variation);

    if (names.isEmpty())
        names.add ("Default");
    return names;
}

LanePatterns currentStyleParts (const Song& song, juce::String& voicing, double& swing)
{
    const auto style = resolveStyle (song);
    const auto& parts = style.songParts;

    LanePatterns patterns;
    patterns.pad = parts.pad;
    patterns.bass = parts.bass;
    patterns.piano = parts.piano;
    patterns.guitar = parts.guitar;
    patterns.drums = parts.drums;
    patterns.fill = parts.fill;
    patterns.fillIn = parts.fillIn;
    patterns.melody = parts.melody;

    voicing = parts.voicing;
    swing = style.feel.swing;
    return patterns;
}

juce::String styleLanePattern (const Song& song, const juce::String& sectionId, const juce::String& lane)
{
    if (lane != "piano" && lane != "guitar" && lane != "drums")
        return {};

    const auto style = resolveStyle (song);
    return *style.forSection (sectionId).lane (lane);
}
} // namespace riffmill
