/*
 * Layers a song's style choices into plain pattern texts and feel numbers. resolveStyle builds one
 * base from the genre defaults, the chosen variation or preset, and the song's own lane choices
 * and mutes, then derives the song-level parts and each section's parts from copies of it. Meter
 * forms are applied to each copy, and explicit choices are merged again afterwards so that they
 * keep their text. The lane-off flags must be set before the chord flags, which depend on them.
 * The const lookups only read the finished value.
 */
#include "riffmill/engine/ResolvedStyle.h"

#include "riffmill/engine/StyleCatalogue.h"

namespace riffmill
{
namespace
{
const char* const songLevelLanes[] = {"pad", "bass", "piano", "guitar", "drums", "melody"};

bool isChordLane (const juce::String& lane)
{
    return lane == "piano" || lane == "guitar" || lane == "drums";
}

// Two straight lines that meet at the genre's own value: 0 gives no looseness, 50 gives
// genreLooseness and 100 gives 40 more than that. With a genre value of 10, a setting of 25 gives
// 5 and 75 gives 30.
double timingLooseness (int looseness, double genreLooseness)
{
    const double x = juce::jlimit (0, 100, looseness) / 100.0;
    return x <= 0.5 ? genreLooseness * 2.0 * x : genreLooseness + (x - 0.5) * 2.0 * 40.0;
}

// Neutral at 50, where the factor is 1. The upper half climbs three times as steeply as the lower:
// 0 gives 0, 25 gives 0.5, 75 gives 2.5 and 100 gives 4.
double accentFor (int dynamics)
{
    const double y = juce::jlimit (0, 100, dynamics) / 100.0;
    return y <= 0.5 ? 2.0 * y : (y - 0.5) * 2.0 * 3.0 + 1.0;
}

// The lookup result is dereferenced unchecked, so a name added to songLevelLanes must also be one
// that StyleParts::lane knows.
void silenceLanesOffAtSongLevel (StyleParts& parts, const Song& song)
{
    for (const auto* laneName : songLevelLanes)
        if (isLaneOff (song, laneName))
            *parts.lane (laneName) = "off";
}
} // namespace

// The reference points into this object and must not outlive it; EndingLanes keeps one while it
// writes the ending.
const StyleParts& ResolvedStyle::forSection (const juce::String& sectionId) const
{
    if (const auto it = sections.find (sectionId); it != sections.end())
        return it->second;
    return songParts;
}

juce::String ResolvedStyle::patternForChord (const juce::String& lane, const juce::String& chordPattern,
                                             const StyleParts& sectionParts) const
{
    const bool laneOff = lane == "drums" ? drumsOff : lane == "guitar" ? guitarOff : lane == "piano" ? pianoOff : true;

    if (isChordLane (lane) && chordPattern.isNotEmpty() && !laneOff)
        return chordPattern;

    if (const auto* text = sectionParts.lane (lane))
        return *text;
    return {};
}

bool ResolvedStyle::laneVaries (const juce::String& lane) const
{
    if ((lane == "piano" && chordPianoPatterns) || (lane == "guitar" && chordGuitarPatterns) ||
        (lane == "drums" && chordDrumPatterns))
        return true;

    // Section texts are compared after their meter forms, so a section in another meter can make a
    // lane vary without any choice of its own. The loop dereferences unchecked, relying on a lane
    // found in songParts being found in every section's parts.
    const auto* songText = songParts.lane (lane);
    if (songText == nullptr)
        return false;

    for (const auto& [id, parts] : sections)
        if (*parts.lane (lane) != *songText)
            return true;
    return false;
}

// The match with "off" is exact and case-sensitive, and an unknown lane name counts as not off.
bool isLaneOff (const Song& song, const juce::String& lane)
{
    const auto& patterns = song.songLanePatterns;
    if (lane == "pad")
        return song.mutePad || patterns.pad == "off";
    if (lane == "bass")
        return song.muteBass || patterns.bass == "off";
    if (lane == "piano")
        return song.mutePiano || patterns.piano == "off";
    if (lane == "guitar")
        return song.muteGuitar || patterns.guitar == "off";
    if (lane == "drums")
        return song.muteDrums || patterns.drums == "off";
    if (lane == "melody")
        return song.muteMelody || patterns.melody == "off";
    return false;
}

ResolvedStyle resolveStyle (const Song& song)
{
    // 1. Genre defaults and feel.
    const auto& defaults = genreDefaults();
    const auto defaultsIt = defaults.find (song.genre);
    StyleParts base = defaultsIt != defaults.end() ? defaultsIt->second : defaultStyleParts();

    GenreFeel feelDefaults;
    if (const auto it = genreFeel().find (song.genre); it != genreFeel().end())
        feelDefaults = it->second;
    double styleSwing = feelDefaults.swing;

    // 2. The chosen variation: catalogue variations first, then the genre's presets.
    const auto& catalogue = styleCatalogue();
    const auto catalogueIt = catalogue.find (song.genre);
    const int variationCount = catalogueIt != catalogue.end() ? (int)catalogueIt->second.size() : 0;
    const auto presets = stylePresetsForGenre (song.genre);
    // 64-bit, so that a wild variation number from a broken sketch cannot overflow.
    const auto presetIndex = (juce::int64) song.variation - variationCount;

    // Catalogue variations and presets share one numbering. With 3 catalogue variations, variation
    // 2 gives index -1 and takes the branch below, while 3 gives the first preset. A negative
    // number, or one past the last preset, matches neither branch and leaves the genre defaults.
    if (presetIndex >= 0 && presetIndex < presets.size())
    {
        const auto& preset = *presets.getUnchecked ((int) presetIndex);
        StyleParts presetParts;
        presetParts.pad = preset.patterns.pad;
        presetParts.bass = preset.patterns.bass;
        presetParts.piano = preset.patterns.piano;
        presetParts.guitar = preset.patterns.guitar;
        presetParts.drums = preset.patterns.drums;
        presetParts.voicing = preset.voicing;
        presetParts.fill = preset.patterns.fill;
        presetParts.fillIn = preset.patterns.fillIn;
        presetParts.melody = preset.patterns.melody;
        base.mergeFrom (presetParts);
        // A negative swing means that the preset has none of its own, so the genre's swing stays.
        if (preset.swing >= 0.0)
            styleSwing = preset.swing;
    }
    else if (catalogueIt != catalogue.end() && song.variation >= 0 && song.variation < variationCount)
    {
        const auto& variation = catalogueIt->second[(size_t)song.variation];
        base.mergeFrom (variation.parts);
        if (variation.hasSwing)
            styleSwing = variation.swing;
    }

    // 3. and 4. The song's own choices, then its mutes.
    const auto songOverrides = StyleParts::fromLanePatterns (song.songLanePatterns);
    base.mergeFrom (songOverrides);

    const std::pair<bool, juce::String*> mutes[] = {
        {song.mutePad, &base.pad},       {song.muteBass, &base.bass},   {song.mutePiano, &base.piano},
        {song.muteGuitar, &base.guitar}, {song.muteDrums, &base.drums}, {song.muteMelody, &base.melody},
    };
    for (const auto& [muted, text] : mutes)
        if (muted)
            *text = "off";

    // 5. Feel.
    ResolvedStyle result;
    auto& feel = result.feel;
    // A compound song never swings; otherwise a song swing of 0 or more wins, and a negative one
    // falls back to the style's.
    feel.swing = song.compound ? 0.0 : song.swing >= 0.0 ? song.swing : styleSwing;
    feel.timingLooseness = timingLooseness (song.looseness, feelDefaults.looseness);
    feel.baseLooseness = feelDefaults.looseness;
    // Only the part above the genre's value counts: with a base of 10, a looseness of 30 leaves 20
    // and one of 5 leaves 0.
    feel.extraLooseness = juce::jmax (feel.timingLooseness - feel.baseLooseness, 0.0);
    feel.accent = accentFor (song.dynamics);
    feel.velocityLooseness = feelDefaults.velocityLooseness * feel.accent;
    feel.beatsPerBar = juce::jlimit (2, 7, song.beatsPerBar);

    // 6. and 10. Lane-off flags.
    result.pianoOff = isLaneOff (song, "piano");
    result.guitarOff = isLaneOff (song, "guitar");
    result.drumsOff = isLaneOff (song, "drums");
    result.drumsMuted = song.muteDrums;

    // 7. Song-level parts: an explicit song choice is never swapped for a meter form.
    result.songParts = base;
    result.songParts.applyMeter (feel.beatsPerBar, song.compound);
    result.songParts.mergeFrom (songOverrides);

    // 8. Each section, muted ones included.
    for (const auto& section : song.sections)
    {
        const auto sectionOverrides = StyleParts::fromLanePatterns (section.lanePatterns);

        StyleParts parts = base;
        parts.mergeFrom (sectionOverrides);
        // Silenced once here, so that the meter step works on "off", and again after the merges
        // below, which can bring a pattern back to a lane the song has turned off.
        silenceLanesOffAtSongLevel (parts, song);

        // Below 1 the section inherits the song's clamped beats, and the rest is forced into 2 to
        // 7: 1 becomes 2 and 9 becomes 7.
        const int sectionBeats = section.beatsPerBar < 1    ? feel.beatsPerBar
                                 : section.beatsPerBar == 1 ? 2
                                                            : juce::jmin (section.beatsPerBar, 7);
        const bool sectionCompound = section.compound < 0 ? song.compound : section.compound == 1;
        parts.applyMeter (sectionBeats, sectionCompound);

        // Puts back explicit texts that applyMeter may have swapped. The section's choices go last
        // so that they win over the song's.
        parts.mergeLanesFrom (songOverrides);
        parts.mergeLanesFrom (sectionOverrides);
        silenceLanesOffAtSongLevel (parts, song);

        result.sections[section.id] = parts;
    }

    // 9. Chord-level patterns.
    for (const auto& section : song.sections)
    {
        for (const auto& chord : section.chords)
        {
            result.chordPianoPatterns |= chord.pianoPat.isNotEmpty() && !result.pianoOff;
            result.chordGuitarPatterns |= chord.guitarPat.isNotEmpty() && !result.guitarOff;
            result.chordDrumPatterns |= chord.drumsPat.isNotEmpty() && !result.drumsOff;
        }
    }

    return result;
}
} // namespace riffmill
