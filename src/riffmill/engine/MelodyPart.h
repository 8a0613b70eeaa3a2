#pragma once

#include "riffmill/engine/GeneratorFunctions.h"
#include "riffmill/engine/ResolvedStyle.h"
#include "riffmill/model/Song.h"

/*  The melody lane of a rendered band. Section by section it plays the melody written into the section (stored
    relative to the key root), or else the section's melody pattern: a phrase of scale degrees of the song's key
    that restarts every few bars. It does not follow the chords, and only swing moves its notes. Stateless and
    deterministic; message thread, since it reads the user melody pattern registry. */

namespace riffmill
{
/** The melody lane for a timeline: note-on/note-off pairs in generation order, mark -1. key and mode are the
    song's texts (a key that is no note name plays in C; exactly "minor" uses the natural minor scale). Without a
    song only patterns play, as in the repeated chords of a "fade" ending; with one, a section's own melody notes
    win over its pattern. "off" silences a section either way. */
LaneEvents makeMelodyPart (const ChordTimeline& timeline, const ResolvedStyle& style, const juce::String& key,
                           const juce::String& mode, const Song* song);

/** Semitones above the key root of a scale degree (clamped to 1..7) in the major or natural minor scale. */
int scaleDegreePitch (int degree, bool minor);
} // namespace riffmill
