#pragma once

#include <juce_core/juce_core.h>

namespace engine
{

/** The part of a recording's file name that comes from its track: the track's name with everything a file name
    cannot hold (path separators, "..", control and reserved characters) taken out, or defaultName (the track's
    "Track N") when nothing usable is left. Track names are typed or read from imported files, so they are never
    trusted as paths. */
juce::String makeRecordingBaseName (const juce::String& trackName, const juce::String& defaultName);

/** "<base name> <yyyy-mm-dd HHMMSS>.wav" in folder, numbered when that file exists already. */
juce::File makeRecordingFile (const juce::File& folder, const juce::String& baseName, juce::Time);

} // namespace engine
