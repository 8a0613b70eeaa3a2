#pragma once

#include "riffmill/engine/StyleCatalogue.h"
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

/** One style as the file holds it. */
juce::var styleToVar (const StylePreset& style);

/** One style read leniently; an element that is no object reads as the default record. */
StylePreset styleFromVar (const juce::var& element);
} // namespace riffmill
