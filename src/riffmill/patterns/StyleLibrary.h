#pragma once

#include "riffmill/engine/StyleCatalogue.h"
#include "riffmill/model/UserPatterns.h"
#include "riffmill/patterns/LibraryFiles.h"

namespace riffmill
{
/*  The user's own styles in "styles.json": one object per style, every key written. Reading is lenient (a missing
    key takes its default; a style without genre or variation is dropped); both directions end by handing the engine
    an exact copy of the list. Message thread. */

/** Empties the list, reads the style file into it in file order and hands it to the engine. */
void loadUserStyles (LibraryFolder& folder, juce::Array<StylePreset>& list);

/** Rewrites the style file from the list and hands the list to the engine. */
juce::Result saveUserStyles (LibraryFolder& folder, const juce::Array<StylePreset>& list);

/** Every user library the band plays, as read from one folder. */
struct UserLibraries
{
    juce::Array<StylePreset> styles;
    juce::Array<UserDrumPattern> drums;
    juce::Array<UserFillPattern> fills;
    juce::Array<UserGuitarPattern> guitars;
    juce::Array<UserBassPattern> basses;
    juce::Array<UserPianoPattern> pianos;
    juce::Array<UserMelodyPattern> melodies;
};

/** Reads the styles, then drums, fills, guitar, bass, piano and melodies, the order the Riffmill panel reads them
    in when it is built; each read hands the engine its copy. */
UserLibraries loadUserLibraries (LibraryFolder& folder);

/** One style as the file holds it. */
juce::var styleToVar (const StylePreset& style);

/** One style read leniently; an element that is no object reads as the default record. */
StylePreset styleFromVar (const juce::var& element);
} // namespace riffmill
