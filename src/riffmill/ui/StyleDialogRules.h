#pragma once

#include "riffmill/engine/StyleCatalogue.h"
#include "riffmill/model/Song.h"

namespace riffmill
{
/*  What the save-style and delete-style dialogs do to the user's styles, apart from the windows. */

/** The sound the song plays now as a user style: its lane choices, voicing and swing (currentStyleParts), tempo,
    the given intro, its ending ("hold" with add-ending and no ending style, else "none") and its five programs. */
StylePreset styleOfSong (const Song& song, const juce::String& genre, const juce::String& variation,
                         const juce::String& intro);

/** Removes every style of the same genre and variation, then appends the style: a name stays unique. */
void putUserStyle (juce::Array<StylePreset>& styles, const StylePreset& style);

/** One entry per user style, genre + " / " + variation, in list order. */
juce::StringArray userStyleEntries (const juce::Array<StylePreset>& styles);
} // namespace riffmill
