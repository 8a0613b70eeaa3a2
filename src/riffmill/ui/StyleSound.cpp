/*
 * Finds the preset behind a song's genre and variation and copies its sound into the song, the rig
 * and the caller's intro. Variation indexes run through the genre's catalogue variations first and
 * its presets after them, and both lookup functions rely on that numbering. Applying a preset
 * leaves alone an intro or ending the user has already chosen.
 */
#include "riffmill/ui/StyleSound.h"

#include "riffmill/engine/PatternCatalogue.h"
#include "riffmill/ui/SongFormRules.h"

namespace riffmill
{
namespace
{
juce::int64 catalogueVariationCount (const juce::String& genre)
{
    const auto& catalogue = styleCatalogue();
    const auto variations = catalogue.find (genre);
    return variations != catalogue.end() ? (juce::int64)variations->second.size() : 0;
}
} // namespace

const StylePreset* styleSoundPreset (const Song& song)
{
    // With 5 catalogue variations and 3 presets, variation 6 gives position 1, the second preset.
    // Variation 2 gives -3 and falls through to the name lookup below.
    const auto presets = stylePresetsForGenre (song.genre);
    const auto catalogueCount = catalogueVariationCount (song.genre);

    // The engine plays the preset at the chosen position; a user style repeating a built-in name must sound the
    // same as what plays, so position wins over name there.
    if (const auto position = (juce::int64)song.variation - catalogueCount;
        song.variation >= 0 && position >= 0 && position < presets.size())
        return presets.getUnchecked ((int)position);

    const auto names = variationNamesForGenre (song.genre);

    if (!juce::isPositiveAndBelow (song.variation, names.size()))
        return nullptr;

    const auto& chosen = names[song.variation];

    for (const auto* preset : presets)
        if (preset->variation == chosen)
            return preset;

    return nullptr;
}

int lastPresetVariationIndex (const juce::String& genre)
{
    const auto presets = stylePresetsForGenre (genre);
    // Inverse of the position rule in styleSoundPreset: 5 catalogue variations and 3 presets give
    // 7, which maps back to position 2, the last.
    return presets.isEmpty() ? 0 : (int)catalogueVariationCount (genre) + presets.size() - 1;
}

StyleSoundChange applyStyleSound (const StylePreset& preset, Song& song, BandRig& rig, juce::String& introStyle,
                                  bool introChosen)
{
    StyleSoundChange change;
    change.applied = true;

    // Both arrays and the rig's first lanes share one order, pad, bass, piano, guitar, melody, so
    // a change to one must be made in all.
    const int programs[] = {preset.pPad, preset.pBass, preset.pPiano, preset.pGuitar, preset.pMelody};
    int* songPrograms[] = {&song.patchPad, &song.patchBass, &song.patchPiano, &song.patchGuitar, &song.patchMelody};

    for (size_t lane = 0; lane < std::size (programs); ++lane)
    {
        *songPrograms[lane] = programs[lane];
        rig.lanes[lane].gmProgram = programs[lane];
    }

    if (preset.bpm > 0)
    {
        song.bpm = preset.bpm;
        change.tempo = true;
    }

    if (preset.intro.isNotEmpty() && !introChosen)
    {
        introStyle = preset.intro;
        change.intro = true;
    }

    if (preset.ending.isNotEmpty() && !song.endingChosen)
        applyEndingStyle (song, preset.ending, false);

    return change;
}
} // namespace riffmill
