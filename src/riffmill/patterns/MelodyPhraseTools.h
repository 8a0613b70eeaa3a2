#pragma once

#include "riffmill/model/Song.h"
#include "riffmill/model/UserPatterns.h"

#include <cstdint>

namespace riffmill
{
/*  What the melody phrase editor asks of the song and the engine: a phrase seeded from a section's chords, and the
    short song in C its Play renders. Message thread (the render reads the engine's pattern registries). */

/** The text when no section of the song has a chord to seed from. */
inline constexpr const char* noChordsToSuggestText = "Add some chords to this section first.";

/** The suggestion's random seed: chords x 104729 + tempo x 7919, wrapping around in 32 bits as two's complement
    does (so a long section cannot overflow). */
std::int32_t melodySuggestionSeed (int chords, int tempo) noexcept;

/** Seeds a phrase of these bars (1..8) and steps per beat (4, else 2) from the first section with a chord: per bar
    the chord's degree for half a bar, then a passing degree toward the next chord for a quarter bar, now and then
    a quarter bar late. False, leaving out alone, when no section has a chord. */
bool suggestMelodyPhrase (const Song& song, int bars, int stepsPerBeat, UserMelodyPattern& out);

/** The song the editor's Play renders: in C, one C major chord a bar over max(1, bars) bars, the song's mode,
    tempo, genre and melody program, every lane but the melody "off", the melody on the phrase's name
    ("__preview__" when it has none). */
Song melodyPreviewSong (const Song& song, const UserMelodyPattern& phrase);

/** Renders melodyPreviewSong with the phrase standing in the engine's user melody list under that name, then puts
    back the user's own list; the rendered band's MIDI file. */
juce::MemoryBlock renderMelodyPreview (const Song& song, const juce::Array<UserMelodyPattern>& userMelodies,
                                       const UserMelodyPattern& phrase);
} // namespace riffmill
