/*
 * Turns a song's present sound into a named preset and maintains the user's list of such presets.
 * Genre and variation together act as the key when a preset is stored, and the same pair makes up
 * the text that lists it.
 */
#include "riffmill/ui/StyleDialogRules.h"

#include "riffmill/engine/PatternCatalogue.h"

namespace riffmill
{
StylePreset styleOfSong (const Song& song, const juce::String& genre, const juce::String& variation,
                         const juce::String& intro)
{
    StylePreset style;
    style.genre = genre;
    style.variation = variation;
    style.patterns = currentStyleParts (song, style.voicing, style.swing);
    style.bpm = song.bpm;
    style.intro = intro;
    style.ending = song.endingStyle.isNotEmpty() ? song.endingStyle : juce::String (song.addEnding ? "hold" : "none");
    style.pPad = song.patchPad;
    style.pBass = song.patchBass;
    style.pPiano = song.patchPiano;
    style.pGuitar = song.patchGuitar;
    style.pMelody = song.patchMelody;
    return style;
}

void putUserStyle (juce::Array<StylePreset>& styles, const StylePreset& style)
{
    // Counts down because remove shifts the later elements: the indexes still to be visited keep
    // their elements, so adjacent duplicates all go.
    for (int i = styles.size(); --i >= 0;)
        if (styles.getReference (i).genre == style.genre && styles.getReference (i).variation == style.variation)
            styles.remove (i);

    styles.add (style);
}

juce::StringArray userStyleEntries (const juce::Array<StylePreset>& styles)
{
    juce::StringArray entries;

    for (const auto& style : styles)
        entries.add (style.genre + " / " + style.variation);

    return entries;
}
} // namespace riffmill
