#pragma once

#include <juce_core/juce_core.h>

namespace zell
{
/** The sketch's key against the song's, as a band send finds them: whether they differ, the sketch key, the shift
    from the song key to it, and the project's other MIDI parts (outside the band and the drums) that moving the
    song into the sketch's key would transpose. */
struct SketchKeyCheck
{
    bool differs = false;
    int sketchRoot = 0;        ///< pitch class 0..11
    bool sketchMinor = false;
    bool sketchSharps = true;  ///< the sketch key is spelled with sharps
    int shift = 0;             ///< semitones from the song key to the sketch key, -5..+6
    bool sameMode = false;     ///< both keys major, or both minor
    juce::String songKeyName;  ///< with "m" when minor
    juce::String sketchKeyName;
    juce::StringArray otherPartNames; ///< the tracks holding those parts, each once, in track order
    int otherNoteCount = 0;           ///< their notes
};
} // namespace zell
