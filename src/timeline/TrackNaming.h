#pragma once

#include <juce_core/juce_core.h>

/** How added tracks are named after a common name. Plain rules, testable without an edit. */
namespace zell
{
/** The number a track name counts as for a base name, regardless of case: "Vocal 12" counts 12, "Vocal" 1 and
    "Vocal " 0; -1 when it does not count ("Vocals", "Vocal 2b", "Vocal-2"). */
int trackNameNumber (const juce::String& trackName, const juce::String& baseName);

/** The names of count new tracks called after base (already trimmed) among tracks with the given names: exactly
    base for one track when no name counts, otherwise base and the numbers after the highest one counted.
    Empty names for an empty base (the tracks keep their default names). */
juce::StringArray numberedTrackNames (const juce::StringArray& existingNames, const juce::String& baseName,
                                      int count);

/** The most tracks the "Add tracks" dialog adds at once. */
constexpr int maxTracksAddedAtOnce = 16;

/** The count typed into the "Add tracks" dialog, 0 when it holds no digits. */
int typedTrackCount (const juce::String& text);
} // namespace zell
