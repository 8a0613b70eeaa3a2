#pragma once

#include "riffmill/band/BandRig.h"
#include "riffmill/engine/StyleCatalogue.h"
#include "riffmill/model/Song.h"

namespace riffmill
{
/** The style preset whose sound the panel applies for the song's genre and variation, or nullptr when there is
    none. A variation index past the genre's catalogue variations names the preset at that position among the
    genre's presets (built-in first, then the user's), as the engine resolves it; otherwise the first preset whose
    genre and variation name equal the song's genre and chosen variation name. Message thread only. */
const StylePreset* styleSoundPreset (const Song& song);

/** The variation index that plays the genre's last preset (where a style just saved sits), as styleSoundPreset and
    the engine resolve it; 0 when the genre has no preset. A built-in variation of the same name comes first in the
    name list, so a lookup by name would play the built-in instead. */
int lastPresetVariationIndex (const juce::String& genre);

/** What applying a style's sound changed. */
struct StyleSoundChange
{
    bool applied = false; ///< a preset was found and its programs taken
    bool tempo = false;   ///< the song's tempo was set
    bool intro = false;   ///< the intro was set
};

/** Applies a preset's sound: its five programs into the song and into the General MIDI program of the rig's
    first five lanes, its tempo when above 0, its intro unless the user chose one and its ending unless the song's
    ending was the user's choice (which stays unmarked). The lane choices, voicing and swing are left to the
    engine, which reads them from the preset. */
StyleSoundChange applyStyleSound (const StylePreset& preset, Song& song, BandRig& rig, juce::String& introStyle,
                                  bool introChosen);
} // namespace riffmill
